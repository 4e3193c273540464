#include "asn1/values/integer_value.h"

#include "base/byte_writer.h"

namespace asn1 {

std::vector<uint8_t> integer_contents_from_le(const uint8_t* le, std::size_t length) {
  // From the most significant byte down, a byte goes while it only repeats
  // the sign of the byte below it.
  std::size_t top = length;
  while (top > 1 && ((le[top - 1] == 0x00 && le[top - 2] < 0x80) || (le[top - 1] == 0xFF && le[top - 2] >= 0x80)))
    --top;
  std::vector<uint8_t> contents(top);
  for (std::size_t i = 0; i < top; ++i) contents[i] = le[top - 1 - i];
  return contents;
}

std::vector<uint8_t> integer_contents_from_int32(int32_t number) {
  uint8_t le[4];
  ByteWriter out(le, sizeof le);
  out.put_u32_le(static_cast<uint32_t>(number));
  return integer_contents_from_le(le, sizeof le);
}

bool integer_contents_valid(const uint8_t* bytes, std::size_t length) {
  if (length == 0) return false;
  if (length == 1) return true;
  return !((bytes[0] == 0x00 && bytes[1] < 0x80) || (bytes[0] == 0xFF && bytes[1] >= 0x80));
}

}  // namespace asn1
