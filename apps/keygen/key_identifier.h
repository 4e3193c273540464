// The key identifier: composed from the owner's data, the certification
// centre's code and the key's serial number, checked before a key is made,
// and the serial advanced after one is made. Texts are wide inside; the
// crypto core gets identifiers in 866 (platform/codepage).
#pragma once

#include <cstddef>
#include <string>

namespace keygen {

inline constexpr std::size_t identifier_max = 32;

struct OwnerData {
  std::wstring family;
  std::wstring name;
  std::wstring patronymic;
  std::wstring position;
  std::wstring code;
  std::wstring serial;
};

// The code as composition uses it: blanks removed, cut to 6, upper-cased;
// up to 4 characters padded with "0" to 4, 5 characters to 6.
std::wstring normalised_code(const std::wstring& code);
// The serial beside a code of that length: 2 characters beside a 6-character
// code, else 4; blanks removed, cut, upper-cased, padded with "0".
std::wstring normalised_serial(const std::wstring& serial, std::size_t code_length);
// The position for stage `stage` (1-4): words before the stage's one
// abbreviated, the rest whole, each with its first letter upper-cased.
std::wstring position_abbreviation(const std::wstring& position, int stage);
std::wstring ComposeKeyIdentifier(const OwnerData& owner);

// The name of a code's serial counter: "str_KEY_" and the code without
// blanks, cut to 6, upper-cased, padded with "0" on the left to 6.
std::string KeySerialValueName(const std::wstring& code);

// Which set of checks: the wizard's Next, or the identifier dialog's OK
// (serial digits only, no check of characters 5-6).
enum class CheckSet { wizard, identifier_dialog };
// The message of the first check the identifier fails; empty when it passes.
std::wstring key_identifier_problem(const std::wstring& identifier, CheckSet set);
inline constexpr wchar_t identifier_error_caption[] = L"Ошибка идентификатора ЭП";

// The counter to advance after a key was made with `identifier`: its code
// (the counter's name comes from it) and the new serial. Nothing when the
// identifier is shorter than 8 characters. `page_code` is the normalised
// code the identifier was composed with: an identifier that begins with a
// 6-character one carries a 2-character serial, whatever characters 5-6
// hold.
struct SerialAdvance {
  std::wstring code;
  std::wstring serial;
};
bool next_key_serial(const std::wstring& identifier, const std::wstring& page_code, SerialAdvance& out);

}  // namespace keygen
