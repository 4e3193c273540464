// A control's text read as a whole number, as dialogs take a number typed:
// an optional sign and decimal digits, spaces around them, within int.
#pragma once

#include <optional>
#include <string>

namespace common {

std::optional<int> whole_number(const std::wstring& text);

}  // namespace common
