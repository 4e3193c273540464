// Deleting on the page and applying the sheet: the newest own blocks cut
// off (a ".sgn" they fill deleted, a signed file kept even when emptied),
// the last CMS signers removed (OpenSSL still verifies the rest), nothing
// pending, and a cut that fails leaving the file as it was.
#include <gtest/gtest.h>

#include <fstream>

#include "../../../tools/console/tests/console_keyset.h"
#include "page_fixture.h"
#include "platform/file_faults.h"
#include "testing/openssl_program.h"

namespace propsheet_test {
namespace {

using console_test::key_set;

constexpr int list = IDC_SIGNATURE_LIST;

// Blocks are appended, so the bytes saved after the first signing are exactly what must remain
// once the two newer blocks are cut. The rows change with each click, the file only on Apply.
TEST_F(PageTest, DeleteTwoOfThreeAndApply) {
  make("a.txt", "платёжка\n");
  sign("a.txt", key_set().user);
  const std::string oldest = bytes("a.txt");
  sign("a.txt", key_set().admin);
  sign("a.txt", key_set().user);
  const std::string three = bytes("a.txt");
  open_page("a.txt");
  ASSERT_EQ(view_.row_count(list), 3);
  view_.click(IDC_DELETE_LAST);
  view_.click(IDC_DELETE_LAST);
  EXPECT_TRUE(view_.modified);
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"USER0001|истинная"}));
  EXPECT_EQ(bytes("a.txt"), three);  // nothing cut before Apply
  EXPECT_TRUE(page_->on_apply(view_));
  EXPECT_EQ(bytes("a.txt"), oldest);
  EXPECT_TRUE(view_.boxes.empty());
  // Checked again from the file: the oldest alone, still true.
  view_.choose(IDC_BASE_CHOICE, 0);
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"USER0001|истинная"}));
  // The first Apply used up the pending deletions. Had they stayed counted, this one would cut the
  // remaining block too.
  EXPECT_TRUE(page_->on_apply(view_));  // nothing pending
}

// Apply is reached both as the sheet calls it and through the page's own button; with no deletion
// pending, neither may touch the file or mark the page modified.
TEST_F(PageTest, NothingPendingSucceeds) {
  make("a.txt", "x");
  sign("a.txt", key_set().user);
  const std::string before = bytes("a.txt");
  open_page("a.txt");
  EXPECT_TRUE(page_->on_apply(view_));
  view_.click(IDC_APPLY);
  EXPECT_EQ(bytes("a.txt"), before);
  EXPECT_FALSE(view_.modified);
}

// The click finds no row to take away, so it ends in one error box and gives the focus back to the
// list.
TEST_F(PageTest, DeletingWithoutRowsTellsSo) {
  make("a.txt", "x");
  open_page("a.txt");
  view_.click(IDC_DELETE_LAST);
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].text, L"В файле нет подписей");
  EXPECT_EQ(view_.boxes[0].caption, L"Ошибка");
  EXPECT_FALSE(view_.controls[IDC_OPEN_IN_OFFICE].enabled);
  EXPECT_EQ(view_.focused, list);
}

TEST_F(PageTest, AnEmptiedSgnIsDeleted) {
  // Makes the page read blocks from "a.txt.sgn". It has to be set before open_page, which loads
  // the settings first.
  values_["extsgn_check"] = "1";
  make("a.txt", "данные");
  // The last two arguments are false_signature and detached: a true signature, written to the
  // ".sgn" while a.txt keeps its bytes.
  sign("a.txt", key_set().user, false, true);
  sign("a.txt", key_set().admin, false, true);
  open_page("a.txt");
  view_.click(IDC_DELETE_LAST);
  view_.click(IDC_DELETE_LAST);
  EXPECT_FALSE(view_.controls[IDC_OPEN_IN_OFFICE].enabled);  // no row left
  EXPECT_TRUE(page_->on_apply(view_));
  // Both blocks were the whole ".sgn", so cutting them leaves nothing and the file itself goes.
  // The data file beside it stays as it was.
  EXPECT_FALSE(fs::exists(file("a.txt.sgn")));
  EXPECT_EQ(bytes("a.txt"), "данные");
}

