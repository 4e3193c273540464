/*
 * Prepares key bases, signed files and settings for a test, then runs the signatures page over
 * them on a fake view. The keys come from a shared key set, and the files are signed through the
 * core's real functions, so the page checks genuine signatures. Settings gather in values_, which
 * SetUp fills and a test or use_cms may override. open_page loads them before it builds the page,
 * so files and settings have to be ready by then.
 */
#include "page_fixture.h"

#include <fstream>
#include <iterator>

#include "../../../tools/console/tests/console_keyset.h"
#include "core/cr_api.h"
#include "platform/codepage.h"

namespace propsheet_test {

std::wstring w(const std::string& utf8) { return platform::to_wide(utf8, platform::CodePage::utf8); }

void PageTest::SetUp() {
  PropsheetTest::SetUp();
  // The base leaves out OTHER002 on purpose: tests sign with that key to get a signer who is not
  // registered.
  make_base("three.dat", {"USER0001", "ADMIN003"});
  values_["sys_key"] = file("three.dat").u8string();
  values_["sys_key2"] = copy_of("users.dat");
}

void PageTest::TearDown() {
  // The page was built over libs_, so it is destroyed before the base class takes its own state
  // down.
  page_.reset();
  PropsheetTest::TearDown();
}

void PageTest::make_base(const std::string& name, const std::vector<std::string>& ids) {
  const console_test::KeySet& keys = console_test::key_set();
  cr_handle made = 0;
  // With no file name this gives an empty base, which the loop fills and cr_pkbase_save writes
  // out.
  ASSERT_EQ(cr_pkbase_load(keys.context, nullptr, 0, 1, &made), 0);
  for (const std::string& id : ids) {
    bool found = false;
    for (const char* from : {"users.dat", "admin.dat"}) {
      cr_handle base = 0, key = 0;
      ASSERT_EQ(cr_pkbase_load(keys.context, (keys.folder / from).string().c_str(), 0, 0, &base), 0);
      // A failed search is normal here, as an identifier may be in just one of the two bases. Only
      // when neither has it does the check after the loop fail.
      if (cr_pkbase_find(base, id.c_str(), nullptr, nullptr, &key) == 0) {
        EXPECT_EQ(cr_pkbase_add(made, key, nullptr, 0), 0);
        cr_pkey_close(key);
        found = true;
      }
      cr_pkbase_close(base);
    }
    EXPECT_TRUE(found) << id;
  }
  ASSERT_EQ(cr_pkbase_save(made, file(name).string().c_str()), 0);
  cr_pkbase_close(made);
}

void PageTest::sign(const std::string& name, cr_handle key, bool false_signature, bool detached) {
  const console_test::KeySet& keys = console_test::key_set();
  const std::wstring target = file(detached ? name + ".sgn" : name).wstring();
  // The plain case leaves everything to the core. A false or detached signature is put together by
  // hand below, from digest to signature to block.
  if (!false_signature && !detached) {
    ASSERT_EQ(cr_sign_fileW(keys.context, key, target.c_str()), 0);
    return;
  }
  unsigned char digest[32];
  // The bytes 1 to 32 stand in for the data's digest. The signature over them is sound and the
  // block well formed, so the page finds the signer but judges the signature false.
  for (int i = 0; i < 32; ++i) digest[i] = static_cast<unsigned char>(i + 1);
  if (!false_signature) {
    // A detached signature covers the data file alone, so several signers in one ".sgn" all sign
    // the same digest.
    const std::string data = bytes(name);
    cr_handle hash = 0;
    ASSERT_EQ(cr_hash_open(&hash), 0);
    ASSERT_EQ(cr_hash_calc(hash, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())), 0);
    int size = 32;
    ASSERT_EQ(cr_hash_return(hash, digest, &size), 0);
    cr_hash_close(hash);
  }
  // Created empty for the first signer only; later ones append to the blocks already there.
  if (detached && !fs::exists(target)) make(name + ".sgn", "");
  unsigned char signature[64];
  int length = sizeof signature;
  ASSERT_EQ(cr_sign_hash(keys.context, key, digest, 32, signature, &length), 0);
  char id[40] = {};
  // Goes in as the buffer's capacity and comes back as the identifier's length, which the block is
  // then written with.
  int id_size = sizeof id;
  ASSERT_EQ(cr_elgkey_getid(keys.context, key, id, &id_size), 0);
  ASSERT_EQ(cr_file_put_sign_structW(keys.context, target.c_str(), signature, length, id, id_size), 0);
}

void PageTest::use_cms() {
  const fs::path chain = CMS_CHAIN_DIR;
  // The crl folder stays empty here; a test that wants revocation copies its lists in.
  for (const char* folder : {"trusted", "crl"}) fs::create_directories(file(folder));
  for (const char* name : {"root.pem", "inter.pem"}) fs::copy_file(chain / name, file("trusted") / name);
  values_["use_sertif_check"] = "1";
  values_["sys_key"] = file("trusted\\*.pem").u8string();
  values_["sys_key2"] = file("crl\\*.der").u8string();
  values_["sys_key3"] = file("trusted\\*.pem").u8string();
  values_["stop_list"] = "N 2";
  values_["sertif_crl"] = "N 3";
  values_["sertif_def"] = "N 1";
}

void PageTest::open_page(const std::string& name) {
  load();
  propsheet::PageSetup setup;
  setup.file = file(name).u8string();
  // Stands in for a modal dialog: records its number, runs it on a throwaway view and cancels at
  // once, so the page gets a result without anyone to close the window. A dialog that sets no
  // result returns 0.
  setup.host.run_dialog = [this](int dialog, common::DialogBehaviour& behaviour) {
    dialogs_.push_back(dialog);
    testing_support::FakeDialogView shown;
    shown.run(behaviour);
    shown.click(common::id_cancel);
    return shown.result.value_or(0);
  };
  page_ = std::make_unique<propsheet::CPropSheetPage>(libs_, setup);
  // A fresh view drops the boxes, rows and focus of any page opened earlier in the test.
  view_ = testing_support::FakeDialogView();
  view_.run(*page_);
}

std::vector<std::wstring> PageTest::column_titles() {
  std::vector<std::wstring> out;
  for (const auto& column : view_.controls[IDC_SIGNATURE_LIST].columns)
    out.push_back(column.title + L":" + std::to_wstring(column.width));
  return out;
}

// Binary mode keeps line ends and signature bytes exact. A file that cannot be opened reads as an
// empty string.
std::string PageTest::bytes(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace propsheet_test
