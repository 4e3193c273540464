// The key centre's network key table: made once with its table key, and
// extended with new subscribers' entries later.
//
// Table-key file (38 bytes): 1, 1, the table key's check value under the
// main key, then W; the table key is W deciphered under the main key.
#pragma once

#include <cstdint>
#include <string>

#include "core/cr_api.h"
#include "core/gost/cipher/gost_cipher.h"

namespace core::netkey {

// Draws W and the count + 1 entries and writes the table-key file and the
// table (whose name field is `name`, at most 199 characters). 4 for a
// count outside 1..200000, 25 when the generator cannot draw, 44 when the
// table key's check value does not come out steady, 47 when a file is not
// written; on any failure neither file is left.
cr_result table_generate(gost_cipher_ctx* engine, std::uint32_t network, int count, const std::wstring& table_path,
                         const std::wstring& key_path, const char* name);

// Reads the table, reports its count (when `old_count` is given) and, when
// `new_count` is above it, writes the table again with the header for the
// new count, `name` as its name field, the old entries and new drawn ones.
// 4 for a new count outside 0..200000 (0: only report), 12 when the table
// does not open, 46 when it is cut short or its name field is longer than
// 200 bytes, 49 for bytes after its last entry, 32 when the new count is
// not above the old, 9 for an old entry whose sum is wrong, 25, 47. A
// failure leaves the table as it was.
cr_result table_extend(const std::wstring& table_path, const char* name, int new_count, int* old_count);

}  // namespace core::netkey
