// The page's texts that need no file: the error view's pieces, the base
// choice's items, and a settings failure shown in the error view.
#include <gtest/gtest.h>

#include "common/error_texts.h"
#include "page_fixture.h"
#include "shell/propsheet/base_choice.h"
#include "shell/propsheet/error_view.h"
#include "shell/propsheet/page_start.h"

namespace propsheet_test {
namespace {

TEST(ErrorView, PiecesOfATextInTheOneColumn) {
  struct Case {
    std::wstring text;
    std::vector<std::wstring> rows;
  };
  const Case cases[] = {
      {L"Нет подходящей базы открытых ключей!", {L"Нет подходящей базы открытых ключей!"}},
      {L"первая\nвторая\n", {L"первая", L"вторая", L""}},
      // 42 characters stay whole; 43 break at the last blank that fits.
      {std::wstring(20, L'а') + L' ' + std::wstring(21, L'б'), {std::wstring(20, L'а') + L' ' + std::wstring(21, L'б')}},
      {L"Не могу прочитать параметр flagCheckAllSigns из реестра",
       {L"Не могу прочитать параметр", L"flagCheckAllSigns из реестра"}},
      // A backslash ends the upper piece and begins the lower.
      {L"C:\\Program Files\\Korvane\\Quillmark\\bases\\users.dat",
       {L"C:\\Program Files\\Korvane\\Quillmark\\bases\\", L"\\users.dat"}},
      {L"Не могу открыть стоп-лист, файл: C:\\Korvane\\stop\\list\\crl_of_the_centre.der",
       {L"Не могу открыть стоп-лист, файл: C:\\", L"\\Korvane\\stop\\list\\crl_of_the_centre.der"}},
      // No place to break within the width: at the first one after.
      {std::wstring(50, L'x') + L" y", {std::wstring(50, L'x'), L"y"}},
      {std::wstring(50, L'x'), {std::wstring(50, L'x')}},
  };
  for (const Case& c : cases) EXPECT_EQ(propsheet::error_rows(c.text), c.rows) << testing::PrintToString(c.text);
}

TEST(BaseChoice, ItemTexts) {
  struct Case {
    int number;
    std::string path;
    bool cms;
    std::string item;
  };
  const Case cases[] = {
      {1, "C:\\bases\\users.dat", false, "1: users.dat"},
      {3, "users.dat", false, "3: users.dat"},
      {2, "C:\\Korvane\\certs\\*.pem", true, "2: ..\\certs\\*.pem"},
      {4, "C:\\*.pem", true, "4: C:\\*.pem"},
      {14, "certs\\*.pem", true, "14: certs\\*.pem"},
  };
  for (const Case& c : cases) EXPECT_EQ(propsheet::base_item_text(c.number, c.path, c.cms), c.item) << c.path;
  EXPECT_EQ(propsheet::slot_of_item("12: a.dat"), 11);
  EXPECT_EQ(propsheet::slot_of_item("БОК не найдена"), 0);
}

// 80 codes in all: the shared 75 and the five the extension adds when it
// starts.
TEST(PageTexts, ErrorTextsOfTheExtension) {
  EXPECT_EQ(common::error_text_count() + std::size(common::property_page_error_texts), 80u);
  for (const common::ErrorText& row : common::property_page_error_texts)
    EXPECT_STREQ(common::CrErrorText(row.code), common::no_error_text) << row.code;  // the console's table
  propsheet::install_error_texts();
  EXPECT_STREQ(common::CrErrorText(331), "Время действия сертификата поставщика истекло");
  EXPECT_STREQ(common::CrErrorText(51), "Ошибка - нет места на диске");
  common::set_error_text_overlay(nullptr, 0);
}

TEST_F(PageTest, ASettingsFailureInTheErrorView) {
  make("a.txt", "x");
  load();
  values_.erase("all_sign");
  apply();
  propsheet::PageSetup setup;
  setup.file = file("a.txt").u8string();
  propsheet::CPropSheetPage page(libs_, setup);
  view_.run(page);
  EXPECT_EQ(column_titles(), (std::vector<std::wstring>{L"Возникла ошибка в работе или настройках:360"}));
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Не могу прочитать параметр all_sign из", L"реестра"}));
  EXPECT_FALSE(view_.controls[IDC_DELETE_LAST].enabled);
  EXPECT_FALSE(view_.controls[IDC_OPEN_IN_OFFICE].enabled);
  EXPECT_EQ(view_.text(IDC_CHAIN_INFO), L"");
}

TEST_F(PageTest, NoUsableBaseInTheErrorView) {
  values_["sys_key"] = "";
  values_["sys_key2"] = "b.dat";
  make("a.txt", "x");
  open_page("a.txt");
  EXPECT_EQ(view_.controls[IDC_BASE_CHOICE].items, (std::vector<std::wstring>{L"БОК не найдена"}));
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Нет подходящей базы открытых ключей!"}));
}

}  // namespace
}  // namespace propsheet_test
