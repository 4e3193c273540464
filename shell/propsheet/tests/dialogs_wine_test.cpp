// Wine's own Properties dialog with the extension registered: a signed
// file gets the "Цифровая подпись" tab, a plain one does not; on the tab the
// administrators' base is checked, through the drive chooser 135 (a
// removable A: holding hash.adm) and the tablet wait 129 (a simulated
// tablet put in while it waits). Pictures in build/test-artifacts/.
#include "properties_wine_fixture.h"
#include "properties_driver.h"

#include <commctrl.h>
#include <shellapi.h>

#include <atomic>

#include "common/shared_dialog_forms.h"
#include "core/binding/core_linked.h"
#include "operations/keys/control_value.h"
#include "testing/carrier_fixture.h"
#include "winui/module.h"
#include "shell/propsheet/page_controls.h"
#include "shell/propsheet/page_start.h"
#include "shell/propsheet/prop_sheet_page.h"
#include "testing/fake_dialog_view.h"
#include "winui/controls.h"
#include "winui/tests/dialog_driver.h"

namespace lumeron_test {
namespace {

// The same file's rows from the page's behaviour on the fake view, in this
// process over the same settings and libraries.
std::vector<std::wstring> native_rows(const fs::path& file) {
  // A failed preparation comes back as a row of its own, so that the caller's comparison fails and
  // shows why.
  propsheet::CheckSettings settings;
  if (!propsheet::PreparePage(nullptr, settings)) return {L"(not prepared)"};
  propsheet::PageSetup setup;
  setup.file = platform::from_wide(file.wstring(), platform::CodePage::utf8);
  propsheet::CPropSheetPage page(propsheet::libraries(), setup);
  testing_support::FakeDialogView view;
  view.run(page);
  return view.row_texts(IDC_SIGNATURE_LIST);
}

class PropertiesDialogs : public Properties {
 protected:
  // Turns on the check of the administrators' base and picks where its control value is read from:
  // 1 brings up the drive chooser, 0 the tablet wait. The values take effect through apply(), so
  // call this before showing the dialog.
  void check_admin_with(int carrier) {
    values_["check_signdat"] = "1";
    values_["check_admin"] = "1";
    values_["check_admin_use_tm"] = std::to_string(carrier);
    apply();
  }
  // Computes the control value of the base named by "publman", the one the check should find on
  // the carrier. The tests store its first 32 bytes. A failed computation is reported but still
  // returns the buffer.
  std::vector<unsigned char> admin_value() {
    unsigned char value[operations::control_value_size] = {};
    EXPECT_EQ(operations::computed_control_value(binding::linked_core(), values_["publman"], value), 0);
    return std::vector<unsigned char>(value, value + operations::control_value_size);
  }
};

TEST_F(PropertiesDialogs, TheSignedFileHasTheTabAndItsCheckAsksForTheDrive) {
  std::vector<std::wstring> plain_tabs;
  EXPECT_TRUE(show_properties(folder_ / "plain.txt", [&] {
    HWND sheet = winui_test::wait_for_dialog();
    if (!sheet) return false;
    // The dialog can be found before its tabs exist, so the names are read only after some have
    // appeared.
    winui_test::wait_until([&] { return !tab_names(sheet).empty(); });
    plain_tabs = tab_names(sheet);
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return true;
  }));
  EXPECT_EQ(index_of(plain_tabs, page_caption), -1);
  // Without this, an empty list of tabs would pass the check above, as index_of gives -1 for it
  // too.
  EXPECT_FALSE(plain_tabs.empty());

  // The control value in A:\hash.adm, chosen in the drive dialog.
  const std::vector<unsigned char> value = admin_value();
  // The temporary stream closes at the end of the statement, so the file is complete on A: before
  // the dialog looks for it.
  std::ofstream(L"A:\\hash.adm", std::ios::binary).write(reinterpret_cast<const char*>(value.data()), 32);
  check_admin_with(1);
  std::vector<std::wstring> signed_tabs;
  std::vector<std::wstring> drives;
  std::vector<std::wstring> rows;
  bool pictured = false;
  EXPECT_TRUE(show_properties(folder_ / "signed.txt", [&] {
    HWND sheet = winui_test::wait_for_dialog();
    if (!sheet) return false;
    winui_test::wait_until([&] { return index_of(tab_names(sheet), page_caption) >= 0; });
    signed_tabs = tab_names(sheet);
    const int tab = index_of(signed_tabs, page_caption);
    if (tab < 0) return false;
    // Posted, not sent: selecting the tab brings up the chooser, and a sent message could be held
    // until the chooser closes, which is this driver's own job.
    PostMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(tab), 0);
    HWND chooser = winui_test::wait_for_dialog(L"Проверка БОК администраторов");
    if (!chooser) return false;
    drives = winui_test::list_items(chooser, common::propsheet_file_sys.combo);
    pictured = winui_test::screenshot(chooser, "propsheet-file-sys-135");
    winui_test::post_click(chooser, IDOK);
    // The signature list is read only once the chooser has gone, as the check waits for its
    // answer.
    winui_test::wait_until([&] { return !IsWindow(chooser); });
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    winui_test::wait_until([&] { return !list_rows(page).empty(); });
    rows = list_rows(page);
    // The screenshot stands first in the condition, so that it is taken even when the earlier
    // picture failed.
    pictured = winui_test::screenshot(sheet, "propsheet-signature-tab") && pictured;
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return true;
  }));
  // Removed before the assertions, because the ASSERT below leaves the test at once and the file
  // would stay on A: for later tests.
  DeleteFileW(L"A:\\hash.adm");
  EXPECT_GE(index_of(signed_tabs, page_caption), 0);
  // Has to be an ASSERT: the next line reads the first item.
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives[0], L"A:\\hash.adm");
  // A row is its columns joined with "|": here the signer's identifier and the verdict.
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"USER0001|истинная"}));
  EXPECT_TRUE(pictured);
}

