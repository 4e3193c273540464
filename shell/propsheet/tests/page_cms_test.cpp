// The signatures page over CMS files OpenSSL's GOST engine signed: each
// signer's row with its verdict and signing time (as OpenSSL prints it),
// its chain kept per row, a changed file, a signer the stop list revokes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "common/error_texts.h"
#include "page_fixture.h"
#include "platform/codepage.h"

namespace propsheet_test {
namespace {

constexpr int list = IDC_SIGNATURE_LIST;

// The signing times OpenSSL printed for the fixture, as the page shows them.
std::vector<std::wstring> printed_times(const std::string& print) {
  // The expected times come from a saved OpenSSL printout, so they do not depend on the code under
  // test.
  std::ifstream in(fs::path(CMS_CHAIN_DIR) / print);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::vector<std::wstring> times;
  // The groups are month, day, hour, minute and year; seconds are matched but dropped. " +" after
  // the month allows for the second space OpenSSL prints before a one-digit day.
  const std::regex utc("UTCTIME:(\\w+) +(\\d+) (\\d+):(\\d+):\\d+ (\\d+) GMT");
  for (std::sregex_iterator it(s.begin(), s.end(), utc), end; it != end; ++it) {
    int month = 0;
    for (int m = 0; m < 12; ++m)
      if ((*it)[1] == months[m]) month = m + 1;
    char out[40];
    // Day comes before month: "UTCTIME:Mar  5 10:20:30 2024 GMT" becomes "05/03/2024 10:20". The
    // hour is copied as printed, so the page is expected to show GMT with no shift to local time.
    std::snprintf(out, sizeof out, "%02d/%02d/%s %s:%s", std::stoi((*it)[2]), month, (*it)[5].str().c_str(),
                  (*it)[3].str().c_str(), (*it)[4].str().c_str());
    times.push_back(w(out));
  }
  return times;
}

// Puts the page into certificate mode with the content in place but no signature yet; each test
// adds its own with signed_by, or leaves it out.
class CmsPage : public PageTest {
 protected:
  void SetUp() override {
    // The base class must go first: it points sys_key and sys_key2 at public key bases, and
    // use_cms then replaces both with certificate and CRL masks.
    PageTest::SetUp();
    use_cms();
    const fs::path chain = CMS_CHAIN_DIR;
    fs::copy_file(chain / "content.txt", file("content.txt"));
  }
  void signed_by(const std::string& fixture) {
    fs::copy_file(fs::path(CMS_CHAIN_DIR) / fixture, file("content.txt.p7s"), fs::copy_options::overwrite_existing);
  }
};

TEST_F(CmsPage, TwoSignersWithTheirTimesAndChains) {
  signed_by("two_detached.p7s");
  open_page("content.txt");
  EXPECT_EQ(column_titles(), (std::vector<std::wstring>{L"Идентификатор ЭП:139", L"Результат проверки:101",
                                                         L"Дата подписания:158"}));
  const std::vector<std::wstring> times = printed_times("print_two_detached.txt");
  // Checked before the loop, which indexes the times by row. The comparison also relies on the
  // printout and the page listing the signers in the same order.
  ASSERT_EQ(times.size(), 2u);
  ASSERT_EQ(view_.row_count(list), 2);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(view_.cell(list, row, 1), L"истинная") << row;
    EXPECT_EQ(view_.cell(list, row, 2), times[static_cast<std::size_t>(row)]) << row;
    EXPECT_FALSE(view_.cell(list, row, 0).empty());
  }
  EXPECT_NE(view_.cell(list, 0, 0), view_.cell(list, 1, 0));
  EXPECT_FALSE(view_.controls[IDC_DELETE_LAST].enabled);  // own mode only
  EXPECT_EQ(view_.controls[IDC_BASE_CHOICE].items[0].substr(0, 3), L"1: ");
  // The last folder and the name (on Linux '/' separates too).
  const std::wstring item = view_.controls[IDC_BASE_CHOICE].items[0];
  // Index 5 holds the separator, which differs by platform. Taking the five characters "1: .." and
  // then everything from index 6 skips it.
  EXPECT_EQ(item.substr(0, 5) + item.substr(6), L"1: ..trusted\\*.pem") << item;

