// The signatures page on the fake view over the real libraries: files
// signed by the key set's keys (own blocks) or by OpenSSL (CMS), the page
// run as the sheet would run it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "propsheet_fixture.h"
#include "shell/propsheet/page_controls.h"
#include "shell/propsheet/prop_sheet_page.h"
#include "testing/fake_dialog_view.h"

namespace propsheet_test {

class PageTest : public PropsheetTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A base at `name` holding the public keys of `ids` (from the key set's bases).
  void make_base(const std::string& name, const std::vector<std::string>& ids);
  // Appends a block of `key` to the file, or (`detached`) to its ".sgn"
  // over the whole file; a false one signs another digest.
  void sign(const std::string& name, cr_handle key, bool false_signature = false, bool detached = false);
  // The CMS settings: trusted root and intermediate in trusted/, CRLs in crl/.
  void use_cms();

  // Loads, makes the page for `name` and runs it on the view.
  void open_page(const std::string& name);
  std::vector<std::wstring> rows() { return view_.row_texts(IDC_SIGNATURE_LIST); }
  std::vector<std::wstring> column_titles();
  std::string bytes(const std::string& name) const;

  std::vector<int> dialogs_;  // dialogs the page ran
  std::unique_ptr<propsheet::CPropSheetPage> page_;
  testing_support::FakeDialogView view_;
};

std::wstring w(const std::string& utf8);

}  // namespace propsheet_test
