#include "platform/codepage.h"

#include <gtest/gtest.h>

using platform::CodePage;

TEST(CodePage, RussianTextInEachCodePage) {
  const std::wstring text = L"Ошибка: ключ Ёё №1";
  struct Case {
    CodePage page;
    std::string bytes;
  } cases[] = {
      {CodePage::cp1251, "\xCE\xF8\xE8\xE1\xEA\xE0: \xEA\xEB\xFE\xF7 \xA8\xB8 \xB9" "1"},
      {CodePage::cp866, "\x8E\xE8\xA8\xA1\xAA\xA0: \xAA\xAB\xEE\xE7 \xF0\xF1 \xFC" "1"},
      {CodePage::utf8, "Ошибка: ключ Ёё №1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::from_wide(text, c.page), c.bytes);
    EXPECT_EQ(platform::to_wide(c.bytes, c.page), text);
  }
}

TEST(CodePage, WhatCannotBeMappedIsMarked) {
  EXPECT_EQ(platform::from_wide(L"a\u4e2db", CodePage::cp1251), "a?b");
  EXPECT_EQ(platform::to_wide("\x98", CodePage::cp1251), L"\uFFFD");  // unassigned in 1251
  EXPECT_EQ(platform::to_wide("a\xC3(b\xE2\x82", CodePage::utf8), L"a\uFFFD(b\uFFFD\uFFFD");
  EXPECT_EQ(platform::to_wide("\xC0\xAF", CodePage::utf8), L"\uFFFD\uFFFD");  // overlong '/'
  EXPECT_EQ(platform::from_wide(platform::to_wide("\xF0\x9F\x94\x91", CodePage::utf8), CodePage::utf8),
            "\xF0\x9F\x94\x91");
}

TEST(CodePage, AnsiConversionRefusesTooLongTexts) {
  std::wstring out;
  EXPECT_TRUE(platform::ansi_to_wide("abc", out, 3));
  EXPECT_EQ(out, L"abc");
  EXPECT_FALSE(platform::ansi_to_wide("abcd", out, 3));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(platform::ansi_to_wide(nullptr, out, 3));
}
