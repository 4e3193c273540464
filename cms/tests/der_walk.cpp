/*
 * Splits DER into elements and follows a path of indexes down to one of them. der_elements parses
 * a single level; der_at runs it again on the contents of each element it picks, and der_oid
 * builds encodings to compare with. Input that does not parse is recorded as a test failure, not
 * thrown.
 */
#include "cms/tests/der_walk.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace cms_test {

std::vector<DerElement> der_elements(const Bytes& bytes) {
  std::vector<DerElement> out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t start = at;
    if (at + 2 > bytes.size() || (bytes[at] & 0x1F) == 0x1F) {
      ADD_FAILURE() << "no identifier and length at " << at;
      return out;
    }
    DerElement element;
    element.tag = bytes[at++];
    std::size_t length = bytes[at++];
    if (length & 0x80) {
      const std::size_t octets = length & 0x7F;
      // Zero octets would be the indefinite form; four at most keep the length within 32 bits. 30
      // 82 01 0A has two octets, giving 0x010A, 266 bytes.
      if (octets == 0 || octets > 4 || at + octets > bytes.size()) {
        ADD_FAILURE() << "bad length at " << start;
        return out;
      }
      length = 0;
      for (std::size_t i = 0; i < octets; ++i) length = length << 8 | bytes[at++];
    }
    // Subtracting cannot wrap, since at is never past the end here.
    if (length > bytes.size() - at) {
      ADD_FAILURE() << "contents past the end at " << start;
      return out;
    }
    element.contents.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    element.whole.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at));
    out.push_back(std::move(element));
  }
  return out;
}

DerElement der_at(const Bytes& bytes, std::initializer_list<std::size_t> path) {
  DerElement current;
  // The input acts as the contents of an outer element, so the first index picks at top level.
  current.contents = bytes;
  for (std::size_t index : path) {
    std::vector<DerElement> elements = der_elements(current.contents);
    if (index >= elements.size()) {
      ADD_FAILURE() << "no element " << index << " of " << elements.size();
      return DerElement{};
    }
    current = std::move(elements[index]);
  }
  return current;
}

Bytes der_oid(std::initializer_list<std::uint8_t> contents) {
  Bytes out(2 + contents.size());
  out[0] = 0x06;
  // A single length octet: the contents must stay under 128 octets.
  out[1] = static_cast<std::uint8_t>(contents.size());
  std::copy(contents.begin(), contents.end(), out.begin() + 2);
  return out;
}

}  // namespace cms_test
