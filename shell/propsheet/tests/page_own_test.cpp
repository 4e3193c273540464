// The signatures page over the suite's own blocks: rows oldest first with
// each check's verdict, the base chosen in the combo, the walk without a
// base, a block or a file that cannot be read, all_sign, the ".sgn" form.
#include <gtest/gtest.h>

#include "../../../tools/console/tests/console_keyset.h"
#include "common/error_texts.h"
#include "page_fixture.h"

namespace propsheet_test {
namespace {

using console_test::key_set;

constexpr int list = IDC_SIGNATURE_LIST;

TEST_F(PageTest, OwnBlocksOldestFirstAndAgainOnABaseChange) {
  make("a.txt", "платёжка\n");
  sign("a.txt", key_set().user);
  sign("a.txt", key_set().admin, true);
  sign("a.txt", key_set().user);
  open_page("a.txt");
  EXPECT_EQ(column_titles(), (std::vector<std::wstring>{L"Идентификатор ЭП:188", L"Результат проверки:380"}));
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"USER0001|истинная", L"ADMIN003|ложная!", L"USER0001|истинная"}));
  EXPECT_EQ(view_.controls[IDC_BASE_CHOICE].items,
            (std::vector<std::wstring>{L"1: three.dat", L"2: users.dat"}));  // b.dat.. do not open
  EXPECT_EQ(view_.selection(IDC_BASE_CHOICE), 0);
  EXPECT_TRUE(view_.controls[IDC_DELETE_LAST].enabled);
  EXPECT_FALSE(view_.controls[IDC_SHOW_CHAIN].enabled);
  EXPECT_TRUE(view_.controls[IDC_OPEN_IN_OFFICE].enabled);  // ".txt"
  EXPECT_EQ(view_.text(IDC_CHAIN_INFO), L"Прикрепленные сертификаты не обнаружены");
  EXPECT_EQ(page_->rows_at_fill(), 3);
  EXPECT_EQ(view_.cursor_changes, (std::vector<bool>{true, false}));
  const std::string log = log_text();
  EXPECT_NE(log.find("\tФайл: \"" + file("a.txt").u8string() + "\"\n\t\tПодпись \"USER0001\" истинная\n"
                     "\t\tОшибка! Подпись \"ADMIN003\" ложная!\n\t\tПодпись \"USER0001\" истинная\n"),
            std::string::npos)
      << log;

  // users.dat lacks the administrators' key.
  view_.choose(IDC_BASE_CHOICE, 1);
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"USER0001|истинная", L"ADMIN003|идентификатор не зарегистрирован!",
                                               L"USER0001|истинная"}));
  EXPECT_EQ(view_.controls[list].columns.size(), 2u);
  EXPECT_EQ(view_.item_count(IDC_BASE_CHOICE), 2);
}

// The chosen base gone while the page is open: checked again, every
// signature reads as not registered.
TEST_F(PageTest, WithoutABaseEverySignatureIsUnregistered) {
  make("a.txt", "x");
  sign("a.txt", key_set().user);
  sign("a.txt", key_set().other);
  open_page("a.txt");
  ASSERT_EQ(rows(), (std::vector<std::wstring>{L"USER0001|истинная", L"OTHER002|идентификатор не зарегистрирован!"}));
  fs::remove(file("three.dat"));
  view_.choose(IDC_BASE_CHOICE, 0);
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"USER0001|идентификатор не зарегистрирован!",
                                               L"OTHER002|идентификатор не зарегистрирован!"}));
  EXPECT_TRUE(view_.controls[IDC_DELETE_LAST].enabled);
  EXPECT_NE(log_text().find("\t\tНе найдена база открытых ключей, файл " + file("three.dat").u8string()),
            std::string::npos);
}

TEST_F(PageTest, UnregisteredSignerInTheBase) {
  make("a.txt", "x");
  sign("a.txt", key_set().other);
  open_page("a.txt");
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"OTHER002|идентификатор не зарегистрирован!"}));
  EXPECT_NE(log_text().find("Идентификатор \"OTHER002\" не зарегистрирован в базе открытых ключей!"),
            std::string::npos);
}

// An older block whose check word is damaged is no block: the walk ends
// after the newest, whose signature covers the damaged bytes.
TEST_F(PageTest, ADamagedOlderBlockEndsTheWalk) {
  make("a.txt", "x");
  sign("a.txt", key_set().user);
  sign("a.txt", key_set().user);
  std::string data = bytes("a.txt");
  const std::size_t newest = data.rfind("NIMB");
  ASSERT_NE(newest, std::string::npos);
  const std::size_t older = data.rfind("NIMB", newest - 1);
  ASSERT_NE(older, std::string::npos);
  data[1] ^= 0x55;  // the older block's check word follows the content "x"
  make("a.txt", data);
  open_page("a.txt");
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"USER0001|ложная!"}));
  EXPECT_TRUE(view_.controls[IDC_DELETE_LAST].enabled);
}

// The data file cannot be opened (a folder stands in its place): its code
// on the row of the newest signature, the only row.
TEST_F(PageTest, AFileThatCannotBeOpenedShowsOneErrorRow) {
  values_["extsgn_check"] = "1";
  make("a.txt", "x");
  sign("a.txt", key_set().user, false, true);
  sign("a.txt", key_set().user, false, true);
  fs::remove(file("a.txt"));
  fs::create_directories(file("a.txt"));
  open_page("a.txt");
  EXPECT_EQ(rows(), (std::vector<std::wstring>{w(std::string(common::CrErrorText(12)) + ". Ошибка номер 12 !!!")}));
  EXPECT_FALSE(view_.controls[IDC_DELETE_LAST].enabled);
}

TEST_F(PageTest, AllSignWithOneListsTheNewestOnly) {
  values_["all_sign"] = "1";
  values_["numof_sign"] = "1";
  make("a.txt", "x");
  sign("a.txt", key_set().other);
  sign("a.txt", key_set().user);
  open_page("a.txt");
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"USER0001|истинная"}));
}

TEST_F(PageTest, DetachedBlocksCheckTheWholeFile) {
  values_["extsgn_check"] = "1";
  make("a.txt", "данные");
  sign("a.txt", key_set().user, false, true);
  sign("a.txt", key_set().admin, false, true);
  sign("a.txt", key_set().user, true, true);
  open_page("a.txt");
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"USER0001|истинная", L"ADMIN003|истинная", L"USER0001|ложная!"}));
  make("a.txt", "данные изменены");
  view_.choose(IDC_BASE_CHOICE, 0);
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"USER0001|ложная!", L"ADMIN003|ложная!", L"USER0001|ложная!"}));
}

TEST_F(PageTest, NoSignatureGivesNoRows) {
  make("a.txt", "x");
  open_page("a.txt");
  EXPECT_EQ(view_.row_count(list), 0);
  EXPECT_EQ(column_titles().size(), 2u);
}

}  // namespace
}  // namespace propsheet_test
