// The settings program's windows under Wine: the main dialog with its
// sheet, each page saved and given its defaults by posted messages, what
// it shows read back, a picture of each page in build/test-artifacts/;
// the five tabs of an older core; "hash.adm" written onto the removable
// A: through the drive chooser; the general page's stop-list check
// (dialog 143, its chain dialog) and the libraries' versions (140).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "apps/settings/resources/tollend.rh"
#include "apps/settings/tests/base_files.h"
#include "apps/settings/tests/settings_values.h"
#include "apps/settings/tollend_core.h"
#include "apps/settings/windows/tollend_windows.h"
#include "common/registry_params.h"
#include "common/resources/shared_dialogs.rh"
#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/settings_registry.h"
#include "winui/tests/dialog_driver.h"

namespace {

using testing_support::number_value;
using testing_support::text_value;
using winui_test::control_text;

// The driver finds the main window by this exact text.
const wchar_t main_caption[] = L"Quillmark 5.7.5 параметры";

std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

// Reads the cells by messages from the driver's thread. The list is in the same process, so it can
// write straight into this buffer; a text of more than 127 characters is cut.
std::vector<std::wstring> list_column(HWND list, int column) {
  std::vector<std::wstring> cells;
  const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    wchar_t text[128] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 128;
    // This message takes the row from its parameter and ignores iItem; only the column is read
    // from the structure.
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    cells.push_back(text);
  }
  return cells;
}

// The colour each row is drawn in (its data).
std::vector<LPARAM> row_colours(HWND list) {
  std::vector<LPARAM> colours;
  const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    // Unlike the text message, this one takes the row from the structure, so iItem has to be set.
    item.iItem = row;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    colours.push_back(item.lParam);
  }
  return colours;
}

void select_row(HWND list, int row) {
  LVITEMW item{};
  // The mask says which state bits may change. Both are set, so the row is selected and also has
  // the focus, as after a user's click.
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

// A click on a column's header, as the list tells its dialog.
void click_header(HWND dialog, int column) {
  NMLISTVIEW notice{};
  notice.hdr.hwndFrom = GetDlgItem(dialog, VIEW_KEYS_LIST);
  notice.hdr.idFrom = VIEW_KEYS_LIST;
  notice.hdr.code = LVN_COLUMNCLICK;
  notice.iItem = -1;
  notice.iSubItem = column;
  // Sent, not posted: the dialog has sorted its rows by the time this returns, so the caller can
  // read them at once.
  SendMessageW(dialog, WM_NOTIFY, VIEW_KEYS_LIST, reinterpret_cast<LPARAM>(&notice));
}

// The sheet is a child dialog without a caption to look for, so each child dialog is asked for its
// tab control; a window that is no property sheet answers with null. Null comes back while the
// sheet does not exist yet.
HWND sheet_of(HWND window) {
  for (HWND child = FindWindowExW(window, nullptr, WC_DIALOG, nullptr); child != nullptr;
       child = FindWindowExW(window, child, WC_DIALOG, nullptr))
    if (PropSheet_GetTabControl(child) != nullptr) return child;
  return nullptr;
}

// Gives -1 while there is no sheet, so that a waiting loop can go on asking while the window is
// being built.
int tab_count(HWND window) {
  HWND sheet = sheet_of(window);
  return sheet == nullptr ? -1 : static_cast<int>(SendMessageW(PropSheet_GetTabControl(sheet), TCM_GETITEMCOUNT, 0, 0));
}

// Expects the sheet to exist; callers wait for the tab count first.
std::wstring tab_text(HWND window, int index) {
  wchar_t text[64] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(PropSheet_GetTabControl(sheet_of(window)), TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item));
  return text;
}

