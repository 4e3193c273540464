/*
 * Converts between dotted text and contents octets. Text is first parsed into a list of arcs, then
 * checked and written in base 128 with the first two arcs merged; the way back reads one
 * subidentifier at a time and splits the first again. Both directions limit arcs to 32 bits while
 * computing in 64.
 */
#include "asn1/oid/oid_text.h"

#include <vector>

#include "asn1/asn1_result.h"
#include "base/byte_writer.h"

namespace asn1 {

namespace {

// Seven bits per byte, highest group first, with the top bit set on all but the last: 643 gives
// 0x85 0x03, and 0 still gives one byte.
void put_base128(ByteWriter& out, uint64_t value) {
  int groups = 1;
  for (uint64_t rest = value >> 7; rest != 0; rest >>= 7) ++groups;
  for (int i = groups - 1; i >= 0; --i)
    out.put_u8(static_cast<uint8_t>(((value >> (7 * i)) & 0x7F) | (i != 0 ? 0x80 : 0)));
}

}  // namespace

int oid_from_text(const char* text, uint8_t* contents, std::size_t* length) {
  std::vector<uint64_t> arcs;
  const char* p = text;
  while (*p != '\0') {
    if (arcs.size() == kMaxOidArcs) return ASN1_ERR_PARAM;
    const char* start = p;
    uint64_t arc = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      arc = arc * 10 + static_cast<uint64_t>(*p - '0');
      // Checked after each digit, so the 64-bit product cannot overflow however long the number
      // is.
      if (arc > UINT32_MAX) return ASN1_ERR_PARAM;
    }
    while (*p != '\0' && *p != '.') ++p;
    // Refuses "00", an empty component and one without leading digits.
    if (arc == 0 && !(p - start == 1 && *start == '0')) return ASN1_ERR_PARAM;
    arcs.push_back(arc);
    if (*p == '.') {
      ++p;
      if (*p == '\0') return ASN1_ERR_PARAM;  // an empty last component
    }
  }
  *length = 0;
  if (arcs.empty()) return ASN1_OK;
  if (arcs.size() == 1) arcs.push_back(0);
  if (arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40)) return ASN1_ERR_PARAM;
  ByteWriter out(contents, kMaxOidContents);
  put_base128(out, arcs[0] * 40 + arcs[1]);
  for (std::size_t i = 2; i < arcs.size(); ++i) put_base128(out, arcs[i]);
  if (out.failed()) return ASN1_ERR_PARAM;
  *length = out.length();
  return ASN1_OK;
}

int oid_to_text(const uint8_t* contents, std::size_t length, std::string* text) {
  text->clear();
  if (length == 0) {
    *text = "0.0";
    return ASN1_OK;
  }
  bool first = true;
  uint64_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    value = (value << 7) | (contents[i] & 0x7F);
    // The first subidentifier holds two arcs: 2.(2^32 - 1) is 2^32 + 79.
    if (value > uint64_t{UINT32_MAX} + 80) return ASN1_ERR_PARAM;
    if ((contents[i] & 0x80) != 0) continue;
    if (first) {
      // 42 gives 1.2, while 120 gives 2.40: from 80 up the top arc is 2.
      const uint64_t top = value < 40 ? 0 : value < 80 ? 1 : 2;
      *text = std::to_string(top) + "." + std::to_string(value - 40 * top);
      first = false;
    } else {
      if (value > UINT32_MAX) return ASN1_ERR_PARAM;
      *text += "." + std::to_string(value);
    }
    value = 0;
  }
  // A set top bit on the last byte promises another one that never came.
  if ((contents[length - 1] & 0x80) != 0) return ASN1_ERR_PARAM;
  return ASN1_OK;
}

}  // namespace asn1
