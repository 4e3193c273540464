// A number typed into a dialog: whole numbers within int, spaces around
// them let through, anything else refused.
#include "common/whole_number.h"

#include <gtest/gtest.h>

#include <climits>

TEST(WholeNumber, IntsOnly) {
  const struct {
    const wchar_t* typed;
    std::optional<int> number;
  } cases[] = {
      {L"0", 0},           {L"17", 17},          {L"-17", -17},       {L"+5", 5},
      {L" 42\t", 42},      {L"2147483647", INT_MAX}, {L"-2147483648", INT_MIN},
      {L"2147483648", std::nullopt}, {L"-2147483649", std::nullopt}, {L"99999999999999999999", std::nullopt},
      {L"", std::nullopt}, {L"  ", std::nullopt}, {L"-", std::nullopt}, {L"7x", std::nullopt},
      {L"1 2", std::nullopt}, {L"0x10", std::nullopt}, {L"١٢", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(common::whole_number(c.typed), c.number) << static_cast<int>(c.typed[0]);
}
