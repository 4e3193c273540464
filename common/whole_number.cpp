/*
 * Trims spaces and tabs, takes at most one sign, then gathers the digits in a long long and tests
 * the signed result against int's limits.
 */
#include "common/whole_number.h"

#include <climits>

namespace common {

std::optional<int> whole_number(const std::wstring& typed) {
  // Spaces around the number are let through, as the dialogs always did.
  const std::size_t first = typed.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return std::nullopt;
  const std::wstring text = typed.substr(first, typed.find_last_not_of(L" \t") - first + 1);
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == L'-';
  if (!text.empty() && (text[0] == L'-' || text[0] == L'+')) at = 1;
  if (at == text.size()) return std::nullopt;
  long long value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < L'0' || text[at] > L'9') return std::nullopt;
    value = value * 10 + (text[at] - L'0');
    // Stopping above 2147483648 keeps value from overflowing however many digits follow.
    // 2147483648 itself must pass here for "-2147483648" to work; without the minus, the last
    // range test refuses it.
    if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace common
