/*
 * Converts between a signature_block in memory and its stored bytes, without touching files.
 * Writing goes from signature_block_make to signature_block_encode. Reading starts at the end:
 * signature_block_trailer gets the identifier length from the last five bytes, and
 * signature_block_decode needs that length to tell where the covered bytes stop. The check word
 * covers the signature and identifier but not the trailer.
 */
#include "core/signature/signature_block.h"

#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/checksums.h"
#include "core/result_codes.h"

namespace {

constexpr std::uint8_t block_trailer_magic[4] = {'N', 'I', 'M', 'B'};

}  // namespace

namespace core {

std::uint16_t signature_check_word(const std::uint8_t* bytes, std::size_t length) {
  // For the bytes "abc" the crc is 0x6405 and the word 0x10000 - 0x6405 = 0x9BFB. A crc of 0 gives
  // 0x10000, which the cast cuts to 0.
  return static_cast<std::uint16_t>(0x10000u - crc16_raw(bytes, length));
}

cr_result signature_block_make(const std::uint8_t signature[SIGNATURE_SIZE], const char* id, int id_limit,
                               signature_block* block) {
  *block = signature_block{};
  // Cut before the scan, so that the scan stays within the 32 identifier bytes. A zero or negative
  // limit leaves length at 0 and is refused below.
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
  const auto n = static_cast<std::size_t>(block.id_length);
  ByteWriter writer(out, SIGN_BLOCK_MAX);
  std::uint8_t* check_word = nullptr;
  std::uint8_t* covered = nullptr;
  // The check word is stored ahead of the bytes it covers, so its place is only reserved here and
  // filled in last.
  writer.reserve(2, &check_word);
  writer.reserve(SIGNATURE_SIZE + n, &covered);
  writer.put_u8(static_cast<std::uint8_t>(n));
  writer.put_bytes(block_trailer_magic, sizeof block_trailer_magic);
  ByteWriter signed_part(covered, SIGNATURE_SIZE + n);
  signed_part.put_bytes(block.signature, SIGNATURE_SIZE);
  signed_part.put_bytes(block.id, n);
  ByteWriter(check_word, 2).put_u16_le(signature_check_word(covered, SIGNATURE_SIZE + n));
}

int signature_block_trailer(const std::uint8_t trailer[SIGN_BLOCK_TRAILER]) {
  ByteReader reader(trailer, SIGN_BLOCK_TRAILER);
  std::uint8_t n = 0;
  const std::uint8_t* magic = nullptr;
  if (!reader.get_u8(&n) || !reader.get_span(sizeof block_trailer_magic, &magic) ||
      std::memcmp(magic, block_trailer_magic, sizeof block_trailer_magic) != 0)
    return 0;
  return n >= 1 && n <= KEY_ID_FIELD_SIZE ? n : 0;
}

cr_result signature_block_decode(const std::uint8_t* bytes, int id_length, signature_block* block) {
  *block = signature_block{};
  const auto n = static_cast<std::size_t>(id_length);
  ByteReader reader(bytes, SIGN_BLOCK_OVERHEAD + n);
  std::uint16_t check_word = 0;
  const std::uint8_t* covered = nullptr;
  if (id_length < 1 || id_length > KEY_ID_FIELD_SIZE || !reader.get_u16_le(&check_word) ||
      !reader.get_span(SIGNATURE_SIZE + n, &covered))
    return CR_ERR_NO_SIGNATURE;
  // An intact block sums to 0x10000, for example 0x6405 + 0x9BFB, whose low 16 bits are 0. On a
  // mismatch the caller's block stays empty.
  if (((crc16_raw(covered, SIGNATURE_SIZE + n) + check_word) & 0xFFFFu) != 0) return CR_ERR_NO_SIGNATURE;
  ByteReader signed_part(covered, SIGNATURE_SIZE + n);
  signed_part.get_bytes(block->signature, SIGNATURE_SIZE);
  signed_part.get_bytes(block->id, n);
  block->id_length = id_length;
  return CR_OK;
}

}  // namespace core
