// The extension's wording of the result codes over the shared table.
#include "shell/contextmenu/extension_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "common/error_texts.h"

TEST(ExtensionTexts, ChangedEmptyAndSharedTexts) {
  // Copied into a string before the extension's texts are installed, to have the shared wording to
  // compare with afterwards.
  const std::string shared_of_2 = common::CrErrorText(2);
  contextmenu::install_error_texts();
  // Eight codes with a wording of their own, then five, 9999 among them, that all give the same
  // "no description" text.
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {7, "Ошибка открытия файла открытых ключей"},
      {22, "Ошибка чтения узла замены"},
      {34, "Ошибка записи файла RANDOM.BIN"},
      {51, "Ошибка - нет места на диске"},
      {302, "Ошибка декодирования сертификата"},
      {327, "Сертификат в цепочке просрочен"},
      {331, "Сертификат в цепочке просрочен"},
      {332, "Сертификат в цепочке занесен в стоп-лист"},
      {8, "Нет описания ошибки"},
      {41, "Нет описания ошибки"},
      {323, "Нет описания ошибки"},
      {337, "Нет описания ошибки"},
      {9999, "Нет описания ошибки"},
  };
  for (const auto& c : cases) EXPECT_STREQ(common::CrErrorText(c.code), c.text) << c.code;
  EXPECT_EQ(common::CrErrorText(2), shared_of_2);  // rows left alone keep the shared text
  // The overlay outlives the test unless it is taken off, and other tests of the program would see
  // it.
  common::set_error_text_overlay(nullptr, 0);
}