// Runs the real main dialog on the test's thread while a driver on another one works its windows.
// The settings are written before the window opens, and the driver's findings are compared only
// after finish(), when both sides are done.
class TollendWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::set_message_box_hook([this](const platform::MessageBoxCall& call) {
      // Boxes appear on the window's thread while the driver looks for them on its own, so both
      // sides take the lock.
      std::lock_guard<std::mutex> lock(mutex_);
      // Caption and text are joined, so a search finds either of them. Each box is answered OK at
      // once and never stops the dialog.
      boxes_.push_back(call.caption + ": " + call.text);
      return platform::answer_ok;
    });
    const std::string program = utf8(platform::program_directory());
    auto values = settings_test::complete_settings(program);
    values["intSignSKeyDevice"] = number_value(1);  // a key file would have to be on a removable disk
    // The first five slots get a value each; the first one's name has no number. Tests that need
    // real files overwrite some of them later.
    for (int k = 1; k <= 5; ++k)
      values[k == 1 ? "fileSignPKBase" : "fileSignPKBase" + std::to_string(k)] =
          text_value("c:\\quillmark\\base" + std::to_string(k) + ".dat");
    for (const auto& [name, value] : values) registry_.user(name, value);
    settings::install_error_texts();
    // Shared dialogs now open as real windows, where the other tests use fake views.
    settings_windows::install_window_operations(state_);
  }
  void TearDown() override { platform::set_message_box_hook(previous_); }
  // Returns a copy, so the caller can go through it without holding the lock.
  std::vector<std::string> boxes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return boxes_;
  }
  // Waits until some box holds the text. Boxes are never cleared, so one shown earlier in the same
  // test counts as well: each step must look for a text of its own.
  bool box_seen(const std::string& text) {
    return winui_test::wait_until([&] {
      for (const std::string& box : boxes())
        if (box.find(text) != std::string::npos) return true;
      return false;
    });
  }
  // Tries the value as text, then as a number, which is given in decimal: a stored 7 reads as "7".
  // Nothing comes back when both reads fail.
  std::optional<std::string> stored(const char* old_name) {
    common::ReeKey machine = nullptr, user = nullptr;
    common::ReeOpenRead(&machine, &user);
    std::string text;
    int number = 0;
    std::optional<std::string> value;
    if (common::ReeReadParam(nullptr, user, old_name, &text, nullptr) == 0) value = text;
    else if (common::ReeReadParam(nullptr, user, old_name, nullptr, &number) == 0) value = std::to_string(number);
    common::ReeClose(&machine, &user);
    return value;
  }

  testing_support::TestFolder folder_{"tollend-wine"};
  // Built from folder_'s path, so it must stay declared after folder_.
  testing_support::SettingsRegistry registry_{folder_.path()};
  settings::TollendState state_;
  std::mutex mutex_;
  std::vector<std::string> boxes_;
  platform::MessageBoxHook previous_;
};

// What one page should show. A null confirmation would leave the page out of the Save and defaults
// steps, with only its tab and picture taken.
struct PageRun {
  const wchar_t* caption;
  const char* confirmation;  // after Save
  int field;                 // a field whose defaults show
  std::wstring default_text;
};

