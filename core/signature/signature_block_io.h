// Reading the signature block that ends a given number of bytes before the
// end of a file or a buffer, and appending blocks to files.
#pragma once

#include <cstdint>

#include "core/cr_api.h"
#include "core/signature/signature_block.h"
#include "core/signature/signed_file.h"

namespace core {

// Reads the block that ends `end_offset` bytes before the end of a file of
// `length` bytes:
//   11 when fewer than 5 bytes lie before that end, when they do not end in
//      a length byte of 1..32 and "NIMB", when the block would start before
//      the file, or when its check word is wrong;
//   46 when its bytes cannot be read;
//   49 when `room` is false (the caller's buffers are too small), tested
//      once the block's bytes are in and before the check word.
cr_result read_block_from_file(SignedFile& file, std::int64_t length, std::int64_t end_offset, bool room,
                               signature_block* block);

// The same within `length` bytes of memory.
cr_result read_block_from_buffer(const std::uint8_t* data, std::int64_t length, std::int64_t end_offset,
                                 bool room, signature_block* block);

// Appends the block to an open file in one write: 47 when it was not
// written whole, the file then cut back to its length before.
cr_result append_block(SignedFile& file, const signature_block& block);

// Appends the block to an existing file: 12 when it cannot be opened (first
// for reading, then for appending), 3 when its length cannot be found, 47
// when the block was not written whole.
cr_result append_block_to_path(const std::wstring& path, const signature_block& block);

}  // namespace core
