/*
 * Finds where the entries stop by peeling signature blocks off the end of the base. Each step
 * reads the fixed trailer before `end`, takes the identifier length n from it, then reads and
 * decodes the whole block; an intact one moves `end` down by its size.
 */
#include "core/pkbase/pkbase_trailer.h"

#include "core/pkbase/pkbase_io.h"
#include "core/result_codes.h"
#include "core/signature/signature_block.h"

namespace core {
namespace {

// The length of the intact signature block that ends at `end`, or 0 when
// none does.
cr_result block_ending_at(cr_pkbase& base, std::int64_t end, int* block_length) {
  *block_length = 0;
  if (end < SIGN_BLOCK_OVERHEAD + 1) return CR_OK;
  std::uint8_t trailer[SIGN_BLOCK_TRAILER];
  PkbaseRead read = pkbase_read(base, end - SIGN_BLOCK_TRAILER, trailer, sizeof trailer);
  if (read == PkbaseRead::failed) return CR_ERR_READ_FILE;
  int n = read == PkbaseRead::ok ? signature_block_trailer(trailer) : 0;
  // n comes from the file, so the block must be shown to fit before `end` prior to computing its
  // start.
  if (n == 0 || end < SIGN_BLOCK_OVERHEAD + n) return CR_OK;
  std::uint8_t bytes[SIGN_BLOCK_MAX];
  read = pkbase_read(base, end - (SIGN_BLOCK_OVERHEAD + n), bytes, static_cast<std::size_t>(SIGN_BLOCK_OVERHEAD + n));
  if (read == PkbaseRead::failed) return CR_ERR_READ_FILE;
  signature_block block;
  if (read == PkbaseRead::ok && signature_block_decode(bytes, n, &block) == CR_OK) *block_length = block.size();
  return CR_OK;
}

}  // namespace

cr_result pkbase_entries_end(cr_pkbase& base, std::int64_t* end) {
  *end = base.length;
  if (base.length % base.entry_size() == 0) return CR_OK;
  // Two 288-byte entries and three blocks with 32-character identifiers (71 + 32 = 103 bytes each)
  // end at 885; the loop goes to 782, 679 and 576, then finds no block.
  for (;;) {
    int block_length = 0;
    cr_result result = block_ending_at(base, *end, &block_length);
    if (result != CR_OK) return result;
    if (block_length == 0) return CR_OK;
    *end -= block_length;
  }
}

}  // namespace core
