/*
 * Composes a key identifier as code, serial, a Latin s, the family name with two initials, a blank
 * and the position, and shortens the position until the whole fits in identifier_max characters.
 * The code is normalised first because its length sets the serial's width: 4 beside 4 or 2 beside
 * 6, which puts the s ninth, where key_identifier_problem looks for it. Once a key is made,
 * next_key_serial splits its identifier by the same two layouts and steps the serial. No state is
 * kept between calls.
 */
#include "apps/keygen/key_identifier.h"

#include <cwchar>
#include <initializer_list>
#include <vector>

#include "platform/codepage.h"

namespace keygen {
namespace {

bool latin(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Latin a-z and the Cyrillic а-я of 1251; ё and the rest unchanged.
wchar_t upper(wchar_t c) {
  // In both ranges the capital lies 0x20 below its small letter, so one subtraction serves Latin
  // and Cyrillic.
  if ((c >= L'a' && c <= L'z') || (c >= L'а' && c <= L'я')) return static_cast<wchar_t>(c - 0x20);
  return c;
}

std::wstring upper_text(std::wstring text) {
  for (wchar_t& c : text) c = upper(c);
  return text;
}

std::wstring without_blanks(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text)
    if (c != L' ') out += c;
  return out;
}

std::wstring padded(const std::wstring& text, std::size_t width) {
  return text.size() >= width ? text : std::wstring(width - text.size(), L'0') + text;
}

bool begins_with_any(const std::wstring& word, std::initializer_list<const wchar_t*> starts) {
  for (const wchar_t* start : starts)
    if (word.compare(0, std::wcslen(start), start) == 0) return true;
  return false;
}

std::wstring abbreviated(const std::wstring& word) {
  // Tested before the three-letter cut: "стажер" would otherwise match "ста" and shrink to "ст",
  // the same as "старший". Here it becomes "стаж", "главный" gives "гл" and "бухгалтер" gives
  // "бух".
  if (begins_with_any(word, {L"стажер", L"Стажер", L"СТАЖЕР", L"стажёр", L"Стажёр", L"СТАЖЁР", L"экономист",
                             L"Экономист", L"ЭКОНОМИСТ", L"инспектор", L"Инспектор", L"ИНСПЕКТОР"}))
    return word.substr(0, 4);
  std::wstring cut = word.substr(0, 3);
  for (const wchar_t* two : {L"гла", L"Гла", L"ГЛА", L"ста", L"Ста", L"СТА"})
    if (cut == two) return word.substr(0, 2);
  return cut;
}

// Split at each single blank: two blanks in a row leave an empty word.
std::vector<std::wstring> words_of(const std::wstring& text) {
  // Starts with one empty word, so an empty position still counts as one word in the stage limit.
  std::vector<std::wstring> words(1);
  for (wchar_t c : text) {
    if (c == L' ')
      words.emplace_back();
    else
      words.back() += c;
  }
  return words;
}

std::wstring candidate(const OwnerData& owner, const std::wstring& code, const std::wstring& serial, int stage) {
  std::wstring text = code + serial + L"s" + owner.family;
  if (!owner.name.empty()) text += owner.name[0];
  if (!owner.patronymic.empty()) text += owner.patronymic[0];
  return text + L" " + position_abbreviation(owner.position, stage);
}

// Tests the half-open range from `from` to `to`; the caller must know that the text has at least
// `to` characters.
bool all_of(const std::wstring& text, std::size_t from, std::size_t to, bool (*test)(wchar_t)) {
  for (std::size_t i = from; i < to; ++i)
    if (!test(text[i])) return false;
  return true;
}

bool letter_or_digit(wchar_t c) { return latin(c) || digit(c); }

// The next character of a serial over 0-9 then A-Z; false when it carries.
bool step_serial_character(wchar_t& c) {
  if (c >= L'0' && c <= L'8') {
    ++c;
  } else if (c == L'9') {
    c = L'A';
  } else if (c >= L'A' && c <= L'Y') {
    ++c;
  } else {
    // Z, and whatever else is neither a digit nor a capital Latin letter, wraps to 0 and carries.
    c = L'0';
    return false;
  }
  return true;
}

}  // namespace

std::wstring normalised_code(const std::wstring& code) {
  std::wstring text = upper_text(without_blanks(code).substr(0, 6));
  if (text.size() <= 4) return padded(text, 4);
  if (text.size() == 5) return padded(text, 6);
  return text;
}

std::wstring normalised_serial(const std::wstring& serial, std::size_t code_length) {
  // Serial "7" becomes "0007" beside a 4-character code and "07" beside a 6-character one.
  const std::size_t width = code_length == 6 ? 2 : 4;
  return padded(upper_text(without_blanks(serial).substr(0, width)), width);
}

std::wstring position_abbreviation(const std::wstring& position, int stage) {
  const std::vector<std::wstring> words = words_of(position);
  std::wstring out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::wstring piece = static_cast<int>(i) + 1 < stage ? abbreviated(words[i]) : words[i];
    if (!piece.empty()) piece[0] = upper(piece[0]);
    out += piece;
  }
  return out;
}

