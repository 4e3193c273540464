// Key loading: the S-box record, the key record (plain or under a password
// key) and the key's check value.
#include <cstring>

#include "base/byte_reader.h"
#include "core/gost/cipher/gost_cipher.h"
#include "core/gost/cipher/gost_cipher_internal.h"
#include "platform/secure_wipe.h"

namespace {

constexpr std::size_t kPasswordArea = GOST_CIPHER_PASSWORD_MAX + 1;

int load(gost_cipher_ctx* ctx, const std::uint8_t* key_record, std::size_t key_record_size,
         const std::uint8_t* sbox_record, std::size_t sbox_record_size, const char* password,
         std::uint8_t* scratch /* 64 bytes */) {
  // 1. The S-box (mode 15).
  gost_cipher_record_header header{};
  if (!gost_cipher_record_value(sbox_record, sbox_record_size, GOST_CIPHER_SBOX_SIZE, &header, scratch)) {
    return GOST_CIPHER_ERR_SBOX_RECORD;
  }
  gost_cipher_detail::load_sbox(ctx, scratch);

  // 2. The stored key.
  if (!gost_cipher_record_value(key_record, key_record_size, GOST_CIPHER_KEY_SIZE, &header, scratch) ||
      header.type < 0x20 || header.type > 0x2F) {
    return GOST_CIPHER_ERR_KEY_RECORD;
  }
  const std::uint8_t type = header.type;

  const bool has_password = password != nullptr && password[0] != '\0';
  if ((type & 0x0F) != 0) {
    // 3. Stored plainly.
    if (has_password) return GOST_CIPHER_ERR_PASSWORD;
    gost_cipher_op(ctx, GOST_CIPHER_LOAD_2, scratch);
  } else {
    // 4. Stored under the password key.
    if (!has_password) return GOST_CIPHER_ERR_PASSWORD;
    std::uint8_t* password_key = scratch + 32;
    gost_cipher_password_key(password, password_key);
    gost_cipher_op(ctx, GOST_CIPHER_LOAD_1, password_key);
    gost_cipher_op(ctx, GOST_CIPHER_UNWRAP_0_WITH_1, scratch);
    gost_cipher_detail::move_0_to_2(ctx);
  }

  // 5. The check value: 32 zero bytes under the loaded key.
  std::memset(scratch, 0, 32);
  gost_cipher_op(ctx, GOST_CIPHER_LOAD_1, scratch);
  std::uint8_t value[4] = {};
  gost_cipher_op(ctx, GOST_CIPHER_CHECK_1_WITH_2, value);
  std::uint32_t check = 0;
  ByteReader(value, sizeof value).get_u32_le(&check);
  if (check != header.check) return GOST_CIPHER_ERR_CHECK;
  return GOST_CIPHER_OK;
}

}  // namespace

bool gost_cipher_record_value(const std::uint8_t* record, std::size_t record_size, std::size_t part_size,
                              gost_cipher_record_header* header, std::uint8_t* value) {
  ByteReader reader(record, record != nullptr ? record_size : 0);
  gost_cipher_record_header read{};
  if (!reader.get_u8(&read.type) || !reader.get_u8(&read.parts) || !reader.get_u32_le(&read.check) ||
      read.parts == 0 || reader.remaining() / part_size < read.parts)
    return false;
  std::memset(value, 0, part_size);
  for (std::size_t p = 0; p < read.parts; ++p) {
    const std::uint8_t* part = nullptr;
    reader.get_span(part_size, &part);
    for (std::size_t i = 0; i < part_size; ++i) value[i] ^= part[i];
  }
  *header = read;
  return true;
}

void gost_cipher_password_key(const char* password, std::uint8_t key[GOST_CIPHER_KEY_SIZE]) {
  std::uint8_t area[kPasswordArea];
  std::size_t length = 0;
  while (password != nullptr && length < GOST_CIPHER_PASSWORD_MAX && password[length] != '\0') {
    area[length] = static_cast<std::uint8_t>(password[length]);
    ++length;
  }
  // Repeat the password to fill the area (callers never pass an empty or
  // null one; should one come, the key is zero rather than undefined).
  for (std::size_t i = length; i < kPasswordArea; ++i) area[i] = length > 0 ? area[i - length] : 0;
  // Bytes 32..36 feed their seven low bits, least significant first, into
  // bytes 0-6, 7-13, ..., 28-34 as those shift left by one. Bytes 32..34
  // shift too, but only after they have fed their groups.
  for (std::size_t i = 0; i < 35; ++i) {
    const unsigned bit = area[32 + i / 7] >> (i % 7) & 1u;
    area[i] = static_cast<std::uint8_t>(area[i] << 1 | bit);
  }
  std::memcpy(key, area, GOST_CIPHER_KEY_SIZE);
  platform::secure_wipe(area, sizeof area);
}

int gost_cipher_load_key(gost_cipher_ctx* ctx, const std::uint8_t* key_record,
                         std::size_t key_record_size, const std::uint8_t* sbox_record,
                         std::size_t sbox_record_size, const char* password) {
  std::uint8_t scratch[64];
  const int result =
      load(ctx, key_record, key_record_size, sbox_record, sbox_record_size, password, scratch);
  platform::secure_wipe(scratch, sizeof scratch);
  // A failed load leaves nothing half-loaded: no S-box, no key in any slot.
  if (result != GOST_CIPHER_OK) gost_cipher_wipe(ctx);
  return result;
}
