/*
 * Writes bytes as Base64 in lines of 64 characters with CR LF between them, and reads back text of
 * that same layout. One alphabet serves both directions: the writer indexes it, and the reader
 * looks characters up in a table built from it at compile time. A caller sizes the buffer with
 * base64_text_size before base64_write, which checks no bounds. The reader checks and decodes in
 * one pass, and with a null output it only counts.
 */
#include "asn1/text/base64.h"

#include <array>

namespace asn1 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<uint8_t, 256> make_values() {
  std::array<uint8_t, 256> values{};
  for (auto& value : values) value = kBase64Bad;
  for (int i = 0; i < 64; ++i) {
    const auto c = static_cast<uint8_t>(kAlphabet[i]);
    values[c] = static_cast<uint8_t>(i);
    // A letter, digit or sign with bit 7 set reads like the plain one; separators get no such
    // twin.
    values[c | 0x80] = static_cast<uint8_t>(i);
  }
  values['='] = kBase64Pad;
  values['=' | 0x80] = kBase64Pad;
  values['\r'] = kBase64Separator;
  values['\n'] = kBase64Separator;
  values[' '] = kBase64Separator;
  return values;
}

constexpr std::array<uint8_t, 256> kValues = make_values();

}  // namespace

const uint8_t kBase64Values[256] = {
#define ROW(i) kValues[i], kValues[i + 1], kValues[i + 2], kValues[i + 3], kValues[i + 4], kValues[i + 5], \
               kValues[i + 6], kValues[i + 7]
    ROW(0),   ROW(8),   ROW(16),  ROW(24),  ROW(32),  ROW(40),  ROW(48),  ROW(56),
    ROW(64),  ROW(72),  ROW(80),  ROW(88),  ROW(96),  ROW(104), ROW(112), ROW(120),
    ROW(128), ROW(136), ROW(144), ROW(152), ROW(160), ROW(168), ROW(176), ROW(184),
    ROW(192), ROW(200), ROW(208), ROW(216), ROW(224), ROW(232), ROW(240), ROW(248),
#undef ROW
};

uint64_t base64_text_size(uint64_t n) {
  // Zero has to leave here, as characters - 1 would wrap below. For 49 bytes the result is 68 + 2
  // * (67 / 64) = 70.
  if (n == 0) return 0;
  const uint64_t characters = 4 * ((n + 2) / 3);
  return characters + 2 * ((characters - 1) / 64);
}

void base64_write(const uint8_t* data, std::size_t n, uint8_t* text) {
  std::size_t done = 0;
  while (done < n) {
    const std::size_t rest = n - done;
    const uint32_t group = (uint32_t{data[done]} << 16) | (rest > 1 ? uint32_t{data[done + 1]} << 8 : 0) |
                           (rest > 2 ? data[done + 2] : 0);
    *text++ = static_cast<uint8_t>(kAlphabet[group >> 18]);
    *text++ = static_cast<uint8_t>(kAlphabet[(group >> 12) & 63]);
    *text++ = rest > 1 ? static_cast<uint8_t>(kAlphabet[(group >> 6) & 63]) : '=';
    *text++ = rest > 2 ? static_cast<uint8_t>(kAlphabet[group & 63]) : '=';
    done += rest > 3 ? 3 : rest;
    // 48 bytes fill 64 characters; no break is written once the data has ended.
    if (done % 48 == 0 && done < n) {
      *text++ = '\r';
      *text++ = '\n';
    }
  }
}

bool base64_read_layout(const uint8_t* text, std::size_t length, uint8_t* out, std::size_t* n) {
  // A full line with its break takes 66 characters, so a remainder of 0 means a break at the very
  // end.
  const std::size_t last_line = length % 66;
  if (length < 4 || last_line == 0 || last_line % 4 != 0) return false;
  for (std::size_t line = 64; line + 2 < length; line += 66)
    if (kBase64Values[text[line]] != kBase64Separator || kBase64Values[text[line + 1]] != kBase64Separator)
      return false;
  std::size_t written = 0;
  // From index 60 of a line the step is 6, over the two separators.
  for (std::size_t at = 0; at < length; at += at % 66 == 60 ? 6 : 4) {
    const uint8_t a = kBase64Values[text[at]], b = kBase64Values[text[at + 1]];
    const uint8_t c = kBase64Values[text[at + 2]], d = kBase64Values[text[at + 3]];
    const bool last = at + 4 == length;
    // The OR is below 64 only if all four are alphabet values.
    const uint8_t pad_free = a | b | c | d;
    uint8_t bytes;
    if (pad_free < 64) {
      bytes = 3;
    } else if (last && (a | b) < 64 && c == kBase64Pad && d == kBase64Pad) {
      bytes = 1;
    } else if (last && (a | b | c) < 64 && d == kBase64Pad) {
      bytes = 2;
    } else {
      return false;
    }
    if (out != nullptr) {
      // QUJD is 16, 20, 9, 3 and gives 41 42 43.
      out[written] = static_cast<uint8_t>((a << 2) | (b >> 4));
      if (bytes > 1) out[written + 1] = static_cast<uint8_t>((b << 4) | ((c & 63) >> 2));
      if (bytes > 2) out[written + 2] = static_cast<uint8_t>((c << 6) | d);
    }
    written += bytes;
  }
  *n = written;
  return true;
}

}  // namespace asn1