TEST_F(PropertiesDialogs, TheTabletWaitEndsWhenTheTabletComes) {
  // A simulated reader, empty until the wait has shown itself.
  const fs::path sim = folder_ / "sim";
  // The simulation is a directory tree: tm1 is the reader, t12 a tablet with its rom file, and the
  // text in tm1/carrier names the tablet now in the reader. A bare newline there means an empty
  // reader.
  fs::create_directories(sim / "tm1");
  fs::create_directories(sim / "t12");
  std::ofstream(sim / "t12" / "rom") << carrier_test::hex(carrier_test::rom_of(12, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}))
                                     << "\n";
  std::ofstream(sim / "tm1" / "carrier") << "t12\n";
  // Set before cr_init, so that the write below goes to the simulated tablet.
  environment_.set("ZARN_CARRIER_SIM", sim.wstring());
  {
    int flags = 0;
    cr_handle context = 0;
    ASSERT_EQ(cr_init(1, "", "", "", nullptr, nullptr, &flags, &context), 0);
    std::vector<unsigned char> value = admin_value();
    // The tablet must be in the reader at this point. The call takes no context, and so has to
    // stay between cr_init and cr_uninit.
    EXPECT_EQ(cr_write_tm(value.data(), 32), 0);
    cr_uninit(context);
  }
  // Takes the tablet out again; left in, it could be read at once and the wait would never show.
  std::ofstream(sim / "tm1" / "carrier") << "\n";
  check_admin_with(0);
  std::wstring prompt;
  std::vector<std::wstring> rows;
  bool pictured = false;
  EXPECT_TRUE(show_properties(folder_ / "signed.txt", [&] {
    HWND sheet = winui_test::wait_for_dialog();
    if (!sheet) return false;
    winui_test::wait_until([&] { return index_of(tab_names(sheet), page_caption) >= 0; });
    PostMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index_of(tab_names(sheet), page_caption)), 0);
    HWND wait = winui_test::wait_for_dialog(L"Таблетка", 20000, sheet);
    if (!wait) return false;
    prompt = winui_test::control_text(wait, common::propsheet_attach_tm.prompt_control);
    pictured = winui_test::screenshot(wait, "propsheet-attach-tm-129");
    // The tablet is put in only after the prompt and the picture are taken, because the wait
    // closes by itself once it is seen.
    std::ofstream(sim / "tm1" / "carrier") << "t12\n";
    // No button is pressed here: the window must go away through the tablet alone, or the driver
    // reports failure.
    if (!winui_test::wait_until([&] { return !IsWindow(wait); })) return false;
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    winui_test::wait_until([&] { return !list_rows(page).empty(); });
    rows = list_rows(page);
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return true;
  }));
  EXPECT_EQ(prompt, L"Приложите таблетку для чтения контрольного значения");
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"USER0001|истинная"}));
  EXPECT_TRUE(pictured);
}