TEST_F(TollendWindows, SixTabsEachSavedGivenItsDefaultsAndPictured) {
  const PageRun pages[] = {
      {L"Общие параметры", "Общие параметры были сохранены в реестре", GENERAL_LOG_FILE,
       L"C:\\Quillmark\\logfile.txt"},
      {L"Создание ЭП", "Параметры создания ЭП были сохранены в реестре", SIGNING_KEY_FILE, L"a:\\sign.key"},
      {L"Проверка ЭП", "Параметры проверки ЭП были сохранены в реестре", CHECKING_OPERATOR,
       L"Фамилия, инициалы оператора подписи"},
      {L"Ключевая информация", "Параметры базы ключей были сохранены в реестре", KEYINFO_EDIT_1,
       L"C:\\Quillmark\\sign.dat"},
      {L"Шифрование", "Параметры симметричного шифрования были сохранены в реестре", CRYPT_DIR,
       L"C:\\Quillmark\\CryDir"},
      {L"Генерация ключей", "Параметры генерации ключей были сохранены в реестре", KEYGEN_KEY_CARD,
       L"C:\\Quillmark\\shablon.rtf"},
  };
  // Filled by the driver and compared on the test's thread after finish().
  std::vector<std::wstring> tabs, library_folder, defaults_shown;
  std::vector<bool> pictured;
  bool defaults_hidden = false;
  // The driver must exist before the main dialog runs, since that call returns only when the
  // window is closed.
  winui_test::DialogDriver driver([&] {
    HWND window = winui_test::wait_for_dialog(main_caption);
    if (!window || !winui_test::wait_until([&] { return tab_count(window) == 6; })) return false;
    // Taken before any tab is chosen, as the state in which the window opens.
    defaults_hidden = !IsWindowVisible(GetDlgItem(window, MAIN_DEFAULTS));
    HWND sheet = sheet_of(window);
    for (int i = 0; i < 6; ++i) {
      tabs.push_back(tab_text(window, i));
      // Sent, so the page has changed before its handle is asked for on the next line.
      SendMessageW(sheet, PSM_SETCURSEL, i, 0);
      HWND page = PropSheet_GetCurrentPageHwnd(sheet);
      if (i == 0) library_folder.push_back(control_text(page, GENERAL_LIBRARY_FOLDER));
      pictured.push_back(winui_test::screenshot(window, "tollend-page-" + std::to_string(i + 1)));
      if (pages[i].confirmation == nullptr) continue;
      // Save comes before the defaults. In the other order the registry would take the defaults,
      // and the values read back at the end would be wrong.
      winui_test::post_click(window, IDOK);
      if (!box_seen(pages[i].confirmation)) return false;
      winui_test::post_click(window, MAIN_DEFAULTS);
      const int field = pages[i].field;
      // Running out of time is not handled here: whatever the field shows then is recorded, and
      // the comparison after the run fails.
      winui_test::wait_until([&] { return control_text(page, field) == pages[i].default_text; });
      defaults_shown.push_back(control_text(page, field));
    }
    // Closes by Cancel, so the defaults now on the pages are not written.
    winui_test::post_click(window, IDCANCEL);
    return true;
  });
  // Blocks until the driver closes the window.
  settings_windows::run_main_dialog(state_);
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(tabs, (std::vector<std::wstring>{L"Общие параметры", L"Создание ЭП", L"Проверка ЭП",
                                             L"Ключевая информация", L"Шифрование", L"Генерация ключей"}));
  EXPECT_TRUE(defaults_hidden);
  ASSERT_EQ(library_folder.size(), 1u);
  EXPECT_EQ(library_folder[0], platform::program_directory());
  // Looks for each default anywhere in the list, so a page that failed is named by its caption
  // whatever the order.
  for (const PageRun& page : pages)
    if (page.confirmation != nullptr)
      EXPECT_NE(std::find(defaults_shown.begin(), defaults_shown.end(), page.default_text), defaults_shown.end())
          << utf8(page.caption);
  EXPECT_EQ(pictured, std::vector<bool>(6, true));
  // What each Save wrote, read back (the defaults were not saved).
  EXPECT_EQ(stored("gk_db3").value_or(""), "a:\\gk.db3");
  EXPECT_EQ(stored("extsgn").value_or(""), "0");
  EXPECT_EQ(stored("extsgn_check").value_or(""), "0");
  EXPECT_EQ(stored("cr_number").value_or(""), "7");
  EXPECT_EQ(stored("shablon").value_or(""), "c:\\quillmark\\shablon.rtf");
  // Still log.txt of the prepared settings, not logfile.txt of the defaults: Save wrote the first,
  // and the defaults stayed on the page.
  EXPECT_EQ(stored("log_file").value_or(""), "c:\\quillmark\\log.txt");
}

