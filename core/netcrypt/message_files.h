// Messages from and to files. The output is written beside its place and
// moved over it only when the whole message is done (enciphering) or has
// checked (deciphering); on any failure, or a cancel, the output stays as
// it was and no work file remains (a deciphered one is wiped first: it
// holds plain text).
#pragma once

#include <cstdint>
#include <string>

#include "core/cr_api.h"
#include "core/netcrypt/net_key_access.h"
#include "core/progress.h"

namespace core::netcrypt {

constexpr int ENCODE_READ = 16392;  // bytes read from the input at a time
constexpr int DECODE_FEED = 90;     // bytes handed to the decoder at a time
constexpr int DECODE_READ = DECODE_FEED * 182;

// Enciphers the input file into the output. 46 when the input does not
// open or cannot be read, 47 when no work file can be made or written or
// the output cannot be replaced, 3 when the input's length cannot be
// found, 32 for an empty input, 28 when the progress callback cancels
// (called after each piece read with the bytes read and the input's
// length); the encoder's codes otherwise. A plain message's header is
// written in its place at the start (its length follows from the
// input's); a header that turns out longer moves the body into a second
// work file behind it.
cr_result encode_file(NetKeyAccess& key, std::int32_t recipient, const std::wstring& input,
                      const std::wstring& output, const Progress& progress);

// Deciphers the input file into the output: the same file codes, the
// decoder's codes otherwise. The input goes to the decoder in pieces of 90
// bytes.
cr_result decode_file(NetKeyAccess& key, const std::wstring& input, const std::wstring& output,
                      const Progress& progress);

}  // namespace core::netcrypt
