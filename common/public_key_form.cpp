/*
 * Fills an RTF template by replacing its marker texts one after another with a key's bytes, its
 * control value and its owner's details. FillPublicKeyForm drives the two partial fillers, which
 * can also be called alone. Each step changes the same text in place, so the order of steps
 * matters, and the first missing required marker stops the work with its error code.
 */
#include "common/public_key_form.h"

#include <cstdio>

#include "common/rtf_filler.h"
#include "platform/codepage.h"

namespace common {
namespace {

constexpr std::string_view hex_line_marker = "12 34 56 78 12 34 56 78 12 34 56 78 12 34 56 78";
constexpr std::string_view control_value_marker = "1234 5678 1234 5678";
constexpr int hex_lines = 16;
constexpr int bytes_per_line = 16;

// Words in code page 1251 as the template writes them: the letters as \'xx.
std::string escaped_words(const wchar_t* words) {
  return RtfEscape(platform::from_wide(words, platform::CodePage::cp1251));
}

std::string hex_line(const std::uint8_t* bytes) {
  std::string line;
  char text[4];
  for (int i = 0; i < bytes_per_line; ++i) {
    std::snprintf(text, sizeof text, i + 1 < bytes_per_line ? "%02X " : "%02X", bytes[i]);
    line += text;
  }
  return line;
}

std::string control_value(const std::uint8_t (&head)[8]) {
  // Nineteen characters, four groups of four digits with three spaces, plus the terminator fill
  // this array exactly.
  char text[20];
  std::snprintf(text, sizeof text, "%02X%02X %02X%02X %02X%02X %02X%02X", head[0], head[1], head[2], head[3],
                head[4], head[5], head[6], head[7]);
  return text;
}

std::string owner_text(const std::string& text) {
  // Switches to Russian and font 0 for the owner's words, then to English and font 1 for what
  // follows.
  return "\\lang1049\\f0" + RtfHexBytes(text) + "\\lang1033\\f1 ";
}

std::string carrier_number_text(const std::uint8_t* number) {
  std::string out;
  char text[8];
  for (int i = 0; i < form_number_size; ++i) {
    // The first and last bytes stand apart: 01 02 03 04 05 06 07 08 gives "01 020304050607 08" and
    // a newline.
    std::snprintf(text, sizeof text, i == 0 ? "%02X " : i + 1 < form_number_size ? "%02X" : " %02X\n", number[i]);
    out += text;
  }
  return out;
}

}  // namespace

std::string PublicKeyFormIdentifierLine() { return escaped_words(L"Идентификатор: _идентификатор_будет_здесь_"); }
std::string PublicKeyFormTabletLine() { return escaped_words(L"Номер таблетки: _номер_будет_здесь_"); }
std::string PublicKeyFormNumberMarker() { return escaped_words(L"_номер_будет_здесь_"); }

int FillKeyRecordLines(std::string& text, const std::uint8_t* record, const std::uint8_t (&digest_head)[8]) {
  // Every pass looks for the same marker, so the first one still unfilled takes the next 16 bytes:
  // pass 2 writes bytes 32 to 47. A missing marker there returns 3, as lines are reported from 1.
  for (int line = 0; line < hex_lines; ++line)
    if (!RtfReplaceFirst(text, hex_line_marker, hex_line(record + line * bytes_per_line))) return line + 1;
  if (!RtfReplaceFirst(text, control_value_marker, control_value(digest_head))) return form_no_control_value;
  return 0;
}

int FillIdentifierLines(std::string& text, const PublicKeyForm& form) {
  if (!RtfReplaceFirst(text, form.line_prefix + PublicKeyFormIdentifierLine(),
                       form.line_prefix + escaped_words(L"Идентификатор: ") + RtfHexBytes(form.identifier)))
    return form_no_identifier_line;

  // Without a carrier number the replacement is empty and the prefix goes too, so the whole line
  // disappears.
  const std::string tablet = form.carrier_number == nullptr
                                 ? std::string()
                                 : form.line_prefix + escaped_words(L"Номер таблетки: ") +
                                       carrier_number_text(form.carrier_number);
  if (!RtfReplaceFirst(text, form.line_prefix + PublicKeyFormTabletLine(), tablet)) return form_no_tablet_line;
  return 0;
}

int FillPublicKeyForm(std::string& text, const PublicKeyForm& form) {
  // The owner's markers never fail, so they may follow the key's lines.
  if (const int error = FillKeyRecordLines(text, form.record, form.digest_head)) return error;
  RtfReplaceFirst(text, "_FIO_", owner_text(form.full_name));
  RtfReplaceFirst(text, "_Dolzhnost_", owner_text(form.position));
  RtfReplaceFirst(text, "_Organizatsija_", owner_text(form.organisation));
  // Must come before the number marker is replaced: the tablet line contains that same marker
  // earlier in the text, and a first-match search would fill it there.
  if (const int error = FillIdentifierLines(text, form)) return error;
  // Takes at most the identifier's first eight characters; a shorter one is used whole.
  if (!RtfReplaceFirst(text, PublicKeyFormNumberMarker(), RtfEscape(form.identifier.substr(0, 8))))
    return form_no_number_marker;
  return 0;
}

}  // namespace common