// A file that is nothing but blocks keeps its name, emptied.
TEST_F(PageTest, ADataFileOfBlocksOnlyIsEmptiedNotDeleted) {
  // With no content, the one block is the entire file and the cut falls at offset 0. Unlike an
  // emptied ".sgn", the name must survive, since it is the user's document.
  make("a.txt", "");
  sign("a.txt", key_set().user);
  open_page("a.txt");
  ASSERT_EQ(view_.row_count(list), 1);
  view_.click(IDC_DELETE_LAST);
  EXPECT_TRUE(page_->on_apply(view_));
  ASSERT_TRUE(fs::exists(file("a.txt")));
  EXPECT_EQ(fs::file_size(file("a.txt")), 0u);
}

TEST_F(PageTest, AFailingCutKeepsTheFileAndTheSheet) {
  make("a.txt", "x");
  sign("a.txt", key_set().user);
  sign("a.txt", key_set().user);
  const std::string before = bytes("a.txt");
  open_page("a.txt");
  view_.click(IDC_DELETE_LAST);
  // Armed after signing and opening, so the first truncation to meet the fault is the one Apply
  // makes.
  platform::file_fault_arm(platform::FileStep::truncate, 1);
  // False tells the sheet that applying failed, so it stays open.
  EXPECT_FALSE(page_->on_apply(view_));
  // The fault is set through free functions and not held by the fixture, so it is disarmed here
  // before it can reach later file work.
  platform::file_fault_disarm();
  EXPECT_EQ(bytes("a.txt"), before);
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].text, L"Не могу удалить подпись из файла\nВозможно нет доступа в файл на запись");
  EXPECT_EQ(view_.boxes[0].caption, L"Ошибка");
  EXPECT_NE(log_text().find("Не могу удалить подпись из файла! Нет доступа в файл на запись!"), std::string::npos);
}

TEST_F(PageTest, CmsSignersDeletedOpenSslVerifiesTheRest) {
  use_cms();
  const fs::path chain = CMS_CHAIN_DIR;
  fs::copy_file(chain / "content.txt", file("content.txt"));
  // The signature lies beside the content under the same name plus ".p7s", which is where the page
  // looks for it.
  fs::copy_file(chain / "two_detached.p7s", file("content.txt.p7s"));
  open_page("content.txt");
  ASSERT_EQ(view_.row_count(list), 2);
  view_.click(IDC_DELETE_LAST);
  EXPECT_TRUE(page_->on_apply(view_));
  std::uint32_t content = 0, signers = 0;
  // Only the content size and the signer count are asked for; the other outputs are null. Two
  // signers less the one deleted leaves 1.
  ASSERT_EQ(libs_.cms.GetCmsDataAndInformation(file("content.txt.p7s").string().c_str(), nullptr, &content, nullptr,
                                               nullptr, &signers, nullptr, nullptr),
            0);
  EXPECT_EQ(signers, 1u);
  testing_support::write_gost_engine_configuration(file("openssl.cnf").string());
  {
    std::ofstream ca(file("ca.pem"), std::ios::binary);
    // Both certificates go into one CA file, so OpenSSL can build the remaining signer's chain up
    // to the root by itself.
    ca << bytes("trusted/root.pem") << bytes("trusted/inter.pem");
  }
  // The signature is detached, so the signed data is given with -content, and -binary keeps
  // OpenSSL from translating its line ends.
  const testing_support::ProgramRun verified = testing_support::run_openssl_with_engine(
      file("openssl.cnf").string(),
      {"cms", "-verify", "-binary", "-inform", "DER", "-in", file("content.txt.p7s").string(), "-content",
       file("content.txt").string(), "-CAfile", file("ca.pem").string(), "-out", file("verified.out").string()});
  EXPECT_NE(verified.output.find("Verification successful"), std::string::npos) << verified.output;

  // The last signer: the ".p7s" goes.
  view_.choose(IDC_BASE_CHOICE, 0);
  ASSERT_EQ(view_.row_count(list), 1);
  view_.click(IDC_DELETE_LAST);
  EXPECT_TRUE(page_->on_apply(view_));
  EXPECT_FALSE(fs::exists(file("content.txt.p7s")));
}

}  // namespace
}  // namespace propsheet_test
