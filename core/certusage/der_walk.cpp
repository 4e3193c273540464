#include "core/certusage/der_walk.h"

#include "base/byte_reader.h"

namespace core {

namespace {

constexpr std::uint8_t tag_sequence = 0x30;
constexpr std::uint8_t tag_set = 0x31;
constexpr std::uint8_t tag_extensions = 0xA3;
constexpr std::uint8_t tag_octet_string = 0x04;
constexpr std::size_t max_length_bytes = 4;
constexpr std::size_t max_tag_bytes = 4;

bool read_element(ByteReader& range, int depth, DerElement* out, ByteReader* content) {
  out->start = range.data();
  out->depth = depth;
  if (!range.get_u8(&out->tag)) return false;
  if ((out->tag & 0x1F) == 0x1F) {  // high tag number: its bytes are skipped
    std::uint8_t byte = 0x80;
    for (std::size_t i = 0; byte & 0x80; ++i)
      if (i == max_tag_bytes || !range.get_u8(&byte)) return false;
  }
  std::uint8_t first = 0;
  if (!range.get_u8(&first)) return false;
  std::size_t length = first;
  if (first & 0x80) {
    const std::size_t count = first & 0x7F;
    if (count == 0 || count > max_length_bytes) return false;
    length = 0;
    for (std::size_t i = 0; i < count; ++i) {
      std::uint8_t byte = 0;
      if (!range.get_u8(&byte)) return false;
      length = (length << 8) | byte;
    }
  }
  if (!range.get_reader(length, content)) return false;
  out->content = content->data();
  out->length = length;
  return true;
}

bool enters(const DerElement& element) {
  switch (element.tag) {
    case tag_sequence:
    case tag_set:
    case tag_extensions:
      return true;
    case tag_octet_string:
      return element.length > 0 && element.content[0] == tag_sequence;
    default:
      return false;
  }
}

bool walk(ByteReader range, int depth, DerVisitor& visitor) {
  while (!range.empty()) {
    if (depth > der_walk_max_depth) return false;
    DerElement element;
    ByteReader content;
    if (!read_element(range, depth, &element, &content) || !visitor.element(element)) return false;
    if (enters(element) && !walk(content, depth + 1, visitor)) return false;
  }
  return true;
}

}  // namespace

bool der_walk(const std::uint8_t* data, std::size_t length, DerVisitor& visitor) {
  if (data == nullptr || length == 0) return false;
  return walk(ByteReader(data, length), 0, visitor);
}

bool der_read_header(const std::uint8_t* data, std::size_t length, DerElement* out) {
  ByteReader range(data, length);
  ByteReader content;
  return read_element(range, 0, out, &content);
}

}  // namespace core
