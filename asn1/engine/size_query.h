// The library's size query: a null buffer asks for the size (0), a short one
// gets the size and 49, otherwise the bytes are written and counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "asn1/asn1_result.h"

namespace asn1 {

// Results over 4 GiB - 1 cannot be counted in a u32 and give 32.
int size_query(const void* bytes, std::size_t length, void* out, uint32_t* size);

// The needed size alone, by the same rules: 0 when out can take `needed`
// bytes (the caller then writes them), else 49 or 0 for a null out; *size is
// stored either way. `*write` tells the caller to go on and write.
int size_query_check(std::size_t needed, const void* out, uint32_t* size, bool* write);

// Runs a size-query encoder `encode(out, size)` into a working buffer of
// `first_size` bytes, grown once to the size it asks for; *out keeps just
// the bytes written.
template <typename Encode>
int encode_growing(Encode encode, uint32_t first_size, std::vector<uint8_t>* out) {
  out->resize(first_size);
  uint32_t size = first_size;
  int result = encode(out->data(), &size);
  if (result == ASN1_ERR_BUFFER) {
    out->resize(size);
    result = encode(out->data(), &size);
  }
  if (result == ASN1_OK) out->resize(size);
  return result;
}

}  // namespace asn1
