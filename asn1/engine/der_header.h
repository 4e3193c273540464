// Identifier and length octets: reading one header, and the sizes and bytes
// of the headers the encoder writes.
#pragma once

#include <cstdint>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace asn1 {

struct DerHeader {
  uint8_t cls = 0;          // 0x00, 0x40, 0x80 or 0xC0
  uint8_t constructed = 0;  // 0x00 or 0x20
  uint32_t tag = 0;
  // Definite form: the contents length as read. Indefinite form: all the
  // bytes after the header.
  uint32_t content_length = 0;
  bool indefinite = false;
  uint32_t header_length = 0;
};

// Reads one identifier and length from the start of `in` without moving it:
// 302 for too few bytes or a tag number of 128 or more, 304 for a length
// field of more than 4 bytes. The contents are not checked against what
// remains.
int read_header(const ByteReader& in, DerHeader* header);

// Reads a header and moves `in` past the whole element (definite form) or
// past the header only (indefinite form); `contents` gets the contents of a
// definite element, or all that follows an indefinite one's header. 302 when
// definite contents run past what remains.
int read_element(ByteReader& in, DerHeader* header, ByteReader* contents);

// Bytes of an element's header for this tag number and contents length.
uint32_t header_size(uint32_t tag, uint64_t content_length);

// Writes class | constructed | tag (high-tag form above 30) and the minimal
// length.
bool write_header(ByteWriter& out, uint8_t cls_constructed, uint32_t tag, uint32_t content_length);

}  // namespace asn1
