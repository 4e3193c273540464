// The installer's dialog 102 under Wine, from the program's own resources
// over a recording system: its texts read back, the folder typed in, a
// picture in build/test-artifacts/, then Cancel, which asks the system
// nothing beyond its bitness and the previous installation.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "installer/windows/setup_dialog.h"
#include "winui/tests/dialog_driver.h"

namespace {

// A 64-bit system without a previous installation that notes anything the
// installation itself would ask.
class UntouchedSystem : public installer::SetupSystem {
 public:
  bool native_64bit() override { return true; }
  std::optional<std::wstring> installed_library() override { return std::nullopt; }
  bool system_programs_found() override { return asked("programs"); }
  int extract(const std::wstring&) override { return asked("extract"); }
  bool restart_needed() override { return asked("restart needed"); }
  int register_server(const std::wstring&) override { return asked("register"); }
  int import_registry(const std::wstring&) override { return asked("import"); }
  bool program_manager(const std::vector<std::string>&) override { return asked("dde"); }
  bool can_restart_shell() override { return asked("shell"); }
  void restart_shell() override { asked("restart shell"); }
  void reboot() override { asked("reboot"); }

  std::vector<std::string> calls;

 private:
  int asked(const char* what) {
    calls.push_back(what);
    return 1;
  }
};

// The texts of the dialog's static controls and buttons, in order.
std::vector<std::wstring> child_texts(HWND dialog) {
  std::vector<std::wstring> texts;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) -> BOOL {
        wchar_t name[32] = {};
        GetClassNameW(child, name, 32);
        if (_wcsicmp(name, L"Edit") != 0) {
          wchar_t text[256] = {};
          GetWindowTextW(child, text, 256);
          reinterpret_cast<std::vector<std::wstring>*>(data)->push_back(text);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

TEST(SetupDialogOnWindows, ShowsTheFolderAndCancelsWithoutInstalling) {
  UntouchedSystem system;
  installer::SetupBehaviour behaviour(system, L"C:\\Program Files\\Quillmark", L"");
  installer::SetupDialog dialog(behaviour);

  const std::wstring typed = L"D:\\Банк\\Quillmark";
  std::wstring caption, shown_folder, folder_after_typing;
  std::vector<std::wstring> texts;
  bool pictured = false;
  winui_test::DialogDriver driver([&] {
    HWND window = winui_test::wait_for_dialog(L"Установка Quillmark 5.7.5 (64-бит)");
    if (!window) return false;
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    caption = text;
    texts = child_texts(window);
    shown_folder = winui_test::control_text(window, installer::id_folder);
    SendDlgItemMessageW(window, installer::id_folder, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    folder_after_typing = winui_test::control_text(window, installer::id_folder);
    pictured = winui_test::screenshot(window, "ostrel-dialog-102");
    winui_test::post_click(window, IDCANCEL);
    return true;
  });
  EXPECT_EQ(dialog.run_modal(), IDCANCEL);
  EXPECT_TRUE(driver.finish());

  EXPECT_EQ(caption, L"Установка Quillmark 5.7.5 (64-бит)");
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"Директория для установки", L"Сменить директорию", L"Установить",
                                              L"Отмена"}));
  EXPECT_EQ(shown_folder, L"C:\\Program Files\\Quillmark");
  EXPECT_EQ(folder_after_typing, typed);
  EXPECT_TRUE(pictured);
  EXPECT_EQ(behaviour.exit_code(), 0);
  EXPECT_TRUE(system.calls.empty());  // nothing extracted, registered or imported
}

}  // namespace
