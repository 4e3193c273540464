// The GOST R 34.11-94 digest of the first bytes of a file, read in pieces
// with the context's progress callback after each piece.
#pragma once

#include <cstdint>

#include "core/cr_api.h"
#include "core/progress.h"
#include "core/signature/signed_file.h"

namespace core {

constexpr std::int64_t FILE_DIGEST_PIECE = 8192000;

// Hashes the file's first `length` bytes from its start: 0; 46 when the file
// holds fewer; 28 when the callback cancelled; 1 without memory for the
// piece buffer.
cr_result file_digest(SignedFile& file, std::int64_t length, const Progress& progress,
                      std::uint8_t digest[32]);

}  // namespace core
