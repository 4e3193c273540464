// Shows each shared dialog as the settings program carries it and reports
// what it shows, with nothing to type: the tablet wait with a stand-in
// tablet that answers at the fifth poll, a sample certificate chain, and the
// drive chooser over the prefix's drives. Each dialog is read and closed
// by a second thread, the way the tests drive them.
#include <windows.h>

#include <cstdio>
#include <string>

#include "common/attach_tm.h"
#include "common/chain_certif.h"
#include "common/file_sys_dialog.h"
#include "winui/behaviour_dialog.h"
#include "winui/module.h"
#include "winui/tests/dialog_driver.h"

namespace {

void say(const std::wstring& text) {
  const std::string bytes = winui::utf8(text) + "\n";
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  // Flushed line by line, so the report is complete up to the last step even if a later dialog
  // hangs.
  std::fflush(stdout);
}

void say_dialog(HWND window, std::initializer_list<int> controls) {
  say(L"  окно: «" + winui::window_text(window) + L"»");
  for (int control : controls) {
    std::wstring text = winui_test::control_text(window, control);
    // Puts a control's text on one output line. Searching from the start again still ends, since
    // the replacement holds no line break.
    for (std::size_t at; (at = text.find(L'\n')) != std::wstring::npos;) text.replace(at, 1, L" / ");
    say(L"  " + std::to_wstring(control) + L": " + text);
  }
}

// One certificate of the sample chain, linked towards the root, whose next is null. Both file and
// name may be null, and the sample uses each case.
struct Node {
  const char* file;
  int status;
  const char* name;
  Node* next;
};

// Only code 4 has its own text; every other code, 0 included, gets the second one.
const char* status_text(int code) { return code == 4 ? "Сертификат отозван" : "Не проверен"; }

}  // namespace

int main() {
  say(L"=== CAttachTM (диалог 139): таблетка отвечает на пятый опрос");
  int polls = 0;
  common::CAttachTM wait(common::settings_attach_tm, {0x51, [&](std::intptr_t, void*, int*) { return ++polls == 5 ? 0 : 5; }});
  winui::BehaviourDialog wait_dialog(common::settings_attach_tm.dialog, wait);
  {
    // The driver has to be set up before run_modal, which returns only when the dialog has ended;
    // the reading is done meanwhile on the driver's thread.
    winui_test::DialogDriver driver([&] {
      HWND window = winui_test::wait_for_dialog();
      if (window) say_dialog(window, {common::settings_attach_tm.prompt_control});
      // No click is posted here, unlike for the other two dialogs: this one is expected to end by
      // itself once the tablet answers.
      return window != nullptr;
    });
    const INT_PTR result = wait_dialog.run_modal();
    driver.finish();
    say(L"  результат: " + std::wstring(result == IDOK ? L"IDOK" : L"IDCANCEL") + L" после " +
        std::to_wstring(polls) + L" опросов");
  }

  say(L"=== CChainCertif (диалог 146): цепочка из трёх сертификатов");
  // Declared from the root down, so that each node can point at one that already exists; the chain
  // is walked the other way, from user through ca to root. The three differ on purpose: ca has no
  // file and status 4, user has no name and status -1.
  Node root{"C:\\Quillmark\\root.cer", 0, "Korvane Root CA", nullptr};
  Node ca{nullptr, 4, "Korvane Issuing CA", &root};
  Node user{"C:\\Quillmark\\user.cer", -1, nullptr, &ca};
  common::ChainAccess chain;
  chain.head = &user;
  // The chain's callbacks take untyped pointers, and each casts back to Node, so head and every
  // next must point at a Node.
  chain.GetNextNode = [](void* n) -> void* { return static_cast<Node*>(n)->next; };
  chain.GetNodeFilename = [](void* n) { return static_cast<Node*>(n)->file; };
  chain.GetNodeStatus = [](void* n) { return static_cast<Node*>(n)->status; };
  chain.GetNodeBuffer = [](void*, void*, int*) { return 307; };
  chain.GetNodeCommonName = [](char* buffer, int* size, void* n) {
    // Copies at most *size - 1 characters and a terminating zero. For a node without a name the
    // buffer is left as it came.
    if (static_cast<Node*>(n)->name) lstrcpynA(buffer, static_cast<Node*>(n)->name, *size);
  };
  chain.CrErrorText = status_text;
  common::CChainCertif chain_behaviour(common::settings_chain_certif, chain);
  winui::BehaviourDialog chain_dialog(common::settings_chain_certif.dialog, chain_behaviour);
  {
    winui_test::DialogDriver driver([&] {
      HWND window = winui_test::wait_for_dialog();
      if (!window) return false;
      say_dialog(window, {common::settings_chain_certif.file_edit, IDOK});
      for (const std::wstring& item : winui_test::list_items(window, common::settings_chain_certif.list))
        say(L"  строка списка: " + item);
      // Comes last, because the edit and the list can't be read once the dialog has closed.
      winui_test::post_click(window, IDCANCEL);
      return true;
    });
    chain_dialog.run_modal();
    driver.finish();
  }

  say(L"=== CFileSysDialog (диалог 145): съемные диски");
  // Declared outside the block below, since its path is read after the window has gone.
  common::CFileSysDialog chooser(common::settings_file_sys);
  winui::BehaviourDialog chooser_dialog(common::settings_file_sys.dialog, chooser);
  {
    winui_test::DialogDriver driver([&] {
      HWND window = winui_test::wait_for_dialog();
      if (!window) return false;
      say_dialog(window, {common::settings_file_sys.removable_check, common::settings_file_sys.combo});
      for (const std::wstring& item : winui_test::list_items(window, common::settings_file_sys.combo))
        say(L"  диск: " + item);
      // Accepts whatever the chooser has selected by itself, as nothing else is clicked.
      winui_test::post_click(window, IDOK);
      return true;
    });
    const INT_PTR result = chooser_dialog.run_modal();
    driver.finish();
    say(L"  результат: " + std::wstring(result == IDOK ? L"IDOK" : L"IDCANCEL") + L", путь " + chooser.path);
  }
  return 0;
}