// Own blocks on the tab: the rows the behaviour gives natively; two deleted
// and applied from the sheet leave the oldest block alone in the file.
TEST_F(PropertiesDialogs, OwnRowsThenDeleteAndApplyFromTheSheet) {
  const console_test::KeySet& keys = console_test::key_set();
  const fs::path file = folder_ / "signed.txt";
  std::ifstream in(file, std::ios::binary);
  // The file with its first block only, kept byte for byte for the comparison at the end.
  const std::string oldest(std::istreambuf_iterator<char>(in), {});
  // Closed so that the signing calls can write to the file, and so that the same stream can be
  // opened again later.
  in.close();
  ASSERT_EQ(cr_sign_fileW(keys.context, keys.other, file.wstring().c_str()), 0);
  ASSERT_EQ(cr_sign_fileW(keys.context, keys.user, file.wstring().c_str()), 0);
  // Taken before the sheet opens, since the deletions below change the file.
  const std::vector<std::wstring> expected = native_rows(file);
  EXPECT_EQ(expected, (std::vector<std::wstring>{L"USER0001|истинная", L"OTHER002|идентификатор не зарегистрирован!",
                                                 L"USER0001|истинная"}));
  std::vector<std::wstring> rows, after_delete;
  bool pictured = false;
  EXPECT_TRUE(show_properties(file, [&] {
    HWND sheet = winui_test::wait_for_dialog();
    if (!sheet) return false;
    HWND page = open_signature_tab(sheet);
    if (!page) return false;
    winui_test::wait_until([&] { return list_rows(page).size() == 3; });
    rows = list_rows(page);
    pictured = winui_test::screenshot(sheet, "propsheet-own-rows");
    // Both clicks are queued without waiting in between: three rows become one, the USER0001 block
    // added last going first and the OTHER002 block after it.
    winui_test::post_click(page, IDC_DELETE_LAST);
    winui_test::post_click(page, IDC_DELETE_LAST);
    winui_test::wait_until([&] { return list_rows(page).size() == 1; });
    after_delete = list_rows(page);
    // OK, where the other tests cancel: this is what applies the deletions to the file.
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    return winui_test::wait_until([&] { return !IsWindow(sheet); });
  }));
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(after_delete, (std::vector<std::wstring>{L"USER0001|истинная"}));
  in.open(file, std::ios::binary);
  // Equal bytes show that the two later blocks left nothing behind and that the oldest one was not
  // rewritten.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), oldest);
  EXPECT_TRUE(pictured);
}

