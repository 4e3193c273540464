// The compressed file form: one byte 0xB0, then for every piece of up to
// 8704 source bytes a two-byte little-endian length and that many bytes of
// compressed block. Each file is one stream of its own, so a file
// operation leaves the context's block streams alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/cr_api.h"
#include "core/progress.h"

namespace core::lz {

// Where a file operation's output goes.
class LzSink {
 public:
  virtual ~LzSink() = default;
  // False when the bytes could not all be written (47).
  virtual bool write(const std::uint8_t* data, std::size_t size) = 0;
};

// Compresses the open source of `length` bytes; progress after every piece
// with the source bytes done. 46 on a read error, 47 on a write error, 28
// when cancelled, 1 without memory.
cr_result lz_compress_to(std::FILE* source, std::int64_t length, LzSink& out, const Progress& progress);

// Decompresses the open compressed source of `length` bytes; progress after
// every block with the compressed bytes taken (lengths and blocks). 48 for
// a first byte other than 0xB0, a length over 8714 or a block that is not
// one of the stream's; 46 for a stray byte at the end, a short block or a
// read error; 47, 28, 1 as above.
cr_result lz_uncompress_to(std::FILE* source, std::int64_t length, LzSink& out, const Progress& progress);

// The file operations by path: 12 when the source cannot be opened or the
// destination cannot be created, 3 when the source's length cannot be
// found. The destination is written beside its place and renamed into it
// only when all went well: on any failure an existing destination stays as
// it was and no new file remains.
cr_result lz_file_compress(const std::wstring& source, const std::wstring& destination, const Progress& progress);
cr_result lz_file_uncompress(const std::wstring& source, const std::wstring& destination,
                             const Progress& progress);

}  // namespace core::lz