TEST_F(TollendWindows, FiveTabsWithACoreThatCannotEncrypt) {
  const std::filesystem::path core = folder_ / "older";
  // The variant takes the usual core's file name, in a folder of its own, so that only the
  // setting's folder decides which core is loaded.
  std::filesystem::create_directories(core);
  std::filesystem::copy_file(std::filesystem::path(VARIANTS_DIR) / "three_arg_init" / VARIANT_FILE,
                             core / "zarn_viz64.dll");
  // Replaces the path written by SetUp; it has to be done before the main dialog starts.
  registry_.user("pathSetupDll", text_value(utf8((core / "zarn_adm.dll").wstring())));
  std::vector<std::wstring> tabs;
  bool group_hidden = false, pictured = false;
  winui_test::DialogDriver driver([&] {
    HWND window = winui_test::wait_for_dialog(main_caption);
    if (!window || !winui_test::wait_until([&] { return tab_count(window) == 5; })) return false;
    for (int i = 0; i < 5; ++i) tabs.push_back(tab_text(window, i));
    // No tab has been chosen, so this is the first page, the one with the group to look at.
    HWND page = PropSheet_GetCurrentPageHwnd(sheet_of(window));
    group_hidden = !IsWindowVisible(GetDlgItem(page, GENERAL_GKUZ_FOLDER));
    pictured = winui_test::screenshot(window, "tollend-five-tabs");
    winui_test::post_click(window, IDCANCEL);
    return true;
  });
  settings_windows::run_main_dialog(state_);
  EXPECT_TRUE(driver.finish());
  // The encryption tab is the one left out; the rest keep their order.
  EXPECT_EQ(tabs, (std::vector<std::wstring>{L"Общие параметры", L"Создание ЭП", L"Проверка ЭП",
                                             L"Ключевая информация", L"Генерация ключей"}));
  EXPECT_TRUE(group_hidden);
  EXPECT_TRUE(pictured);
}

TEST_F(TollendWindows, HashAdmOntoTheRemovableDriveThroughTheChooser) {
  // The test writes to a real drive letter, so it runs only where A: is set up as removable.
  if (GetDriveTypeW(L"A:\\") != DRIVE_REMOVABLE) GTEST_SKIP() << "the prefix has no removable A:";
  // A file left by an earlier run would make the check below pass without anything being written.
  // It may well be absent, so the result is not looked at.
  DeleteFileW(L"A:\\hash.adm");
  const std::filesystem::path base = folder_ / "base.key";
  // The stream is a temporary and closes at the end of the statement, so the 32 bytes are on disk
  // before the page reads them.
  std::ofstream(base, std::ios::binary) << "This is message, length=32 bytes";
  std::wstring chooser_item;
  bool pictured = false;
  winui_test::DialogDriver driver([&] {
    HWND window = winui_test::wait_for_dialog(main_caption);
    if (!window || !winui_test::wait_until([&] { return tab_count(window) == 6; })) return false;
    HWND sheet = sheet_of(window);
    // Tabs count from 0, so 5 is the sixth, key generation.
    SendMessageW(sheet, PSM_SETCURSEL, 5, 0);
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    // Sent, so the path is in the field before the button is pressed.
    SendDlgItemMessageW(page, KEYGEN_VALUE_FILE, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(base.wstring().c_str()));
    // Posted, because the button opens a modal chooser: a sent click would not return until the
    // chooser closed, and the driver is the one who has to close it.
    winui_test::post_click(page, KEYGEN_COMPUTE);
    HWND chooser = winui_test::wait_for_dialog(L"Контрольное значение", 20000, window);
    if (!chooser) return false;
    // The chooser's window can be found before its list is filled, so the items are waited for.
    winui_test::wait_until([&] { return !winui_test::list_items(chooser, SETTINGS_FILE_SYS_COMBO).empty(); });
    const auto items = winui_test::list_items(chooser, SETTINGS_FILE_SYS_COMBO);
    if (!items.empty()) chooser_item = items.front();
    pictured = winui_test::screenshot(chooser, "tollend-hash-adm-chooser");
    winui_test::post_click(chooser, IDOK);
    if (!box_seen("КЗ записано на файловую систему!")) return false;
    winui_test::post_click(window, IDCANCEL);
    return true;
  });
  settings_windows::run_main_dialog(state_);
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(chooser_item, L"A:\\hash.adm");
  EXPECT_TRUE(pictured);
  std::ifstream written(L"A:\\hash.adm", std::ios::binary);
  // The extra brackets round the first argument keep the line from being read as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  // Stops here on another size, as the next lines index up to byte 31.
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x2C);
  EXPECT_EQ(static_cast<unsigned char>(bytes[30]), 0x43);
  EXPECT_EQ(static_cast<unsigned char>(bytes[31]), 0x96);
  // Not reached when the size check above stops the test; the deletion at the start covers that
  // case.
  DeleteFileW(L"A:\\hash.adm");
}

