// A walk over every element of DER bytes, depth first, through the bounded
// reader: each element is handed to a visitor before its inside is walked.
// Only what can carry the usage texts of a certificate is entered:
// SEQUENCE, SET, the extensions' [3] and an OCTET STRING that holds a
// SEQUENCE. A BIT STRING is passed over whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace core {

struct DerElement {
  std::uint8_t tag = 0;      // the first identifier byte
  const std::uint8_t* start = nullptr;  // the identifier byte
  const std::uint8_t* content = nullptr;
  std::size_t length = 0;    // of the content
  int depth = 0;
};

class DerVisitor {
 public:
  // False stops the walk as a failure.
  virtual bool element(const DerElement& element) = 0;

 protected:
  ~DerVisitor() = default;
};

constexpr int der_walk_max_depth = 11;

// False when the bytes are not a run of whole elements: a length field of
// more than four bytes or an indefinite one, an element past the one that
// holds it, nesting deeper than der_walk_max_depth, or a visitor's refusal.
bool der_walk(const std::uint8_t* data, std::size_t length, DerVisitor& visitor);

// The header of one element at the front of `data`; false when it does
// not fit.
bool der_read_header(const std::uint8_t* data, std::size_t length, DerElement* out);

}  // namespace core
