// Exports of PEM and Base64.
#include <cstring>
#include <new>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/size_query.h"
#include "asn1/text/base64.h"
#include "asn1/text/pem.h"

namespace {

// Whether writing from the start of out can overtake the reading of the
// text: decoding writes at most 3 bytes for every 4 it has read, so a
// buffer that starts at or before the text is safe.
bool overtakes(const uint8_t* text, std::size_t length, const uint8_t* out) {
  return out > text && out < text + length;
}

}  // namespace

extern "C" {

int DecodePem(const uint8_t* text, uint32_t length, uint8_t* out, uint32_t* size) {
  if (text == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  std::size_t n;
  if (out == nullptr) {
    if (!asn1::pem_read(text, length, nullptr, &n)) return ASN1_ERR_NO_TEXT;
    *size = static_cast<uint32_t>(n);
    return ASN1_OK;
  }
  // Straight into a buffer with room for the most the text can give, unless
  // that buffer is the text itself: a text that turns out not to be Base64
  // (DER offered to the typed Decode functions) must stay as it was.
  if (*size >= asn1::pem_decoded_bound(length) && !overtakes(text, length, out) && out != text) {
    if (!asn1::pem_read(text, length, out, &n)) return ASN1_ERR_NO_TEXT;
    *size = static_cast<uint32_t>(n);
    return ASN1_OK;
  }
  try {
    std::vector<uint8_t> decoded(asn1::pem_decoded_bound(length));
    if (!asn1::pem_read(text, length, decoded.data(), &n)) return ASN1_ERR_NO_TEXT;
    return asn1::size_query(decoded.data(), n, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int EncodePem(const uint8_t* data, uint32_t length, const char* label, uint8_t* out, uint32_t* size) {
  if (data == nullptr || length == 0 || label == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  const std::size_t label_length = std::strlen(label);
  const uint64_t needed = asn1::pem_text_size(length, label_length);
  if (needed > UINT32_MAX) return ASN1_ERR_PARAM;
  bool write;
  const int result = asn1::size_query_check(static_cast<std::size_t>(needed), out, size, &write);
  if (write) asn1::pem_write(data, length, label, label_length, out);
  return result;
}

int DecodeFromBase64(const uint8_t* text, uint32_t length, uint8_t* out, uint32_t* size) {
  if (text == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  std::size_t n;
  if (!asn1::base64_read_layout(text, length, nullptr, &n)) return ASN1_ERR_NO_TEXT;
  bool write;
  const int result = asn1::size_query_check(n, out, size, &write);
  if (!write) return result;
  if (!overtakes(text, length, out)) {
    asn1::base64_read_layout(text, length, out, &n);
    return ASN1_OK;
  }
  try {
    std::vector<uint8_t> decoded(n);
    asn1::base64_read_layout(text, length, decoded.data(), &n);
    std::memcpy(out, decoded.data(), n);
    return ASN1_OK;
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int EncodeToBase64(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  if ((data == nullptr && length != 0) || size == nullptr) return ASN1_ERR_PARAM;
  const uint64_t needed = asn1::base64_text_size(length);
  if (needed > UINT32_MAX) return ASN1_ERR_PARAM;
  bool write;
  const int result = asn1::size_query_check(static_cast<std::size_t>(needed), out, size, &write);
  if (write) asn1::base64_write(data, length, out);
  return result;
}

}  // extern "C"
