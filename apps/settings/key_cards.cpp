/*
 * Turns one record of a key base into an RTF card and opens it in Word. Both Print functions go
 * through print_card and differ only in the template and the fill function they pass. It reads the
 * template, hashes the public-key part, fills the text in memory, writes the card under the name
 * CardPath gives and starts Word. A step that fails shows an error box and returns 1, so a later
 * step can rely on the earlier ones. install_card_printing puts both into the hooks of the shared
 * state, converting the viewer's wide strings on the way.
 */
#include "apps/settings/key_cards.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/whole_file.h"
#include "common/dialog_paths.h"
#include "common/find_winword.h"
#include "common/public_key_form.h"
#include "common/rtf_filler.h"
#include "operations/files/buffer_hash.h"
#include "platform/codepage.h"

namespace settings {
namespace {

constexpr int public_record_size = 256;
constexpr std::size_t name_characters = 8;

std::wstring from_utf8(const std::string& text) { return platform::to_wide(text, platform::CodePage::utf8); }
std::string in_1251(const wchar_t* text) { return platform::from_wide(text, platform::CodePage::cp1251); }

// A marker as the template stores it: its letters as \'xx of code page 1251.
std::string marker(const wchar_t* words) { return common::RtfEscape(in_1251(words)); }

// A text field of the record: code page 866, cut at a zero, trailing
// blanks removed, in code page 1251.
std::string field(const std::uint8_t* record, int offset, int size) {
  // The width is passed explicitly because a field that fills its whole width has no zero after
  // it.
  std::string text(reinterpret_cast<const char*>(record + offset), static_cast<std::size_t>(size));
  // Without a zero find gives npos, and substr then keeps the full width.
  text = text.substr(0, text.find('\0'));
  // For an empty or all-blank field find_last_not_of gives npos; adding 1 wraps it to 0, so the
  // whole text is erased and the field comes out empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return platform::from_wide(platform::to_wide(text, platform::CodePage::cp866), platform::CodePage::cp1251);
}

// The older record form: a character above the blank and below 0x80 at 547.
bool older_form(const std::uint8_t* record) { return record[547] > 0x20 && record[547] < 0x80; }

void error_box(common::DialogView& view, const std::string& text) {
  view.message_box(from_utf8(text), L"Ошибка", platform::MessageIcon::error);
}

// The arguments go on to a C variadic function, so strings must be passed as const char*, not as
// std::string.
template <typename... Args>
std::string formatted(const char* format, Args... args) {
  // snprintf cuts a longer message to 2399 bytes and still ends it with a zero.
  char text[2400];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

bool hostile(unsigned char c) {
  return c < 0x20 || c == ' ' || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
         c == '>' || c == '|' || c == 0x7f;
}

// Holds references and a bare pointer and owns nothing; the Print functions build it for the
// length of one print_card call, during which their arguments stay alive.
struct Card {
  const std::string& template_path;  // UTF-8
  const std::string& identifier;
  const std::uint8_t* record;
};

// Reads the template, fills it with `fill`, writes the card and starts Word.
template <typename Fill>
int print_card(common::DialogView& view, const TollendState& state, const Card& card, Fill fill) {
  common::WaitCursor wait(view);
  const char* shown = card.template_path.c_str();
  std::vector<std::uint8_t> bytes;
  const int read = read_whole_file(from_utf8(card.template_path), bytes);
  if (read == WHOLE_FILE_OPEN) {
    error_box(view, formatted("Не могу открыть файл шаблона\n%s", shown));
    return 1;
  }
  if (read != 0) {
    error_box(view, formatted("Не могу прочитать файл шаблона\n%s", shown));
    return 1;
  }
  unsigned char digest[operations::buffer_digest_size] = {};
  DigestHead head = {};
  std::string text(bytes.begin(), bytes.end());
  // If the hash fails, fill is not run and this starting value is reported below in the same way
  // as a format error of the template.
  int error = common::form_no_control_value;
  // Only the first 256 bytes are hashed, so the identifier and the certificate's extra part do not
  // change the digest. Of the digest the first eight bytes go on the card.
  if (operations::hash_buffer(state.core, card.record, public_record_size, digest) == 0) {
    std::copy(digest, digest + sizeof head, head);
    error = fill(text, head);
  }
  if (error != 0) {
    // The key's lines name the template in quotes, the card's own markers
    // without.
    error_box(view, formatted(error <= common::form_no_control_value ? "Ошибка номер %d в формате файла шаблона\n\"%s\""
                                                                     : "Ошибка номер %d в формате файла шаблона\n%s",
                              error, shown));
    return 1;
  }
  // The path is made only after the fill has succeeded, so a template with a missing row or marker
  // writes no card.
  std::wstring path;
  if (!CardPath(card.identifier, path)) {
    error_box(view, "Не могу открыть файл шаблона во временной директории TEMP\nВозможно, что вы сейчас работаете с ним "
                    "в программе WinWord");
    return 1;
  }
  const int written = write_whole_file(path, text.data(), text.size());
  if (written != 0) {
    error_box(view, written == WHOLE_FILE_OPEN
                        ? "Не могу открыть файл шаблона во временной директории TEMP\nВозможно, что вы сейчас работаете "
                          "с ним в программе WinWord"
                        : "Не могу записать файл во временную директорию TEMP");
    return 1;
  }
  const std::wstring word = common::FindWinWord();
  // The empty test comes first so that start_program is not called without a program. The card
  // stays on disk, since Word is given its path and not its text.
  if (word.empty() || !view.start_program(word, {path})) {
    error_box(view, "Не могу запустить WinWord!!!\n\nВозможно, в системе не установлен Microsoft Office");
    return 1;
  }
  return 0;
}

}  // namespace

// The key's rows are filled before the identifier lines, and the first error is returned at once.
// The text may then be partly filled, so the caller must drop it, as print_card does.
int FillKeyCard(std::string& text, const std::uint8_t* record, const DigestHead& digest,
                const std::string& identifier) {
  if (const int error = common::FillKeyRecordLines(text, record, digest)) return error;
  common::PublicKeyForm lines;
  lines.identifier = identifier;
  lines.line_prefix = "\\par ";
  return common::FillIdentifierLines(text, lines);  // no tablet number: its line goes
}

// Reads the record up to byte 758 (the field at 708 with its 50 bytes), so it needs a whole
// certificate record, not just a 288-byte piece.
int FillCertificateCard(std::string& text, const std::uint8_t* record, const DigestHead& digest,
                        const std::string& signature_line) {
  if (const int error = common::FillKeyRecordLines(text, record, digest)) return error;
  // Byte 547 lies between the five-byte field at 542 and the start date at 548. In the older form
  // the fields at 568 and 708 are not read; their markers are replaced by empty text but must
  // still be in the template.
  const bool older = older_form(record);
  struct Marker {
    const wchar_t* words;
    std::string value;
  };
  // Offsets count from the start of the record, not of the extra part, which begins at 288: the
  // start date at 548 is byte 260 of the extra part.
  const Marker markers[] = {
      {L"_идентификатор_будет_здесь_____", field(record, 256, 32)},
      {L"_фамилия_и_имя_владельца_сертификата_будет_здесь__", field(record, 288, 50)},
      {L"_должность_владельца_будет_здесь_", field(record, 338, 100)},
      {L"_код_здесь_", field(record, 438, 4)},
      {L"_ПО_здесь_", field(record, 542, 5)},
      {L"_дата_начала_", field(record, 548, 10)},
      {L"_дата_окончания_", field(record, 558, 10)},
      {L"_наименование_и_адрес_центра_будет_здесь_", older ? std::string() : field(record, 568, 140)},
      {L"_сведения_об_отношениях_будет_здесь_всего_50_букв_", older ? std::string() : field(record, 708, 50)},
      {L"_идентификатор_максимум_32_символа_а_также_результаты_подписи_",
       platform::from_wide(from_utf8(signature_line), platform::CodePage::cp1251)},
  };
  // The error code is 100 plus the marker's place in the table: a template without the fourth
  // marker, "_код_здесь_", gives 103. Reordering the table or inserting a row changes the codes
  // users see.
  int code = 100;
  for (const Marker& m : markers) {
    if (!common::ReplaceMarker(text, marker(m.words), m.value)) return code;
    ++code;
  }
  return 0;
}

// In code page 1251 a character is one byte, so cutting to eight bytes cannot split a letter. For
// example "AB/12 345X" is cut to "AB/12 34" and becomes "AB_12_34.rtf". Identifiers with the same
// first eight characters get the same name.
bool CardPath(const std::string& identifier, std::wstring& path) {
  std::string name = identifier.substr(0, name_characters);
  // The cast to unsigned char matters: where char is signed, Cyrillic letters are negative and
  // would count as controls below 0x20, turning into '_'.
  for (char& c : name)
    if (hostile(static_cast<unsigned char>(c))) c = '_';
  return common::MakePrivateTempPath(path, platform::to_wide(name, platform::CodePage::cp1251) + L".rtf");
}

int PrintKeyCard(common::DialogView& view, const TollendState& state, const std::uint8_t* record,
                 const std::string& identifier) {
  return print_card(view, state, Card{state.key_card_template, identifier, record},
                    [&](std::string& text, const DigestHead& head) { return FillKeyCard(text, record, head, identifier); });
}

int PrintCertificateCard(common::DialogView& view, const TollendState& state, const std::uint8_t* record,
                         const std::string& identifier, const std::string& signature_line) {
  return print_card(view, state, Card{state.cert_card_template, identifier, record},
                    [&](std::string& text, const DigestHead& head) {
                      return FillCertificateCard(text, record, head, signature_line);
                    });
}

void install_card_printing(TollendState& state) {
  // Hides the function of the same name above, which takes a wchar_t pointer. The hooks capture it
  // by copy because they outlive this call.
  const auto in_1251 = [](const std::wstring& text) { return platform::from_wide(text, platform::CodePage::cp1251); };
  // The hook refers to this very state, so a copy of the state would still print with the
  // templates and core of the first one. The result is dropped because print_card has already
  // shown its error box.
  state.print_key_card = [&state, in_1251](common::DialogView& view, const BaseRecord& record,
                                           const std::wstring& identifier) {
    PrintKeyCard(view, state, record.data(), in_1251(identifier));
  };
  state.print_certificate_card = [&state, in_1251](common::DialogView& view, const BaseRecord& record,
                                                   const std::wstring& identifier, const std::wstring& line) {
    // The signature line is passed as UTF-8, unlike the identifier; FillCertificateCard converts
    // it to code page 1251 itself.
    PrintCertificateCard(view, state, record.data(), in_1251(identifier),
                         platform::from_wide(line, platform::CodePage::utf8));
  };
}

}  // namespace settings