  // Signer 1's chain is current; each row keeps its own.
  const std::wstring first_info = view_.text(IDC_CHAIN_INFO);
  EXPECT_EQ(first_info.rfind(L"Сертификаты: ", 0), 0u) << first_info;
  EXPECT_TRUE(view_.controls[IDC_SHOW_CHAIN].enabled);
  // Kept so that the pointer can be compared after the selection moves: row 1 must give a
  // different chain, and not a null one.
  CrlChainNode* first = page_->current_chain();
  view_.choose_row(list, 1);
  EXPECT_NE(page_->current_chain(), first);
  EXPECT_NE(page_->current_chain(), nullptr);
  EXPECT_EQ(view_.text(IDC_CHAIN_INFO).rfind(L"Сертификаты: ", 0), 0u);

  // The chain dialog for the selected signer.
  view_.click(IDC_SHOW_CHAIN);
  EXPECT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(view_.focused, list);

  const std::string log = log_text();
  // The log is UTF-8 while the cell is wide text, so the identifier is converted before the
  // search.
  EXPECT_NE(log.find("\t\tПодпись \"" + platform::from_wide(view_.cell(list, 1, 0), platform::CodePage::utf8) +
                     "\" истинная, "),
            std::string::npos)
      << log;
}

TEST_F(CmsPage, AChangedByteIsFalse) {
  signed_by("one_detached.p7s");
  std::string data = bytes("content.txt");
  // Flipping the lowest bit of the first byte keeps the length, so only the digest differs. The
  // detached ".p7s" is untouched and its signer is still listed.
  data[0] ^= 1;
  make("content.txt", data);
  open_page("content.txt");
  ASSERT_EQ(view_.row_count(list), 1);
  EXPECT_EQ(view_.cell(list, 0, 1), L"ложная!");
}

TEST_F(CmsPage, ASignerTheStopListRevokes) {
  signed_by("two_detached.p7s");
  values_["use_stop_list"] = "1";
  for (const char* crl : {"crl_inter.der", "crl_root.der"})
    fs::copy_file(fs::path(CMS_CHAIN_DIR) / crl, file("crl") / crl);
  open_page("content.txt");
  ASSERT_EQ(view_.row_count(list), 2);
  EXPECT_EQ(view_.cell(list, 0, 1), L"истинная");
  // Revocation is judged per signer: the first row stays true while the second shows code 332 with
  // its text.
  EXPECT_EQ(view_.cell(list, 1, 1), w(std::string("Ошибка 332: ") + common::CrErrorText(332)));
}

TEST_F(CmsPage, AStopListThatCannotBeOpened) {
  signed_by("one_detached.p7s");
  values_["use_stop_list"] = "1";
  // Replaces the mask from use_cms with a file that does not exist. The failure takes the place of
  // the signers: one row for the message, one for the path.
  values_["sys_key2"] = file("missing.crl").u8string();
  open_page("content.txt");
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Не могу открыть стоп-лист, файл:", w(file("missing.crl").u8string())}));
}

TEST_F(CmsPage, NoP7sEndsAtTheFirstSigner) {
  open_page("content.txt");
  // With no ".p7s" there is nothing to count signers in, so the walk stops at its first step with
  // a single row carrying code 12, and no chain to show.
  EXPECT_EQ(rows(), (std::vector<std::wstring>{w(std::string("Подписант не найден|Ошибка 12: ") +
                                                 common::CrErrorText(12))}));
  EXPECT_EQ(view_.text(IDC_CHAIN_INFO), L"Нет цепочки сертификатов");
  EXPECT_FALSE(view_.controls[IDC_SHOW_CHAIN].enabled);
}

TEST_F(CmsPage, AllSignWithOneListsTheFirstSigner) {
  signed_by("two_detached.p7s");
  values_["all_sign"] = "1";
  // The limit of one keeps the first signer here, whereas over the suite's own blocks the same
  // setting keeps the newest.
  values_["numof_sign"] = "1";
  open_page("content.txt");
  EXPECT_EQ(view_.row_count(list), 1);
}

}  // namespace
}  // namespace propsheet_test
