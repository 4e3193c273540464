// Wine's own Properties dialog with the extension registered: a signed
// file gets the "Цифровая подпись" tab, a plain one does not; on the tab the
// administrators' base is checked, through the drive chooser 135 (a
// removable A: holding hash.adm) and the tablet wait 129 (a simulated
// tablet put in while it waits). Pictures in build/test-artifacts/.
#include "properties_wine_fixture.h"

#include <commctrl.h>
#include <shellapi.h>

#include <atomic>

#include "common/shared_dialog_forms.h"
#include "core/binding/core_linked.h"
#include "operations/keys/control_value.h"
#include "testing/carrier_fixture.h"
#include "winui/module.h"
#include "winui/tests/dialog_driver.h"

namespace lumeron_test {
namespace {

const wchar_t page_caption[] = L"Цифровая подпись";

std::vector<std::wstring> tab_names(HWND sheet) {
  std::vector<std::wstring> names;
  HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  for (int i = 0; i < TabCtrl_GetItemCount(tabs); ++i) {
    wchar_t text[128] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 128;
    TabCtrl_GetItem(tabs, i, &item);
    names.push_back(text);
  }
  return names;
}

int index_of(const std::vector<std::wstring>& names, const wchar_t* name) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

// Runs Wine's Properties of `path` while `driver` plays the user; the
// message loop turns until the driver is done.
bool show_properties(const fs::path& path, std::function<bool()> driver) {
  std::atomic<bool> done{false};
  winui_test::DialogDriver playing([&] {
    const bool played = driver();
    done = true;
    return played;
  });
  // The item's own menu, as Explorer's right click gets it, told to show
  // its properties.
  PIDLIST_ABSOLUTE pidl = nullptr;
  IShellFolder* parent = nullptr;
  PCUITEMID_CHILD child = nullptr;
  IContextMenu* menu = nullptr;
  if (SHParseDisplayName(path.wstring().c_str(), nullptr, &pidl, 0, nullptr) == S_OK &&
      SHBindToParent(pidl, IID_IShellFolder, reinterpret_cast<void**>(&parent), &child) == S_OK &&
      parent->GetUIObjectOf(nullptr, 1, &child, IID_IContextMenu, nullptr, reinterpret_cast<void**>(&menu)) == S_OK) {
    HMENU items = CreatePopupMenu();
    menu->QueryContextMenu(items, 0, 1, 0x7FFF, CMF_NORMAL);
    CMINVOKECOMMANDINFO invoke = {};
    invoke.cbSize = sizeof invoke;
    invoke.lpVerb = "properties";
    invoke.nShow = SW_SHOW;
    menu->InvokeCommand(&invoke);
    DestroyMenu(items);
    menu->Release();
  }
  if (parent != nullptr) parent->Release();
  CoTaskMemFree(pidl);
  // A sheet the shell leaves modeless runs on this thread's messages.
  MSG message;
  while (!done) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessageW(GetActiveWindow(), &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
    Sleep(10);
  }
  return playing.finish();
}

class PropertiesDialogs : public Properties {
 protected:
  void check_admin_with(int carrier) {
    values_["check_signdat"] = "1";
    values_["check_admin"] = "1";
    values_["check_admin_use_tm"] = std::to_string(carrier);
    apply();
  }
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
    winui_test::wait_until([&] { return !tab_names(sheet).empty(); });
    plain_tabs = tab_names(sheet);
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return true;
  }));
  EXPECT_EQ(index_of(plain_tabs, page_caption), -1);
  EXPECT_FALSE(plain_tabs.empty());

  // The control value in A:\hash.adm, chosen in the drive dialog.
  const std::vector<unsigned char> value = admin_value();
  std::ofstream(L"A:\\hash.adm", std::ios::binary).write(reinterpret_cast<const char*>(value.data()), 32);
  check_admin_with(1);
  std::vector<std::wstring> signed_tabs;
  std::vector<std::wstring> drives;
  std::wstring check_text = L"(none)";
  bool pictured = false;
  EXPECT_TRUE(show_properties(folder_ / "signed.txt", [&] {
    HWND sheet = winui_test::wait_for_dialog();
    if (!sheet) return false;
    winui_test::wait_until([&] { return index_of(tab_names(sheet), page_caption) >= 0; });
    signed_tabs = tab_names(sheet);
    const int tab = index_of(signed_tabs, page_caption);
    if (tab < 0) return false;
    PostMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(tab), 0);
    HWND chooser = winui_test::wait_for_dialog(L"Проверка БОК администраторов");
    if (!chooser) return false;
    drives = winui_test::list_items(chooser, common::propsheet_file_sys.combo);
    pictured = winui_test::screenshot(chooser, "propsheet-file-sys-135");
    winui_test::post_click(chooser, IDOK);
    winui_test::wait_until([&] { return !IsWindow(chooser); });
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    check_text = winui_test::control_text(page, 1007);
    pictured = winui_test::screenshot(sheet, "propsheet-signature-tab") && pictured;
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return true;
  }));
  DeleteFileW(L"A:\\hash.adm");
  EXPECT_GE(index_of(signed_tabs, page_caption), 0);
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives[0], L"A:\\hash.adm");
  EXPECT_EQ(check_text, L"");
  EXPECT_TRUE(pictured);
}

TEST_F(PropertiesDialogs, TheTabletWaitEndsWhenTheTabletComes) {
  // A simulated reader, empty until the wait has shown itself.
  const fs::path sim = folder_ / "sim";
  fs::create_directories(sim / "tm1");
  fs::create_directories(sim / "t12");
  std::ofstream(sim / "t12" / "rom") << carrier_test::hex(carrier_test::rom_of(12, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}))
                                     << "\n";
  std::ofstream(sim / "tm1" / "carrier") << "t12\n";
  environment_.set("ZARN_CARRIER_SIM", sim.wstring());
  {
    int flags = 0;
    cr_handle context = 0;
    ASSERT_EQ(cr_init(1, "", "", "", nullptr, nullptr, &flags, &context), 0);
    std::vector<unsigned char> value = admin_value();
    EXPECT_EQ(cr_write_tm(value.data(), 32), 0);
    cr_uninit(context);
  }
  std::ofstream(sim / "tm1" / "carrier") << "\n";
  check_admin_with(0);
  std::wstring prompt, check_text = L"(none)";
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
    std::ofstream(sim / "tm1" / "carrier") << "t12\n";
    if (!winui_test::wait_until([&] { return !IsWindow(wait); })) return false;
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    check_text = winui_test::control_text(page, 1007);
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return true;
  }));
  EXPECT_EQ(prompt, L"Приложите таблетку для чтения контрольного значения");
  EXPECT_EQ(check_text, L"");
  EXPECT_TRUE(pictured);
}

}  // namespace
}  // namespace lumeron_test