std::wstring ComposeKeyIdentifier(const OwnerData& owner) {
  const std::wstring code = normalised_code(owner.code);
  const std::wstring serial = normalised_serial(owner.serial, code.size());
  const int words = static_cast<int>(words_of(owner.position).size());
  std::wstring last;
  // The first pass keeps blanks, the second drops them and starts again from whole words. With a
  // family name of 8 letters, 20 characters precede the position: "главный бухгалтер" makes 36 at
  // stage 1, and stage 2 fits with "ГлБухгалтер" at 31.
  for (int pass = 0; pass < 2; ++pass) {
    for (int stage = 1;; ++stage) {
      last = candidate(owner, code, serial, stage);
      if (pass == 1) last = without_blanks(last);
      if (last.size() <= identifier_max) return last;
      // Stops at the word count or at stage 4, so the last word of the position is never
      // abbreviated.
      if (!(stage < 4 && words > stage)) break;
    }
  }
  // Cut from the end, so the code, the serial and the s survive.
  return last.substr(0, identifier_max);
}

std::string KeySerialValueName(const std::wstring& code) {
  // Pads to 6 even where normalised_code stops at 4: code "12AB" is counted under
  // "str_KEY_0012AB".
  return "str_KEY_" + platform::from_wide(padded(upper_text(without_blanks(code).substr(0, 6)), 6),
                                          platform::CodePage::utf8);
}

std::wstring key_identifier_problem(const std::wstring& id, CheckSet set) {
  // Must stay first: the checks below index up to id[8] without testing the length again.
  if (id.size() <= 8) return L"Длина идентификатора должна быть не менее 9 символов!";
  if (id.size() > identifier_max) return L"Длина идентификатора должна быть не более 32 символов!";
  if (set == CheckSet::wizard && !all_of(id, 4, 6, digit) && !all_of(id, 4, 6, latin))
    return L"Код удостоверяющего центра (символы 5..6) должен состоять из латинских букв!";
  if (!all_of(id, 0, 6, letter_or_digit))
    return L"Код удостоверяющего центра (символы 1..6) должен состоять из латинских букв или цифр!";
  if (set == CheckSet::wizard && !all_of(id, 6, 8, letter_or_digit))
    return L"Порядковый номер ключа (символы 7..8) должен состоять из латинских букв или цифр!";
  if (set == CheckSet::identifier_dialog && !all_of(id, 6, 8, digit))
    return L"Порядковый номер ключа (символы 7..8) должен состоять из цифр!";
  if (id[8] != L's') return L"На месте 9 должна обязательно стоять буква s!";
  return std::wstring();
}

bool next_key_serial(const std::wstring& id, const std::wstring& page_code, SerialAdvance& out) {
  if (id.size() < 8) return false;
  // The page's code is tried first because characters 5-6 alone can mislead: "12345607s" made with
  // code "123456" has serial 07, but by its digits would read as code 1234 and serial 5607.
  const bool six_two = (page_code.size() == 6 && id.compare(0, 6, page_code) == 0) ||
                       !(digit(id[4]) && digit(id[5]));
  if (!six_two) {
    out.code = id.substr(0, 4);
    unsigned long number = 0;
    // Reads at most four digits, so the number cannot overflow. "0041" gives "42"; the leading
    // zeros come back in normalised_serial.
    for (std::size_t i = 4; i < 8 && digit(id[i]); ++i) number = number * 10 + static_cast<unsigned long>(id[i] - L'0');
    out.serial = std::to_wstring(number + 1);
    return true;
  }
  out.code = id.substr(0, 6);
  std::wstring serial = id.substr(6, 2);
  // The left character steps only when the right one carries: "09" gives "0A", "0Z" gives "10".
  // When both carry the serial stays at "ZZ" instead of starting over.
  if (!step_serial_character(serial[1]) && !step_serial_character(serial[0])) serial = L"ZZ";
  out.serial = serial;
  return true;
}

}  // namespace keygen
