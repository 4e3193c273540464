// Hashing a whole file or buffer with the bound core, in a temporary
// context; the file passes through in pieces of 163,840 bytes.
#pragma once

#include <cstdint>
#include <string>

namespace cms {

constexpr std::size_t kHashPiece = 163840;

// Binds the core (level 0) and writes the 32-byte digest to out (*length
// at least 32): 12 the file does not open, 3 it cannot be measured or holds
// 4 GiB or more, 46 it gave other than its measured size.
int hash_file(const std::wstring& path, std::uint8_t* out, int* length);

int hash_buffer(const std::uint8_t* data, int length, std::uint8_t* out, int* out_length);

}  // namespace cms
