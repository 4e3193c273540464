/*
 * Converts decoded string contents to single-byte text and hands it to callers as NUL-terminated
 * strings. Both converters go through a wide string and replace what cannot stand as one character
 * before the platform's code page conversion. The results are then cut by limit_text where a limit
 * applies and copied out by text_size_query.
 */
#include "asn1/conversions/text_1251.h"

#include <cstring>

#include "asn1/asn1_result.h"
#include "platform/codepage.h"

namespace asn1 {
namespace {

bool high_surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool low_surrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string utf8_to_1251(const uint8_t* bytes, std::size_t length) {
  if (length == 0) return {};
  std::wstring wide =
      platform::to_wide(std::string(reinterpret_cast<const char*>(bytes), length), platform::CodePage::utf8);
  // A character beyond the BMP is one '?' also where wchar_t holds it as a
  // surrogate pair.
  std::wstring single;
  single.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    // Where wchar_t has 32 bits such a character is already one element and takes the other
    // branch.
    if (high_surrogate(wide[i]) && i + 1 < wide.size() && low_surrogate(wide[i + 1])) {
      single.push_back(L'?');
      ++i;
    } else {
      single.push_back(wide[i]);
    }
  }
  return platform::from_wide(single, platform::CodePage::cp1251);
}

std::string bmp_to_ansi(const uint8_t* bytes, std::size_t length) {
  std::wstring wide;
  wide.reserve(length / 2);
  // Testing i + 1 keeps the pair read inside the buffer: with length 5, pairs start at 0 and 2 and
  // byte 4 is ignored.
  for (std::size_t i = 0; i + 1 < length; i += 2) {
    // High byte first: 0x04 0x10 gives U+0410.
    wchar_t c = static_cast<wchar_t>((bytes[i] << 8) | bytes[i + 1]);
    // A lone surrogate half is no character.
    if (high_surrogate(c) || low_surrogate(c)) c = L'?';
    // A zero character would end the text early for a reader of C strings, so it becomes '?' too.
    wide.push_back(c == 0 ? L'?' : c);
  }
  return platform::wide_to_ansi(wide);
}

void limit_text(std::string* text) {
  if (text->size() > kTextLimit) text->resize(kTextLimit);
}

int text_size_query(const std::string& text, char* out, uint32_t* size) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  const std::size_t needed = text.size() + 1;
  if (out == nullptr) {
    *size = static_cast<uint32_t>(needed);
    return ASN1_OK;
  }
  // For "abc" needed is 4: a size of 3 fails and is set to 4, while success sets it to 3.
  if (*size < needed) {
    *size = static_cast<uint32_t>(needed);
    return ASN1_ERR_BUFFER;
  }
  std::memcpy(out, text.c_str(), needed);
  *size = static_cast<uint32_t>(text.size());
  return ASN1_OK;
}

}  // namespace asn1
