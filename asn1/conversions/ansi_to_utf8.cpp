// Code page 1251 to UTF-8 for the hosts that store their texts in 1251.
#include <cstring>
#include <string>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "platform/codepage.h"

extern "C" int ConvertAnsiToUTF8(const char* text, uint8_t* out, int* size) {
  if (text == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  const std::size_t length = std::strlen(text);
  try {
    const std::wstring wide = platform::to_wide(std::string(text, length), platform::CodePage::cp1251);
    // The one byte 1251 leaves unassigned (0x98) comes back as U+FFFD.
    if (wide.find(static_cast<wchar_t>(0xFFFD)) != std::wstring::npos) return ASN1_ERR_CODEPAGE;
    const std::string utf8 = platform::from_wide(wide, platform::CodePage::utf8);
    if (utf8.size() > INT32_MAX) return ASN1_ERR_PARAM;
    const int needed = static_cast<int>(utf8.size());
    if (out == nullptr) {
      *size = needed;
      return ASN1_OK;
    }
    if (*size < needed) {
      *size = needed;
      return ASN1_ERR_BUFFER;
    }
    if (needed != 0) std::memcpy(out, utf8.data(), utf8.size());
    *size = needed;
    return ASN1_OK;
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}
