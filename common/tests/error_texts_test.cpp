#include "common/error_texts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <set>
#include <string>

namespace {

// The data file holds the table as it is given: code, a tab, the text.
TEST(ErrorTexts, EveryCodeOfTheTableHasItsTextVerbatim) {
  std::ifstream file(ZARN_TEST_DATA_DIR "/error_texts.txt", std::ios::binary);
  ASSERT_TRUE(file.is_open());
  std::set<int> listed;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const int code = std::stoi(line.substr(0, tab));
    EXPECT_STREQ(common::CrErrorText(code), line.substr(tab + 1).c_str()) << code;
    listed.insert(code);
  }
  EXPECT_EQ(listed.size(), 75u);
  EXPECT_EQ(common::error_text_count(), 75u);
  // Every other code has no text of its own.
  for (int code = -2; code <= 12000; ++code)
    if (listed.count(code) == 0) {
      ASSERT_STREQ(common::CrErrorText(code), "Нет описания ошибки") << code;
    }
}

TEST(ErrorTexts, LookAlikeLettersAndTheNotedCodes) {
  // "м" Cyrillic, then "aster" in Latin letters.
  EXPECT_STREQ(common::CrErrorText(6), "Ошибка декодирования \xD0\xBC" "aster ключа");
  EXPECT_STREQ(common::CrErrorText(34), "Нет описания ошибки");
  EXPECT_STREQ(common::CrErrorText(8), "---- Never been -----");
  EXPECT_STREQ(common::CrErrorText(11112), "Ошибка - GKUZ не проинициализирован но используется");
  EXPECT_STREQ(common::CrErrorText(-1), "Нет описания ошибки");
}

// A program's rows over the shared table, removed again however the test
// ends.
struct OverlayFor {
  template <std::size_t N>
  explicit OverlayFor(const common::ErrorText (&rows)[N]) {
    common::set_error_text_overlay(rows);
  }
  ~OverlayFor() { common::set_error_text_overlay(nullptr, 0); }
};

TEST(ErrorTexts, AProgramsRowsAddAndReplaceOverTheSharedTable) {
  static const common::ErrorText own[] = {{34, "Файл не найден"}, {2, "Подпись под файлом неверна"}};
  {
    const OverlayFor overlay(own);
    EXPECT_STREQ(common::CrErrorText(34), "Файл не найден");
    EXPECT_STREQ(common::CrErrorText(2), "Подпись под файлом неверна");
    // Rows the program leaves alone keep the shared text, or none.
    EXPECT_STREQ(common::CrErrorText(3), "Длина буфера неверна");
    EXPECT_STREQ(common::CrErrorText(12000), "Нет описания ошибки");
    EXPECT_EQ(common::error_text_count(), 75u);
  }
  EXPECT_STREQ(common::CrErrorText(2), "Подпись неверна");
  EXPECT_STREQ(common::CrErrorText(34), "Нет описания ошибки");
}

}  // namespace
