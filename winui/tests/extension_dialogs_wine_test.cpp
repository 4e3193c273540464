// Dialogs of a library loaded by a host program, as the Explorer loads our
// extensions: the library's own code shows them, modal and modeless, from
// its own resources, which this program does not hold.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "winui/message_pump.h"
#include "winui/module.h"
#include "winui/tests/dialog_driver.h"
#include "winui/tests/extension_dialogs.rh"

namespace {

using winui_test::control_text;
using winui_test::DialogDriver;

// A missing export comes back as null, so each test asserts the pointer before calling through it.
template <typename Function>
Function export_of(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The module recorded when the window was created, which tells a library's window from one made by
// the host.
HINSTANCE window_module(HWND window) { return reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)); }

// Each test loads the library afresh. TearDown also runs when the assertion in SetUp fails, hence
// its null check.
class ExtensionDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    library = LoadLibraryW(L"winui_test_extension.dll");
    ASSERT_NE(library, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (library) FreeLibrary(library);
  }
  HMODULE library = nullptr;
};

TEST_F(ExtensionDialogs, OnlyTheLibraryHoldsTheDialogsAndTheLayerFindsIt) {
  // The ids must be absent from the host; otherwise a layer that looked in the program's own
  // module could still show a dialog and the tests below would prove less.
  for (int id : {EXT_MODAL_DIALOG, EXT_MODELESS_DIALOG}) {
    EXPECT_EQ(FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), RT_DIALOG), nullptr) << id;
    EXPECT_NE(FindResourceW(library, MAKEINTRESOURCEW(id), RT_DIALOG), nullptr) << id;
  }
  const auto module = export_of<HINSTANCE (*)()>(library, "extension_module");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module(), library);
  EXPECT_NE(module(), GetModuleHandleW(nullptr));
}

TEST_F(ExtensionDialogs, TheModalDialogIsTheLibrarysAndRunsItsCode) {
  const auto run_modal = export_of<INT_PTR (*)(HWND, wchar_t*, int)>(library, "extension_run_modal");
  ASSERT_NE(run_modal, nullptr);
  std::wstring text, filled;
  HINSTANCE made_from = nullptr;
  // The driver has to start before run_modal, which blocks this thread until the dialog ends. The
  // variables it fills are read only after finish has joined it.
  DialogDriver driver([&] {
    HWND window = winui_test::wait_for_dialog(L"Диалог библиотеки");
    if (!window) return false;
    made_from = window_module(window);
    text = control_text(window, EXT_MODAL_TEXT);
    filled = control_text(window, EXT_MODAL_EDIT);
    // Sent, not posted: the edit holds the new text before IDOK enters the queue, so the library
    // reads this text and not its own.
    SetDlgItemTextW(window, EXT_MODAL_EDIT, L"набрано в тесте");
    winui_test::post_click(window, IDOK);
    return true;
  });
  wchar_t typed[64] = L"";
  EXPECT_EQ(run_modal(nullptr, typed, 64), IDOK);
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(made_from, library);
  EXPECT_EQ(text, L"Модальный диалог из ресурсов библиотеки");
  EXPECT_EQ(filled, L"текст библиотеки");
  EXPECT_STREQ(typed, L"набрано в тесте");
}

TEST_F(ExtensionDialogs, TheModelessDialogIsTheLibrarysAndRunsInTheHostsLoop) {
  const auto open_modeless = export_of<HWND (*)(HWND)>(library, "extension_open_modeless");
  ASSERT_NE(open_modeless, nullptr);
  HWND window = open_modeless(nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window_module(window), library);
  EXPECT_EQ(winui::window_text(window), L"Окно библиотеки");
  EXPECT_EQ(control_text(window, EXT_MODELESS_TEXT), L"Немодальное окно из ресурсов библиотеки");
  bool counted = false;
  // The clicks wait in this thread's queue until pump_until below dispatches them, so the driver
  // can run alongside only because the window already exists.
  DialogDriver driver([&] {
    winui_test::post_click(window, EXT_MODELESS_BUTTON);
    winui_test::post_click(window, EXT_MODELESS_BUTTON);
    counted = winui_test::wait_until([&] { return control_text(window, EXT_MODELESS_COUNT) == L"2"; });
    // Posted even when the count never reached 2, so that the window closes and the host's loop
    // can end.
    winui_test::post_click(window, IDOK);
    return counted;
  });
  EXPECT_TRUE(winui::pump_until([&] { return !IsWindow(window); }));
  EXPECT_TRUE(driver.finish());
  EXPECT_TRUE(counted);
}

}  // namespace
