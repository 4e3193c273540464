// The library's size query: a null buffer asks for the size (0), a short one
// gets the size and 49, otherwise the bytes are written and counted.
#pragma once

#include <cstddef>
#include <cstdint>

namespace asn1 {

// Results over 4 GiB - 1 cannot be counted in a u32 and give 32.
int size_query(const void* bytes, std::size_t length, void* out, uint32_t* size);

// The needed size alone, by the same rules: 0 when out can take `needed`
// bytes (the caller then writes them), else 49 or 0 for a null out; *size is
// stored either way. `*write` tells the caller to go on and write.
int size_query_check(std::size_t needed, const void* out, uint32_t* size, bool* write);

}  // namespace asn1
