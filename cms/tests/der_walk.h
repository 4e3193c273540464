// A small DER reader of the tests' own, apart from the ASN.1 library whose
// output it judges: definite lengths only, one level at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace cms_test {

using Bytes = std::vector<std::uint8_t>;

struct DerElement {
  std::uint8_t tag = 0;  // the identifier octet
  Bytes contents;
  Bytes whole;           // identifier, length and contents
};

// The elements that follow one another in `bytes`; a failed test and what
// was read so far when they do not parse.
std::vector<DerElement> der_elements(const Bytes& bytes);

// The element reached by taking, at each level, the element of the index
// given (the first index among the elements of `bytes`); a failed test and
// an empty element when there is none.
DerElement der_at(const Bytes& bytes, std::initializer_list<std::size_t> path);

// The DER of an OBJECT IDENTIFIER from its contents octets.
Bytes der_oid(std::initializer_list<std::uint8_t> contents);

}  // namespace cms_test
