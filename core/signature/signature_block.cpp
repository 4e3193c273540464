#include "core/signature/signature_block.h"

#include <cstring>

#include "base/checksums.h"
#include "core/result_codes.h"

namespace {

constexpr std::uint8_t block_trailer_magic[4] = {'N', 'I', 'M', 'B'};

std::uint16_t get_u16(const std::uint8_t* in) {
  return static_cast<std::uint16_t>(in[0] | in[1] << 8);
}

void put_u16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

namespace core {

std::uint16_t signature_check_word(const std::uint8_t* bytes, std::size_t length) {
  return static_cast<std::uint16_t>(0x10000u - crc16_raw(bytes, length));
}

cr_result signature_block_make(const std::uint8_t signature[SIGNATURE_SIZE], const char* id, int id_limit,
                               signature_block* block) {
  *block = signature_block{};
  if (id_limit > KEY_ID_FIELD_SIZE) id_limit = KEY_ID_FIELD_SIZE;
  int length = 0;
  while (length < id_limit && id[length] != '\0') ++length;
  if (length == 0) return CR_ERR_PARAM;
  std::memcpy(block->signature, signature, SIGNATURE_SIZE);
  std::memcpy(block->id, id, static_cast<std::size_t>(length));
  block->id_length = length;
  return CR_OK;
}

void signature_block_encode(const signature_block& block, std::uint8_t out[SIGN_BLOCK_MAX]) {
  const int n = block.id_length;
  std::memcpy(out + SIGN_BLOCK_SIGNATURE, block.signature, SIGNATURE_SIZE);
  std::memcpy(out + SIGN_BLOCK_ID, block.id, static_cast<std::size_t>(n));
  out[SIGN_BLOCK_ID + n] = static_cast<std::uint8_t>(n);
  std::memcpy(out + SIGN_BLOCK_ID + n + 1, block_trailer_magic, sizeof block_trailer_magic);
  put_u16(out + SIGN_BLOCK_CHECK,
          signature_check_word(out + SIGN_BLOCK_SIGNATURE, static_cast<std::size_t>(SIGNATURE_SIZE + n)));
}

int signature_block_trailer(const std::uint8_t trailer[SIGN_BLOCK_TRAILER]) {
  if (std::memcmp(trailer + 1, block_trailer_magic, sizeof block_trailer_magic) != 0) return 0;
  const int n = trailer[0];
  return n >= 1 && n <= KEY_ID_FIELD_SIZE ? n : 0;
}

cr_result signature_block_decode(const std::uint8_t* bytes, int id_length, signature_block* block) {
  *block = signature_block{};
  const std::size_t covered = static_cast<std::size_t>(SIGNATURE_SIZE + id_length);
  const std::uint32_t crc = crc16_raw(bytes + SIGN_BLOCK_SIGNATURE, covered);
  if (((crc + get_u16(bytes + SIGN_BLOCK_CHECK)) & 0xFFFFu) != 0) return CR_ERR_NO_SIGNATURE;
  std::memcpy(block->signature, bytes + SIGN_BLOCK_SIGNATURE, SIGNATURE_SIZE);
  std::memcpy(block->id, bytes + SIGN_BLOCK_ID, static_cast<std::size_t>(id_length));
  block->id_length = id_length;
  return CR_OK;
}

}  // namespace core
