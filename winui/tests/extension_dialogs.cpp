// A library of dialogs that a host program loads, as the Explorer loads
// our extensions: its dialogs come from its own resources and are run by
// its own code, the layer linked into it.
#include <windows.h>

#include <cwchar>
#include <memory>
#include <string>

#include "winui/controls.h"
#include "winui/dialog.h"
#include "winui/module.h"
#include "winui/tests/extension_dialogs.rh"

#define EXTENSION_EXPORT extern "C" __declspec(dllexport)

namespace {

// Its edit filled by the library's code; the text at OK is kept.
class TypingDialog : public winui::Dialog {
 public:
  TypingDialog() : Dialog(EXT_MODAL_DIALOG) {}
  std::wstring typed;

 protected:
  bool on_init() override {
    winui::Edit(handle(), EXT_MODAL_EDIT).set_text(L"текст библиотеки");
    return true;
  }
  void on_command(int control, int code, HWND from) override {
    if (control == IDOK && code == BN_CLICKED) typed = winui::Edit(handle(), EXT_MODAL_EDIT).text();
    Dialog::on_command(control, code, from);
  }
};

// Counts the clicks of its button in a static.
class CountingDialog : public winui::Dialog {
 public:
  CountingDialog() : Dialog(EXT_MODELESS_DIALOG) {}

 protected:
  void on_command(int control, int code, HWND from) override {
    if (control == EXT_MODELESS_BUTTON && code == BN_CLICKED) {
      winui::Control(handle(), EXT_MODELESS_COUNT).set_text(std::to_wstring(++clicks_));
      return;
    }
    Dialog::on_command(control, code, from);
  }

 private:
  int clicks_ = 0;
};

std::unique_ptr<CountingDialog> modeless;

}  // namespace

// The module the layer finds for this library's code.
EXTENSION_EXPORT HINSTANCE extension_module() { return winui::current_module(); }

// The modal dialog's result; the edit's text at OK goes to `typed`
// (`size` characters with the end).
EXTENSION_EXPORT INT_PTR extension_run_modal(HWND parent, wchar_t* typed, int size) {
  TypingDialog dialog;
  const INT_PTR result = dialog.run_modal(parent);
  if (size > 0) {
    std::wcsncpy(typed, dialog.typed.c_str(), static_cast<std::size_t>(size) - 1);
    typed[size - 1] = L'\0';
  }
  return result;
}

// The modeless dialog, shown; the host's message loop runs it until OK.
EXTENSION_EXPORT HWND extension_open_modeless(HWND parent) {
  modeless = std::make_unique<CountingDialog>();
  return modeless->create_modeless(parent);
}
