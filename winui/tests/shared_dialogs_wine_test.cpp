// The shared dialogs shown from the resources of one host program (the
// build defines which), driven by posted messages; their controls' texts
// read back, and a picture of each kept with the run's artifacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "common/attach_tm.h"
#include "common/chain_certif.h"
#include "common/file_sys_dialog.h"
#include "winui/behaviour_dialog.h"
#include "winui/module.h"
#include "winui/tests/dialog_driver.h"

namespace {

using winui_test::control_text;
using winui_test::DialogDriver;
using winui_test::list_items;

#if defined(ZARN_HOST_SETTINGS)
// Prefix of the picture names, so that programs sharing an artifacts folder do not overwrite each
// other's files.
constexpr const char host[] = "settings";
constexpr common::AttachTmForm attach_form = common::settings_attach_tm;
const wchar_t* const attach_prompt =
    L"Приложите таблетку для записи Главного ключа\n\nГлавный ключ и узел замены будут скопированы из файлов в "
    L"таблетку";
// Left undefined for the last host, where the #if further down then evaluates to 0 and drops the
// chain and drive tests.
#define HAS_CHAIN_AND_DRIVES 1
constexpr common::ChainCertifForm chain_form = common::settings_chain_certif;
constexpr common::FileSysForm file_sys_form = common::settings_file_sys;
const wchar_t* const removable_text = L"Только съемные носители";
#elif defined(ZARN_HOST_PROPSHEET)
constexpr const char host[] = "propsheet";
constexpr common::AttachTmForm attach_form = common::propsheet_attach_tm;
const wchar_t* const attach_prompt = L"Приложите таблетку для чтения контрольного значения";
#define HAS_CHAIN_AND_DRIVES 1
constexpr common::ChainCertifForm chain_form = common::propsheet_chain_certif;
constexpr common::FileSysForm file_sys_form = common::propsheet_file_sys;
const wchar_t* const removable_text = L"Только сменные носители";
#else
constexpr const char host[] = "keygen";
constexpr common::AttachTmForm attach_form = common::keygen_attach_tm;
const wchar_t* const attach_prompt = L"Приложите таблетку для записи ключа ЭП";
#endif

// For example "settings-attach-tm"; screenshot adds the folder and the extension.
std::string picture(const char* dialog) { return std::string(host) + "-" + dialog; }

// A tablet that answers at the third poll.
struct Tablet {
  // Atomic because the count may be read on the driver's thread while the dialog polls on the main
  // one.
  std::atomic<int> polls{0};
  common::TabletPoll poll(std::intptr_t context) {
    // Answers 5, 5, 0 and then 5 again, since only the third call matches. The lambda keeps
    // `this`, so the tablet must outlive the behaviour that holds the poll.
    return {context, [this](std::intptr_t, void*, int*) { return ++polls == 3 ? 0 : 5; }};
  }
};

// No button is pressed here: IDOK can come only from the poll that returns 0. The exact count of 3
// also shows that polling stops once the tablet has answered.
TEST(SharedDialogs, TheTabletWaitShowsItsPromptAndEndsWhenTheTabletAnswers) {
  Tablet tablet;
  common::CAttachTM behaviour(attach_form, tablet.poll(0x51));
  winui::BehaviourDialog dialog(attach_form.dialog, behaviour);
  std::wstring prompt;
  bool pictured = false;
  DialogDriver driver([&] {
    HWND window = winui_test::wait_for_dialog();
    if (!window) return false;
    prompt = control_text(window, attach_form.prompt_control);
    pictured = winui_test::screenshot(window, picture("attach-tm"));
    return true;
  });
  // The dialog ends itself at the third poll, whenever the driver is done.
  EXPECT_EQ(dialog.run_modal(), IDOK);
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(tablet.polls.load(), 3);
  EXPECT_EQ(prompt, attach_prompt);
  EXPECT_TRUE(pictured);
}

TEST(SharedDialogs, TheTabletWaitWithoutContextEndsOnCancel) {
  Tablet tablet;
  const std::wstring set_prompt = L"Приложите таблетку с ключом ЭП «Иванов»";
  // With a context of 0 and a poll that returns 5 every time, the wait has no successful answer to
  // end on and the driver must cancel it. The third argument is the prompt expected in place of
  // the form's own.
  common::CAttachTM behaviour(attach_form, {0, [&](std::intptr_t, void*, int*) {
                                              ++tablet.polls;
                                              return 5;
                                            }},
                              set_prompt);
  winui::BehaviourDialog dialog(attach_form.dialog, behaviour);
  std::wstring prompt;
  DialogDriver driver([&] {
    HWND window = winui_test::wait_for_dialog();
    if (!window) return false;
    // The key generation program's form polls without a context too.
    if (attach_form.polls_without_context && !winui_test::wait_until([&] { return tablet.polls > 0; })) return false;
    prompt = control_text(window, attach_form.prompt_control);
    winui_test::post_click(window, IDCANCEL);
    return true;
  });
  EXPECT_EQ(dialog.run_modal(), IDCANCEL);
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(prompt, set_prompt);
  if (!attach_form.polls_without_context) {
    EXPECT_EQ(tablet.polls.load(), 0);
  }
}

#if HAS_CHAIN_AND_DRIVES
// One certificate of the fake chain. The test uses a null `file` for a certificate with no file of
// its own and a null `name` for one that has to be listed by number.
struct Node {
  const char* file;
  int status;
  const char* name;
  Node* next;
};

// The callbacks capture nothing and receive the node as a void pointer. The chain only borrows the
// nodes, so they must live as long as the behaviour using it.
common::ChainAccess chain_of(Node* head) {
  common::ChainAccess chain;
  chain.head = head;
  chain.GetNextNode = [](void* n) -> void* { return static_cast<Node*>(n)->next; };
  chain.GetNodeFilename = [](void* n) { return static_cast<Node*>(n)->file; };
  chain.GetNodeStatus = [](void* n) { return static_cast<Node*>(n)->status; };
  // Returns a fixed 307 and leaves the buffer and the size untouched.
  chain.GetNodeBuffer = [](void*, void*, int*) { return 307; };
  chain.GetNodeCommonName = [](char* buffer, int* size, void* n) {
    // lstrcpynA copies at most *size characters, the terminator included. For a null name the
    // buffer is left as the caller passed it.
    if (static_cast<Node*>(n)->name) lstrcpynA(buffer, static_cast<Node*>(n)->name, *size);
  };
  chain.CrErrorText = [](int) { return "Сертификат отозван"; };
  return chain;
}

TEST(SharedDialogs, TheChainListsItsNodesAndFollowsTheSelection) {
  // `user` is the head and links to `root`, so the list starts with the user's certificate. Its
  // status 0 is shown as checked under its name; `root` has no name and status 4, so it is listed
  // as number 2 with the error text and the 4.
  Node root{nullptr, 4, nullptr, nullptr};
  Node user{"C:\\certs\\user.cer", 0, "Ivanov I.I.", &root};
  common::CChainCertif behaviour(chain_form, chain_of(&user));
  winui::BehaviourDialog dialog(chain_form.dialog, behaviour);
  std::vector<std::wstring> items;
  std::wstring first_file, second_file, caption, ok_text;
  bool pictured = false;
  DialogDriver driver([&] {
    HWND window = winui_test::wait_for_dialog();
    if (!window) return false;
    items = list_items(window, chain_form.list);
    first_file = control_text(window, chain_form.file_edit);
    caption = winui::window_text(window);
    ok_text = control_text(window, IDOK);
    pictured = winui_test::screenshot(window, picture("chain-certif"));
    // LB_SETCURSEL sends no LBN_SELCHANGE to the parent, so the notice is posted by hand. Without
    // it the dialog would not learn of the new selection.
    SendMessageW(GetDlgItem(window, chain_form.list), LB_SETCURSEL, 1, 0);
    winui_test::post_notice(window, chain_form.list, LBN_SELCHANGE);
    // The notice is handled on the other thread, so the edit is polled until it changes. If it
    // never does, second_file equals first_file and the expectation below fails.
    winui_test::wait_until([&] { return control_text(window, chain_form.file_edit) != first_file; });
    second_file = control_text(window, chain_form.file_edit);
    winui_test::post_click(window, IDCANCEL);
    return true;
  });
  EXPECT_EQ(dialog.run_modal(), IDCANCEL);
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(items, (std::vector<std::wstring>{L"Ivanov I.I. - проверен",
                                              L"Сертификат 2 - Сертификат отозван, ошибка номер 4"}));
  EXPECT_EQ(first_file, L"C:\\certs\\user.cer");
  EXPECT_EQ(second_file, L"Сертификат прикреплен к ЭП, находится в том же файле");
  EXPECT_EQ(caption, L"Цепочка сертификатов");
  EXPECT_EQ(ok_text, L"Просмотр сертификата");
  EXPECT_TRUE(pictured);
}

// Reads the list as it opens, widens it to all drives, narrows it again and accepts, checking that
// the path handed back is the one shown at the start.
TEST(SharedDialogs, TheDriveChooserListsTheRemovableWineDrive) {
  // The test command gives the prefix a removable A: (scripts/wine-drive-a.sh).
  ASSERT_EQ(GetDriveTypeW(L"A:\\"), static_cast<UINT>(DRIVE_REMOVABLE));
  common::CFileSysDialog behaviour(file_sys_form);
  winui::BehaviourDialog dialog(file_sys_form.dialog, behaviour);
  std::vector<std::wstring> removable, every;
  std::wstring check_text, shown;
  bool checked = false, pictured = false;
  DialogDriver driver([&] {
    HWND window = winui_test::wait_for_dialog();
    if (!window) return false;
    removable = list_items(window, file_sys_form.combo);
    check_text = control_text(window, file_sys_form.removable_check);
    checked = IsDlgButtonChecked(window, file_sys_form.removable_check) == BST_CHECKED;
    shown = control_text(window, file_sys_form.combo);
    pictured = winui_test::screenshot(window, picture("file-sys"));
    // Off: every drive, C: and Z: among them.
    CheckDlgButton(window, file_sys_form.removable_check, BST_UNCHECKED);
    // CheckDlgButton sets the box without notifying the dialog, and this posted click makes the
    // dialog react without toggling the box. Both are needed.
    winui_test::post_click(window, file_sys_form.removable_check);
    // Only the growth of the list tells that the click was handled; reading earlier could return
    // the removable drives again.
    winui_test::wait_until([&] { return list_items(window, file_sys_form.combo).size() > removable.size(); });
    every = list_items(window, file_sys_form.combo);
    CheckDlgButton(window, file_sys_form.removable_check, BST_CHECKED);
    winui_test::post_click(window, file_sys_form.removable_check);
    // The list must have shrunk back before IDOK is posted, since the accepted path is compared
    // with the last removable entry.
    winui_test::wait_until([&] { return list_items(window, file_sys_form.combo).size() == removable.size(); });
    winui_test::post_click(window, IDOK);
    return true;
  });
  EXPECT_EQ(dialog.run_modal(), IDOK);
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(check_text, removable_text);
  EXPECT_TRUE(checked);
  ASSERT_FALSE(removable.empty());
  EXPECT_EQ(removable[0], L"A:\\hash.adm");
  // The combo box opens on the last entry, not the first. With A: as the only removable drive both
  // are the same item.
  EXPECT_EQ(shown, removable.back());
  EXPECT_NE(std::find(every.begin(), every.end(), L"C:\\hash.adm"), every.end());
  EXPECT_EQ(behaviour.path, removable.back());
  EXPECT_TRUE(pictured);
}
#endif

}  // namespace