TEST_F(TollendWindows, BaseViewersOfKeysAndCertificates) {
  std::vector<std::string> ids;
  // Ids are written from 10 down to 1, KEY00010 first and KEY0001 last, so a viewer that sorted
  // them on its own would not give the rows expected below.
  for (int i = 10; i >= 1; --i) ids.push_back("KEY000" + std::to_string(i));
  const std::filesystem::path keys = folder_ / "keys.dat", certs = folder_ / "certs.dat";
  settings_test::make_base(keys, ids);
  // Three windows, one round the present, one over since 2021 and one not begun until 2097, cover
  // the three states a certificate can be in by date.
  settings_test::Owner current, expired, future;
  current.start = "01.01.2020";
  current.end = "31.12.2098";
  expired.start = "01.01.2020";
  expired.end = "01.01.2021";
  future.start = "01.01.2097";
  future.end = "01.01.2098";
  // The ids are out of alphabetical order, so sorting by the first column visibly moves rows:
  // Alpha002 goes from second to first.
  settings_test::make_base(certs, {"bravo001", "Alpha002", "charlie3"},
                           {settings_test::extra_part(current), settings_test::extra_part(expired),
                            settings_test::extra_part(future)});
  // Slots 2 and 3 belong to the view buttons 2 and 3 pressed below.
  registry_.user("fileSignPKBase2", text_value(utf8(keys.wstring())));
  registry_.user("fileSignPKBase3", text_value(utf8(certs.wstring())));

  std::vector<std::wstring> key_rows, cert_rows, sorted, dates;
  std::vector<LPARAM> colours;
  std::wstring header, body;
  std::vector<bool> pictured;
  winui_test::DialogDriver driver([&] {
    HWND window = winui_test::wait_for_dialog(main_caption);
    if (!window || !winui_test::wait_until([&] { return tab_count(window) == 6; })) return false;
    HWND sheet = sheet_of(window);
    // Index 3 is the fourth tab, key information.
    SendMessageW(sheet, PSM_SETCURSEL, 3, 0);
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    pictured.push_back(winui_test::screenshot(window, "tollend-key-information"));

    winui_test::post_click(page, KEYINFO_VIEW_2);
    HWND viewer = winui_test::wait_for_dialog(L"Просмотр базы открытых ключей", 20000, window);
    if (!viewer || !box_seen("Прочитано 10 открытых ключей")) return false;
    HWND list = GetDlgItem(viewer, VIEW_KEYS_LIST);
    key_rows = list_column(list, 0);
    pictured.push_back(winui_test::screenshot(viewer, "tollend-view-keys"));
    // Row 9 is the tenth and last, which holds KEY0001.
    select_row(list, 9);
    winui_test::post_click(viewer, IDOK);
    // The line break belongs to the search: KEY0001 is also the beginning of KEY00010, and without
    // it the box of the wrong row would match.
    if (!box_seen("Идентификатор абонента: KEY0001\n")) return false;
    winui_test::post_click(viewer, IDCANCEL);
    // Waits for the first viewer to go before the second is opened from the same page.
    if (!winui_test::wait_until([&] { return !IsWindow(viewer); })) return false;

    winui_test::post_click(page, KEYINFO_VIEW_3);
    viewer = winui_test::wait_for_dialog(L"Просмотр сертификатов", 20000, window);
    if (!viewer) return false;
    // The second viewer is a new window, so its list has to be fetched again.
    list = GetDlgItem(viewer, VIEW_KEYS_LIST);
    cert_rows = list_column(list, 0);
    // Colours and ids are both read before any sorting, so that they stand in the order of the
    // file.
    colours = row_colours(list);
    pictured.push_back(winui_test::screenshot(viewer, "tollend-view-certificates"));
    click_header(viewer, 0);
    sorted = list_column(list, 0);
    // Sorts by the third column, the end dates, and so brings the certificate that ended in 2021
    // to the top.
    click_header(viewer, 2);
    dates = list_column(list, 2);
    // After that sort row 0 is Alpha002, the expired one, which is why the texts below speak of
    // its id and of an ended term.
    select_row(list, 0);
    winui_test::post_click(viewer, IDOK);
    HWND certificate = winui_test::wait_for_dialog(L"Просмотр сертификата ТРЕВС", 20000, viewer);
    if (!certificate) return false;
    header = control_text(certificate, CERT_VIEW_HEADER);
    body = control_text(certificate, CERT_VIEW_BODY);
    pictured.push_back(winui_test::screenshot(certificate, "tollend-certificate"));
    // Windows are closed from the inside out, each awaited before its parent gets the next click.
    winui_test::post_click(certificate, IDCANCEL);
    if (!winui_test::wait_until([&] { return !IsWindow(certificate); })) return false;
    winui_test::post_click(viewer, IDCANCEL);
    if (!winui_test::wait_until([&] { return !IsWindow(viewer); })) return false;
    winui_test::post_click(window, IDCANCEL);
    return true;
  });
  settings_windows::run_main_dialog(state_);
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(pictured, std::vector<bool>(4, true));
  ASSERT_EQ(key_rows.size(), 10u);
  EXPECT_EQ(key_rows.front(), L"KEY00010");
  EXPECT_EQ(key_rows.back(), L"KEY0001");
  EXPECT_EQ(cert_rows, (std::vector<std::wstring>{L"bravo001", L"Alpha002", L"charlie3"}));
  EXPECT_EQ(colours, (std::vector<LPARAM>{1, 2, 2}));  // black, red before and after
  // One click on the header gives ascending order.
  EXPECT_EQ(sorted, (std::vector<std::wstring>{L"Alpha002", L"bravo001", L"charlie3"}));
  EXPECT_EQ(dates, (std::vector<std::wstring>{L"01.01.2021", L"01.01.2098", L"31.12.2098"}));
  EXPECT_EQ(header, L"Внимание! Сертификат недействителен. Срок действия закончен!");
  // The line breaks are part of the search, so the id must stand on a line of its own with the
  // owner's name after an empty line.
  EXPECT_NE(body.find(L"\r\nИдентификатор абонента: Alpha002\r\n\r\nФ.И.О.: Иванов Иван Иванович"), std::wstring::npos)
      << utf8(body);
  const std::wstring integrity = L"\r\n\r\nНе включен режим проверки целостности сертификатов";
  // Without this check a shorter body would make the subtraction below wrap round, as sizes are
  // unsigned.
  ASSERT_GT(body.size(), integrity.size());
  // Compares the tail, so the note on integrity must be the last thing in the text.
  EXPECT_EQ(body.substr(body.size() - integrity.size()), integrity);
}

