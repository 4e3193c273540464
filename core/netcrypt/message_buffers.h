// Messages from and to buffers in memory.
#pragma once

#include <cstdint>

#include "core/cr_api.h"
#include "core/netcrypt/net_key_access.h"

namespace core::netcrypt {

// The space asked for before enciphering: the data and the longest usual
// header.
constexpr int ENCODE_ROOM = 60;

// Enciphers `length` bytes to `recipient` into `output` of *size bytes.
// A length of 0 gives size 0 and 0 (no message). 32 for a negative length
// or one whose message would not fit an int. When *size is below length +
// 60 (or the output is missing) it becomes length + 60 and the result is
// 49; when the message is longer than the output, *size becomes its
// length and the result is 49 (a plain message's length is known before
// it is made: then no key is drawn and a pairwise key's use is not
// counted); else the message is written and *size
// becomes its length. The encoder's codes otherwise.
cr_result encode_buffer(NetKeyAccess& key, std::int32_t recipient, const std::uint8_t* input, std::int32_t length,
                        std::uint8_t* output, std::int32_t* size);

// Deciphers a whole message. Length 0 gives size 0; below 48 gives 3; 32
// for a negative length. The data are handed out only when the whole
// message checked: then, when they do not fit the output (or it is
// missing), *size becomes their length and the result is 49, else they are
// copied and *size becomes their length. On any failure the output's *size
// bytes are cleared. The decoder's codes otherwise.
cr_result decode_buffer(NetKeyAccess& key, const std::uint8_t* input, std::int32_t length, std::uint8_t* output,
                        std::int32_t* size);

}  // namespace core::netcrypt