// CMS signers on the tab (the CMS library and a chain per row), the chain
// dialog from the second row; then the error view of a missing base.
TEST_F(PropertiesDialogs, CmsRowsTheirChainAndTheErrorView) {
  const fs::path chain = CMS_CHAIN_DIR;
  fs::create_directories(folder_ / "trusted");
  for (const char* name : {"root.pem", "inter.pem"}) fs::copy_file(chain / name, folder_ / "trusted" / name);
  fs::copy_file(chain / "content.txt", folder_ / "content.txt");
  // A detached signature: it lies beside the content under the same name with .p7s added.
  fs::copy_file(chain / "two_detached.p7s", folder_ / "content.txt.p7s");
  values_["use_sertif_check"] = "1";
  // The base is given as a file mask, so both the root and the intermediate certificate are picked
  // up.
  values_["sys_key"] = utf8(folder_ / "trusted") + "\\*.pem";
  apply();
  const std::vector<std::wstring> expected = native_rows(folder_ / "content.txt");
  // Has to be an ASSERT: the next line reads the first row.
  ASSERT_EQ(expected.size(), 2u);
  // Checks that the verdict is the second column: in "A|истинная|B" both searches give 1, while
  // another verdict there makes them differ.
  EXPECT_EQ(expected[0].find(L"|истинная|"), expected[0].find(L'|')) << log();
  std::vector<std::wstring> rows, chain_entries;
  std::wstring info;
  bool pictured = false;
  EXPECT_TRUE(show_properties(folder_ / "content.txt", [&] {
    HWND sheet = winui_test::wait_for_dialog();
    if (!sheet) return false;
    HWND page = open_signature_tab(sheet);
    if (!page) return false;
    winui_test::wait_until([&] { return list_rows(page).size() == 2; });
    rows = list_rows(page);
    // Rows count from zero, so this is the second signer; its chain text appears only after the
    // selection, hence the wait.
    winui::ListView(page, IDC_SIGNATURE_LIST).select(1);
    winui_test::wait_until([&] { return !winui_test::control_text(page, IDC_CHAIN_INFO).empty(); });
    info = winui_test::control_text(page, IDC_CHAIN_INFO);
    pictured = winui_test::screenshot(sheet, "propsheet-cms-rows");
    winui_test::post_click(page, IDC_SHOW_CHAIN);
    HWND chain_dialog = winui_test::wait_for_dialog(nullptr, 20000, sheet);
    if (!chain_dialog) return false;
    chain_entries = winui_test::list_items(chain_dialog, common::propsheet_chain_certif.list);
    pictured = winui_test::screenshot(chain_dialog, "propsheet-chain-certif") && pictured;
    winui_test::post_click(chain_dialog, IDCANCEL);
    // The chain dialog has to be gone before the sheet beneath it is told to cancel.
    winui_test::wait_until([&] { return !IsWindow(chain_dialog); });
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return true;
  }));
  EXPECT_EQ(rows, expected);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(info.rfind(L"Сертификаты: ", 0), 0u) << info;
  EXPECT_FALSE(chain_entries.empty());
  EXPECT_TRUE(pictured);

  // No base slot names anything: the error view.
  for (const char* slot : {"sys_key", "sys_key2", "sys_key3", "sys_key4", "sys_key5"}) values_[slot] = "";
  // All five slots are emptied, not just the one set above, since any base left over would keep
  // the error view away.
  apply();
  // Cleared so that results of the first showing cannot stand in for the second if the driver
  // stops early.
  rows.clear();
  pictured = false;
  EXPECT_TRUE(show_properties(folder_ / "content.txt", [&] {
    HWND sheet = winui_test::wait_for_dialog();
    if (!sheet) return false;
    HWND page = open_signature_tab(sheet);
    if (!page) return false;
    winui_test::wait_until([&] { return !list_rows(page).empty(); });
    rows = list_rows(page);
    pictured = winui_test::screenshot(sheet, "propsheet-error-view");
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return true;
  }));
  // The error view uses the same list: its message is the single row.
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"Не задана директория для сертификатов!"}));
  EXPECT_TRUE(pictured);
}

// CheckSignFile run in this process: its own sheet with the same page.
TEST_F(PropertiesDialogs, CheckSignFileShowsThePage) {
  HMODULE module = LoadLibraryW(dll_path().c_str());
  ASSERT_NE(module, nullptr);
  using Entry = int(CALLBACK*)(HWND, HINSTANCE, LPSTR, int);
  const auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, "CheckSignFile")));
  ASSERT_NE(entry, nullptr);
  std::vector<std::wstring> rows;
  // Started before the entry is called, as the call is busy with its sheet until the driver
  // cancels it.
  winui_test::DialogDriver playing([&] {
    HWND sheet = winui_test::wait_for_dialog(L"Проверка ЭП");
    if (!sheet) return false;
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    winui_test::wait_until([&] { return !list_rows(page).empty(); });
    rows = list_rows(page);
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return true;
  });
  // The entry takes its command line as a writable ANSI string, so it gets a local copy in that
  // code page, without quotes.
  std::string line = platform::wide_to_ansi((folder_ / "signed.txt").wstring());
  EXPECT_EQ(entry(nullptr, nullptr, &line[0], SW_SHOW), 0);
  // Waits for the driver to end, after which rows can be read and the module unloaded.
  EXPECT_TRUE(playing.finish());
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"USER0001|истинная"}));
  FreeLibrary(module);
}

}  // namespace
}  // namespace lumeron_test