TEST_F(TollendWindows, StopListCheckItsChainAndTheLibrariesVersions) {
  const std::filesystem::path certificates = folder_ / "certificates";
  std::filesystem::create_directories(certificates);
  // An old copy is removed first, so that the copying does not meet an existing file.
  std::filesystem::remove(certificates / "root.der");
  std::filesystem::copy_file(std::filesystem::path(WALK_DIR) / "root.der", certificates / "root.der");
  const std::string crl = std::string(WALK_DIR) + "/crl_root.der";
  // As for the stop-list paths in general, slots 1 to 5 must all be present, or both paths come
  // out empty. Slots 3 and 4 are overwritten next with the CRL and the certificates' mask.
  for (int k = 1; k <= 14; ++k)
    registry_.user(k == 1 ? "fileSignPKBase" : "fileSignPKBase" + std::to_string(k),
                   text_value("c:\\slot" + std::to_string(k)));
  registry_.user("fileSignPKBase3", text_value(crl));
  registry_.user("fileSignPKBase4", text_value(utf8((certificates / "*.der").wstring())));
  registry_.user("flagUseStopList", number_value(1));
  registry_.user("fileStopList", text_value("N 3"));
  registry_.user("fileCertBaseForCRL", text_value("N 4"));
  std::wstring versions, stop_file, stop_result;
  std::vector<std::wstring> chain;
  std::vector<bool> pictured;
  winui_test::DialogDriver driver([&] {
    HWND window = winui_test::wait_for_dialog(main_caption);
    if (!window || !winui_test::wait_until([&] { return tab_count(window) == 6; })) return false;
    // The general page is the one shown at the start, so no tab has to be chosen.
    HWND page = PropSheet_GetCurrentPageHwnd(sheet_of(window));
    // Posted, since the dialog it opens is modal and the driver has to go on.
    winui_test::post_click(page, GENERAL_VERSIONS);
    HWND dialog = winui_test::wait_for_dialog(L"Версии библиотек DLL", 20000, window);
    if (!dialog) return false;
    versions = control_text(dialog, VERSIONS_TEXT);
    pictured.push_back(winui_test::screenshot(dialog, "tollend-versions"));
    winui_test::post_click(dialog, IDOK);

    winui_test::post_click(page, GENERAL_STOP_CHECK);
    dialog = winui_test::wait_for_dialog(L"Проверка стоп-листа", 20000, window);
    if (!dialog) return false;
    stop_file = control_text(dialog, VERIFY_STOP_FILE);
    stop_result = control_text(dialog, VERIFY_STOP_RESULT);
    pictured.push_back(winui_test::screenshot(dialog, "tollend-stop-list"));
    // The chain dialog opens on top of this one, so it is looked for with this dialog as its
    // parent.
    winui_test::post_click(dialog, VERIFY_STOP_CHAIN);
    HWND chain_dialog = winui_test::wait_for_dialog(L"Цепочка сертификатов", 20000, dialog);
    if (!chain_dialog) return false;
    // The window may be found before the list is filled.
    winui_test::wait_until([&] { return !winui_test::list_items(chain_dialog, SHARED_CHAIN_LIST).empty(); });
    chain = winui_test::list_items(chain_dialog, SHARED_CHAIN_LIST);
    pictured.push_back(winui_test::screenshot(chain_dialog, "tollend-stop-list-chain"));
    // The three closing clicks go from the innermost window to the outermost.
    winui_test::post_click(chain_dialog, IDCANCEL);
    winui_test::post_click(dialog, IDOK);
    winui_test::post_click(window, IDCANCEL);
    return true;
  });
  settings_windows::run_main_dialog(state_);
  EXPECT_TRUE(driver.finish());
  const std::wstring folder = platform::program_directory();
  // Folder and name follow each other with nothing between, so the folder must end in a separator.
  // The version's value is left out of the comparison; only its label has to follow.
  for (const wchar_t* name : {L"zarn_viz64.dll", L"sigmora64.dll", L"derkel64.dll"})
    EXPECT_NE(versions.find(L"Библиотека: " + folder + name + L"\r\nВерсия: "), std::wstring::npos)
        << utf8(versions);
  EXPECT_EQ(utf8(stop_file), crl);
  EXPECT_EQ(stop_result, L"Версия=1, Действителен с 01.01.2024 00:00:00 GMT, по 01.01.2039 00:00:00 GMT, Поставщик: "
                         L"Корневой центр, ЭП проверена по БОК N 4");
  // One entry: the root that signed the CRL.
  EXPECT_EQ(chain.size(), 1u);
  EXPECT_EQ(pictured, std::vector<bool>(3, true));
}

}  // namespace
