/*
 * Finds where the entries of a public-key base end when signature blocks follow them. It starts at
 * the base's length and steps back over one intact block after another until no such block ends at
 * the position reached. Bytes that do not form an intact block count as entries, not as an error.
 */
#include "core/keys/pkbase_trailer.h"

#include <cstring>

#include "core/checksums.h"
#include "core/keys/pkbase_io.h"
#include "core/result_codes.h"

namespace core {
namespace {

constexpr int BLOCK_FIXED = 71;  // check word, signature, length byte, trailer
constexpr int BLOCK_MAX_ID = 32;
constexpr char BLOCK_TRAILER[4] = {'N', 'I', 'M', 'B'};

// The length of the intact block that ends at `end`, or 0 when none does.
cr_result block_ending_at(cr_pkbase& base, std::int64_t end, int* block_length) {
  *block_length = 0;
  if (end < BLOCK_FIXED + 1) return CR_OK;
  std::uint8_t tail[5];
  PkbaseRead read = pkbase_read(base, end - 5, tail, sizeof tail);
  if (read == PkbaseRead::failed) return CR_ERR_READ_FILE;
  if (read != PkbaseRead::ok || std::memcmp(tail + 1, BLOCK_TRAILER, 4) != 0) return CR_OK;
  // The length byte stands just before the trailer, so it leads back to the start: for n = 5 the
  // block is 76 bytes long.
  int n = tail[0];
  if (n < 1 || n > BLOCK_MAX_ID || end < BLOCK_FIXED + n) return CR_OK;
  std::uint8_t block[BLOCK_FIXED + BLOCK_MAX_ID];
  read = pkbase_read(base, end - (BLOCK_FIXED + n), block, static_cast<std::size_t>(BLOCK_FIXED + n));
  if (read == PkbaseRead::failed) return CR_ERR_READ_FILE;
  if (read != PkbaseRead::ok) return CR_OK;
  // The check word is stored low byte first and complements the CRC of the 64 + n bytes after it:
  // a CRC of 0x1234 needs 0xEDCC, as their 16-bit sum is 0.
  std::uint16_t word = static_cast<std::uint16_t>(block[0] | block[1] << 8);
  std::uint16_t crc = crc16_raw(block + 2, static_cast<std::size_t>(64 + n));
  if (static_cast<std::uint16_t>(crc + word) == 0) *block_length = BLOCK_FIXED + n;
  return CR_OK;
}

}  // namespace

cr_result pkbase_entries_end(cr_pkbase& base, std::int64_t* end) {
  *end = base.length;
  // Each pass takes off at least 72 bytes, so the loop ends.
  for (;;) {
    int block_length = 0;
    cr_result result = block_ending_at(base, *end, &block_length);
    if (result != CR_OK) return result;
    if (block_length == 0) return CR_OK;
    *end -= block_length;
  }
}

}  // namespace core
