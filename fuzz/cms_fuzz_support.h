// What the CMS fuzz target's readers share: a failed check ends the run, a
// size-query getter read into a vector, and the stability of encodings.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "asn1/asn1_api.h"

namespace cms_fuzz {

inline void require(bool condition) {
  if (!condition) std::abort();
}

// The getter's bytes (empty when it fails); a getter that answers the size
// query must then fill exactly that size.
template <typename Getter>
std::vector<uint8_t> queried(Getter get) {
  uint32_t size = 0;
  if (get(nullptr, &size) != 0) return {};
  std::vector<uint8_t> out(size);
  if (size == 0) return out;
  require(get(out.data(), &size) == 0 && size == out.size());
  return out;
}

// What encodes decodes again by the descriptor to the same encoding.
inline void require_stable(const Asn1TypeDescriptor* d, const void* value) {
  uint8_t* first = nullptr;
  uint32_t length = 0;
  if (Asn1Encode(value, d, &first, &length) != 0) return;
  void* again = nullptr;
  uint32_t consumed = 0;
  require(Asn1DecodeItem(first, length, d, &again, &consumed) == 0 && consumed == length);
  uint8_t* second = nullptr;
  uint32_t second_length = 0;
  require(Asn1Encode(again, d, &second, &second_length) == 0);
  require(std::vector<uint8_t>(first, first + length) == std::vector<uint8_t>(second, second + second_length));
  FreeAsn1Object(d, again);
  std::free(first);
  std::free(second);
}

// Every getter of an attribute list.
void attribute_getters(const RsaAttributes* slot);

// EnvelopedData, KeyTransRecipientInfo and GostR3410-KeyTransport read from
// the bytes, walked through every getter, their encodings stable.
void read_enveloped_data(std::vector<uint8_t> bytes);
void read_key_trans(std::vector<uint8_t> bytes);
void read_key_transport(std::vector<uint8_t> bytes);

}  // namespace cms_fuzz
