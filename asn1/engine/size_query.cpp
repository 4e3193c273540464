/*
 * Answers size queries: size_query_check stores the needed size and decides whether the buffer may
 * be written, and size_query copies its bytes when told so.
 */
#include "asn1/engine/size_query.h"

#include <cstring>

#include "asn1/asn1_result.h"

namespace asn1 {

int size_query_check(std::size_t needed, const void* out, uint32_t* size, bool* write) {
  *write = false;
  if (size == nullptr) return ASN1_ERR_PARAM;
  if (needed > UINT32_MAX) return ASN1_ERR_PARAM;
  // Read first, because the next store replaces the caller's capacity.
  const uint32_t capacity = *size;
  *size = static_cast<uint32_t>(needed);
  if (out == nullptr) return ASN1_OK;
  if (capacity < needed) return ASN1_ERR_BUFFER;
  *write = true;
  return ASN1_OK;
}

int size_query(const void* bytes, std::size_t length, void* out, uint32_t* size) {
  bool write;
  const int result = size_query_check(length, out, size, &write);
  if (write && length != 0) std::memmove(out, bytes, length);
  return result;
}

}  // namespace asn1
