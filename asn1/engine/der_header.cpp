/*
 * Turns identifier and length octets into a DerHeader and back. The decoder peeks with
 * read_header, which leaves its position alone, and takes an element with read_element, which
 * builds on it. For writing, header_size must give exactly the byte count that write_header
 * produces for the same tag and length, so the two change together.
 */
#include "asn1/engine/der_header.h"

#include "asn1/asn1_result.h"

namespace asn1 {

int read_header(const ByteReader& source, DerHeader* header) {
  ByteReader in = source;
  if (in.remaining() < 2) return ASN1_ERR_DECODE;
  uint8_t first;
  in.get_u8(&first);
  header->cls = first & 0xC0;
  header->constructed = first & 0x20;
  header->tag = first & 0x1F;
  if (header->tag == 0x1F) {
    // One subsequent octet only: a continued one would need a tag number
    // of 128 or more.
    uint8_t tag;
    if (!in.get_u8(&tag) || (tag & 0x80) != 0) return ASN1_ERR_DECODE;
    header->tag = tag;
  }
  uint8_t length;
  if (!in.get_u8(&length)) return ASN1_ERR_DECODE;
  header->indefinite = false;
  // Tested before the long form, since 0x80 has the top bit set too and would pass there as a
  // length of zero bytes.
  if (length == 0x80) {
    header->indefinite = true;
  } else if ((length & 0x80) != 0) {
    const unsigned count = length & 0x7F;
    // Four bytes just fill the 32-bit value. For 82 01 2C it becomes 1, then 1 * 256 + 44 = 300.
    if (count > 4) return ASN1_ERR_LENGTH_FIELD;
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i) {
      uint8_t byte;
      if (!in.get_u8(&byte)) return ASN1_ERR_DECODE;
      value = (value << 8) | byte;
    }
    header->content_length = value;
  } else {
    header->content_length = length;
  }
  header->header_length = static_cast<uint32_t>(source.remaining() - in.remaining());
  if (header->indefinite) header->content_length = static_cast<uint32_t>(in.remaining());
  return ASN1_OK;
}

int read_element(ByteReader& in, DerHeader* header, ByteReader* contents) {
  const int result = read_header(in, header);
  if (result != ASN1_OK) return result;
  in.skip(header->header_length);
  // The end is not known yet: the caller walks the contents to their end-of-contents octets and
  // takes its new position from there.
  if (header->indefinite) {
    *contents = in;
    return ASN1_OK;
  }
  // Compared with what remains, so that no 4-byte length wraps a sum.
  if (!in.get_reader(header->content_length, contents)) return ASN1_ERR_DECODE;
  return ASN1_OK;
}

// Tag 200 with 300 bytes of contents takes 6: the first 2, two 7-bit groups of the tag and two
// length bytes.
uint32_t header_size(uint32_t tag, uint64_t content_length) {
  uint32_t size = 2;
  if (tag > 30)
    for (uint32_t rest = tag; rest != 0; rest >>= 7) ++size;
  if (content_length >= 128)
    for (uint64_t rest = content_length; rest != 0; rest >>= 8) ++size;
  return size;
}

bool write_header(ByteWriter& out, uint8_t cls_constructed, uint32_t tag, uint32_t content_length) {
  if (tag <= 30) {
    out.put_u8(static_cast<uint8_t>(cls_constructed | tag));
  } else {
    out.put_u8(static_cast<uint8_t>(cls_constructed | 0x1F));
    int groups = 0;
    for (uint32_t rest = tag; rest != 0; rest >>= 7) ++groups;
    // The highest group goes first, with the top bit set on all but the last: tag 200 is written
    // as 81 48.
    for (int i = groups - 1; i >= 0; --i)
      out.put_u8(static_cast<uint8_t>(((tag >> (7 * i)) & 0x7F) | (i != 0 ? 0x80 : 0)));
  }
  if (content_length < 128) {
    out.put_u8(static_cast<uint8_t>(content_length));
  } else {
    int bytes = 0;
    for (uint32_t rest = content_length; rest != 0; rest >>= 8) ++bytes;
    out.put_u8(static_cast<uint8_t>(0x80 | bytes));
    for (int i = bytes - 1; i >= 0; --i) out.put_u8(static_cast<uint8_t>(content_length >> (8 * i)));
  }
  return !out.failed();
}

}  // namespace asn1
