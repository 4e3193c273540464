/*
 * Moves a message's keys through the slots of one cipher engine. The pair key has to be loaded
 * into slot 1 before a key field can be opened into slot 0, and slot 2 must hold the main key
 * throughout. Drawing a new field overwrites slot 0, so the message key is opened afterwards, then
 * kept, and from then on ensured before use.
 */
#include "core/netcrypt/message_keys.h"

#include <atomic>
#include <cstring>

#include "core/result_codes.h"
#include "platform/secure_wipe.h"

namespace core::netcrypt {
namespace {

std::atomic<KeyFieldSource> field_source{nullptr};
std::atomic<void*> field_argument{nullptr};

}  // namespace

bool load_pair_key(gost_cipher_ctx& ctx, const std::uint8_t entry[ENTRY_SIZE]) {
  std::uint8_t buffer[KEY_FIELD_SIZE];
  std::memcpy(buffer, entry, KEY_FIELD_SIZE);
  gost_cipher_op(&ctx, GOST_CIPHER_UNWRAP_1_WITH_2, buffer);
  std::uint8_t check[CHECK_SIZE] = {};
  gost_cipher_op(&ctx, GOST_CIPHER_CHECK_1_WITH_2, check);
  platform::secure_wipe(buffer, sizeof buffer);
  // Slot 1 has been overwritten by now even when this gives false, so the engine must not be used
  // for a message after a mismatch.
  return std::memcmp(check, entry + KEY_FIELD_SIZE, CHECK_SIZE) == 0;
}

// Compares nothing: the check value goes back to the caller, which can store it in a header or
// compare it with one.
void open_message_key(gost_cipher_ctx& ctx, const std::uint8_t field[KEY_FIELD_SIZE],
                      std::uint8_t check[CHECK_SIZE]) {
  std::uint8_t buffer[KEY_FIELD_SIZE];
  std::memcpy(buffer, field, KEY_FIELD_SIZE);
  gost_cipher_op(&ctx, GOST_CIPHER_UNWRAP_0_WITH_1, buffer);
  std::memset(check, 0, CHECK_SIZE);
  gost_cipher_op(&ctx, GOST_CIPHER_CHECK_0_WITH_1, check);
}

cr_result draw_key_field(NetKeyAccess& key, gost_cipher_ctx& ctx, std::uint8_t field[KEY_FIELD_SIZE]) {
  const KeyFieldSource source = field_source.load();
  if (source != nullptr) return source(field_argument.load(), field) ? CR_OK : CR_ERR_CIPHER;
  std::uint8_t random[KEY_FIELD_SIZE];
  const cr_result drawn = key.random32(random);
  if (drawn != CR_OK) return drawn;
  // The same random bytes are loaded and wrapped twice, so that a fault in one of the two runs
  // shows up as a difference. The field is filled in even then, which makes the result code the
  // only sign of failure.
  std::uint8_t again[KEY_FIELD_SIZE];
  std::memcpy(again, random, sizeof again);
  gost_cipher_op(&ctx, GOST_CIPHER_LOAD_0, random);
  gost_cipher_op(&ctx, GOST_CIPHER_WRAP_0_WITH_2, random);
  gost_cipher_op(&ctx, GOST_CIPHER_LOAD_0, again);
  gost_cipher_op(&ctx, GOST_CIPHER_WRAP_0_WITH_2, again);
  const bool same = std::memcmp(random, again, sizeof random) == 0;
  std::memcpy(field, random, KEY_FIELD_SIZE);
  platform::secure_wipe(again, sizeof again);
  return same ? CR_OK : CR_ERR_CIPHER;
}

void keep_message_key(gost_cipher_ctx& ctx, KeptKey& kept) {
  std::memset(kept.wrapped, 0, sizeof kept.wrapped);
  // Both values are made under slot 2, so the copy can be restored whatever slot 1 holds.
  gost_cipher_op(&ctx, GOST_CIPHER_WRAP_0_WITH_2, kept.wrapped);
  std::memset(kept.check, 0, sizeof kept.check);
  gost_cipher_op(&ctx, GOST_CIPHER_CHECK_0_WITH_2, kept.check);
}

bool ensure_message_key(gost_cipher_ctx& ctx, const KeptKey& kept) {
  // The first pass normally matches and returns at once. After a mismatch the key is reloaded from
  // a copy of kept.wrapped, and the second pass checks whether that helped.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::uint8_t check[CHECK_SIZE] = {};
    gost_cipher_op(&ctx, GOST_CIPHER_CHECK_0_WITH_2, check);
    if (std::memcmp(check, kept.check, CHECK_SIZE) == 0) return true;
    std::uint8_t buffer[KEY_FIELD_SIZE];
    std::memcpy(buffer, kept.wrapped, sizeof buffer);
    gost_cipher_op(&ctx, GOST_CIPHER_UNWRAP_0_WITH_2, buffer);
  }
  return false;
}

void set_key_field_source(KeyFieldSource source, void* argument) {
  // The argument is stored first and loaded last, so a draw that sees the new source also finds
  // its argument.
  field_argument.store(argument);
  field_source.store(source);
}

}  // namespace core::netcrypt
