#include "asn1/text/pem.h"

#include <cstring>

#include "asn1/text/base64.h"

namespace asn1 {

namespace {

bool starts_with(const uint8_t* text, std::size_t length, const char* word) {
  const std::size_t n = std::strlen(word);
  return length >= n && std::memcmp(text, word, n) == 0;
}

// "-----<word>" or "----- <word>" at the start of the text.
bool marker_at(const uint8_t* text, std::size_t length, const char* word) {
  if (!starts_with(text, length, "-----")) return false;
  text += 5;
  length -= 5;
  if (length > 0 && text[0] == ' ') {
    ++text;
    --length;
  }
  return starts_with(text, length, word);
}

// Where the Base64 starts: after the line that holds the first BEGIN marker,
// past CR, LF and space; at 0 when there is no such line.
std::size_t base64_start(const uint8_t* text, std::size_t length) {
  for (std::size_t at = 0; at < length;) {
    const void* dash = std::memchr(text + at, '-', length - at);
    if (dash == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const uint8_t*>(dash) - text);
    if (marker_at(text + at, length - at, "BEGIN")) {
      const void* line_feed = std::memchr(text + at, '\n', length - at);
      if (line_feed == nullptr) return 0;
      std::size_t start = static_cast<std::size_t>(static_cast<const uint8_t*>(line_feed) - text) + 1;
      while (start < length && kBase64Values[text[start]] == kBase64Separator) ++start;
      return start;
    }
    ++at;
  }
  return 0;
}

}  // namespace

bool pem_read(const uint8_t* text, std::size_t length, uint8_t* out, std::size_t* n) {
  std::size_t at = base64_start(text, length);
  std::size_t written = 0;
  for (;;) {
    uint8_t a;
    for (;;) {
      if (at == length) {
        *n = written;
        return written != 0;
      }
      a = kBase64Values[text[at]];
      if (a != kBase64Separator) break;
      ++at;
    }
    if (a >= 64) {
      // Only an END marker may stand where a group would start.
      *n = written;
      return written != 0 && marker_at(text + at, length - at, "END");
    }
    // A group cut short by the end or by a marker is refused.
    if (length - at < 4) return false;
    const uint8_t b = kBase64Values[text[at + 1]], c = kBase64Values[text[at + 2]], d = kBase64Values[text[at + 3]];
    at += 4;
    if ((b | c | d) < 64) {
      if (out != nullptr) {
        out[written] = static_cast<uint8_t>((a << 2) | (b >> 4));
        out[written + 1] = static_cast<uint8_t>((b << 4) | (c >> 2));
        out[written + 2] = static_cast<uint8_t>((c << 6) | d);
      }
      written += 3;
      continue;
    }
    // Padding ends the Base64: the END marker or the end of the text follows.
    if (b >= 64 || d != kBase64Pad || (c >= 64 && c != kBase64Pad)) return false;
    if (out != nullptr) {
      out[written] = static_cast<uint8_t>((a << 2) | (b >> 4));
      if (c != kBase64Pad) out[written + 1] = static_cast<uint8_t>((b << 4) | (c >> 2));
    }
    written += c == kBase64Pad ? 1 : 2;
    while (at < length && kBase64Values[text[at]] == kBase64Separator) ++at;
    *n = written;
    return at == length || marker_at(text + at, length - at, "END");
  }
}

uint64_t pem_text_size(uint64_t n, std::size_t label_length) {
  // "-----BEGIN " label "-----" CR LF, Base64, CR LF, "-----END " label "-----" CR LF
  return 40 + 2 * uint64_t{label_length} + base64_text_size(n) - 4;
}

void pem_write(const uint8_t* data, std::size_t n, const char* label, std::size_t label_length, uint8_t* text) {
  auto put = [&text](const void* bytes, std::size_t count) {
    std::memcpy(text, bytes, count);
    text += count;
  };
  put("-----BEGIN ", 11);
  put(label, label_length);
  put("-----\r\n", 7);
  base64_write(data, n, text);
  text += base64_text_size(n);
  put("\r\n-----END ", 11);
  put(label, label_length);
  put("-----\r\n", 7);
}

}  // namespace asn1
