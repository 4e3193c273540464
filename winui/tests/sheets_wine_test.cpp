// Property pages in a sheet the way the shell makes one, our own modal
// sheets, a sheet inside a dialog, and a wizard whose branch pages are
// removed and added on Next.
#include <gtest/gtest.h>

#include <atomic>

#include "winui/controls.h"
#include "winui/property_sheet.h"
#include "winui/tests/dialog_driver.h"
#include "winui/tests/test_dialogs.rh"

namespace {

using namespace winui;
using winui_test::control_text;
using winui_test::DialogDriver;

// A message of the tests' own, in the WM_APP range so that it cannot collide with system messages.
// SheetHost sends it and TestPage answers it.
constexpr UINT save_page = WM_APP + 5;
constexpr int apply_button = 0x3021;

// A page that records what the sheet asks of it. The counters are atomic because drivers poll them
// while the page runs on the main thread; `applied` is a plain string, to be read only on the
// page's own thread or after it is done.
class TestPage : public PropertyPage {
 public:
  explicit TestPage(int id, std::atomic<bool>* released = nullptr, bool self_deleting = false)
      : PropertyPage(id), released_(released), self_deleting_(self_deleting) {}
  std::atomic<int> refusals{0}, saves{0};
  std::wstring applied;

 protected:
  // Reporting the change is what enables the sheet's Apply button, which the shell page test waits
  // for.
  void on_command(int control, int code, HWND) override {
    if (control == PG_EDIT && code == EN_CHANGE) set_modified(true);
  }
  // Only a template that has PG_ACCEPT can refuse: false keeps the sheet open until the box is
  // checked. Pages without that control apply at once.
  bool on_apply() override {
    if (GetDlgItem(handle(), PG_ACCEPT) && !Button(handle(), PG_ACCEPT).checked()) {
      ++refusals;
      return false;
    }
    applied = Control(handle(), PG_EDIT).text();
    return true;
  }
  bool on_message(UINT message, WPARAM, LPARAM, LRESULT& result) override {
    if (message != save_page) return false;
    Control(handle(), PG_SAVED).set_text(L"сохранено");
    // Raised after the text is set, so a driver that sees the count finds the text in the picture
    // as well.
    ++saves;
    result = 1;
    return true;
  }
  // The flag is set first because no member may be touched after `delete this`. A page created
  // with self_deleting must therefore come from new; the ones on the stack leave it false.
  void on_released() override {
    if (released_) *released_ = true;
    if (self_deleting_) delete this;
  }

 private:
  std::atomic<bool>* released_;
  bool self_deleting_;
};

// Plays the shell's part in AddPages: `pages` carries the address of the vector, and TRUE tells
// the caller that the page was taken.
BOOL CALLBACK collect_page(HPROPSHEETPAGE page, LPARAM pages) {
  reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(pages)->push_back(page);
  return TRUE;
}

// Asked anew at each use, because the handle changes whenever the sheet turns to another page.
HWND current_page(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

TEST(WinuiSheets, AShellPageRefusesApplyThenAppliesAndDeletesItself) {
  std::atomic<bool> released{false};
  // The page frees itself when the sheet releases it, so neither `page` nor the `refusals`
  // reference may be used after that. The driver last reads `refusals` before it posts the second
  // OK.
  auto* page = new TestPage(PAGE_ONE, &released, true);
  std::atomic<int>& refusals = page->refusals;
  std::vector<HPROPSHEETPAGE> pages;
  // The shell's part: it hands its callback to AddPages and runs the sheet.
  ASSERT_TRUE(page->add_to(collect_page, reinterpret_cast<LPARAM>(&pages)));
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_NOCONTEXTHELP;
  header.pszCaption = L"Свойства файла";
  header.nPages = static_cast<UINT>(pages.size());
  header.phpage = pages.data();
  bool apply_live = false, open_after_refusal = false, pictured = false;
  std::wstring applied;
  DialogDriver driver([&] {
    HWND sheet = winui_test::wait_for_dialog(L"Свойства файла");
    if (!sheet) return false;
    HWND shown = current_page(sheet);
    // Setting the text raises EN_CHANGE, on_command marks the page modified, and the Apply button
    // becomes enabled.
    SetDlgItemTextW(shown, PG_EDIT, L"новое значение");
    apply_live = winui_test::wait_until([&] { return IsWindowEnabled(GetDlgItem(sheet, apply_button)) != 0; });
    pictured = winui_test::screenshot(sheet, "winui-shell-page");
    // The first OK meets an unchecked PG_ACCEPT, so on_apply refuses and counts 1. The sheet has
    // to be still visible then; after the box is checked the second OK goes through.
    winui_test::post_click(sheet, IDOK);
    if (!winui_test::wait_until([&] { return refusals == 1; })) return false;
    open_after_refusal = IsWindowVisible(sheet) != 0;
    CheckDlgButton(shown, PG_ACCEPT, BST_CHECKED);
    winui_test::post_click(sheet, IDOK);
    return true;
  });
  EXPECT_GT(PropertySheetW(&header), 0);
  EXPECT_TRUE(driver.finish());
  EXPECT_TRUE(apply_live);
  EXPECT_TRUE(open_after_refusal);
  EXPECT_TRUE(released.load());  // and deleted itself
  EXPECT_TRUE(pictured);
}

// The same two page objects serve both sheets one after the other, so this also checks that a page
// can be used again after its sheet has closed.
TEST(WinuiSheets, OwnModalSheetsOffScreenCancelledAndWithoutHelp) {
  TestPage one(PAGE_TWO), two(PAGE_TWO);
  RECT place{};
  DialogDriver off([&] {
    HWND sheet = winui_test::wait_for_dialog(L"Скрытый лист", 20000);
    if (!sheet) return false;
    GetWindowRect(sheet, &place);
    winui_test::post_click(sheet, IDCANCEL);
    return true;
  });
  EXPECT_EQ(run_sheet(nullptr, {&one, &two}, {L"Скрытый лист", false, false, true, true}), 0);
  EXPECT_TRUE(off.finish());
  // The whole window lies left of the screen's origin. `place` starts as zeros, so a driver that
  // never measured the sheet fails here too.
  EXPECT_LT(place.right, 0);

  // Starts as true so that the test fails if the driver never got as far as looking.
  bool help_shown = true, pictured = false;
  int pages = 0;
  DialogDriver plain([&] {
    HWND sheet = winui_test::wait_for_dialog(L"Лист без справки");
    if (!sheet) return false;
    HWND help = GetDlgItem(sheet, IDHELP);
    help_shown = help && IsWindowVisible(help);
    pages = sheet_page_count(sheet);
    pictured = winui_test::screenshot(sheet, "winui-sheet");
    winui_test::post_click(sheet, IDOK);
    return true;
  });
  EXPECT_GT(run_sheet(nullptr, {&one, &two}, {L"Лист без справки", false, false, false, false}), 0);
  EXPECT_TRUE(plain.finish());
  EXPECT_FALSE(help_shown);
  EXPECT_EQ(pages, 2);
  EXPECT_TRUE(pictured);
}

class SheetHost : public Dialog {
 public:
  SheetHost(TestPage& one, TestPage& two) : Dialog(SHEET_HOST), one_(one), two_(two) {}
  std::atomic<HWND> sheet{nullptr};

 protected:
  bool on_init() override {
    // The handle is published only once the embedded sheet exists. If creation fails it stays
    // null, and the driver's wait runs out instead of using a bad handle.
    if (embedded_.create(handle(), SH_PLACE, {&one_, &two_})) sheet = embedded_.handle();
    return true;
  }
  // Save is passed on to whichever page is active; everything else, IDCANCEL included, is left to
  // the base class.
  void on_command(int control, int code, HWND from) override {
    if (control == SH_SAVE && code == BN_CLICKED)
      embedded_.send_to_active(save_page);
    else
      Dialog::on_command(control, code, from);
  }

 private:
  TestPage& one_;
  TestPage& two_;
  EmbeddedSheet embedded_;
};

TEST(WinuiSheets, SaveGoesToTheActivePageOfASheetInsideADialog) {
  TestPage one(PAGE_ONE), two(PAGE_TWO);
  SheetHost host(one, two);
  bool child = false, pictured = false;
  DialogDriver driver([&] {
    HWND window = winui_test::wait_for_dialog(L"Настройки");
    if (!window || !winui_test::wait_until([&] { return host.sheet.load() != nullptr; })) return false;
    HWND sheet = host.sheet;
    child = (GetWindowLongW(sheet, GWL_STYLE) & WS_CHILD) != 0 && GetParent(sheet) == window;
    // Sent, so the second page is already active when the Save click is queued. That is why `two`
    // must count one save and `one` none.
    SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
    winui_test::post_click(window, SH_SAVE);
    if (!winui_test::wait_until([&] { return two.saves == 1; })) return false;
    pictured = winui_test::screenshot(window, "winui-sheet-in-dialog");
    winui_test::post_click(window, IDCANCEL);
    return true;
  });
  EXPECT_EQ(host.run_modal(), IDCANCEL);
  EXPECT_TRUE(driver.finish());
  EXPECT_TRUE(child);
  EXPECT_EQ(one.saves.load(), 0);
  EXPECT_EQ(two.saves.load(), 1);
  EXPECT_TRUE(pictured);
}

// A wizard: the start page chooses a branch; on Next the branch pages after
// it are removed and the chosen one added, each keeping its value.
class BranchPage : public PropertyPage {
 public:
  BranchPage(int id, std::vector<int>& shown) : PropertyPage(id), id_(id), shown_(shown) {}
  // Kept in the object and not in the window, so it survives the page being removed from the
  // wizard: on_kill_active stores the edit's text and on_init puts it back when the window is made
  // again.
  std::wstring value;

 protected:
  bool on_init() override {
    Control(handle(), W_VALUE).set_text(value);
    return true;
  }
  void on_set_active() override {
    shown_.push_back(id_);
    // The end page offers Finish where the other branch pages offer Next.
    PropSheet_SetWizButtons(sheet(), PSWIZB_BACK | (id_ == WIZARD_END ? PSWIZB_FINISH : PSWIZB_NEXT));
  }
  void on_kill_active() override {
    // The end page has no such edit; without the check its value would be read from a control that
    // does not exist.
    if (GetDlgItem(handle(), W_VALUE)) value = Control(handle(), W_VALUE).text();
  }

 private:
  int id_;
  std::vector<int>& shown_;
};

class StartPage : public PropertyPage {
 public:
  StartPage(BranchPage& a, BranchPage& b, BranchPage& end, std::vector<int>& shown)
      : PropertyPage(WIZARD_START), a_(a), b_(b), end_(end), shown_(shown) {}

 protected:
  bool on_init() override {
    CheckRadioButton(handle(), W_BRANCH_A, W_BRANCH_B, W_BRANCH_A);
    return true;
  }
  void on_set_active() override {
    shown_.push_back(WIZARD_START);
    PropSheet_SetWizButtons(sheet(), PSWIZB_NEXT);
  }
  // Removing index 1 until one page is left clears whatever followed the start page, whichever
  // branch it was. Adding the chosen branch and the end page then makes 3 pages again. This
  // happens before 0 lets the wizard advance, so Next lands on the new branch page.
  int on_wizard_next() override {
    while (sheet_page_count(sheet()) > 1) remove_sheet_page(sheet(), 1);
    add_sheet_page(sheet(), IsDlgButtonChecked(handle(), W_BRANCH_B) ? b_ : a_);
    add_sheet_page(sheet(), end_);
    return 0;
  }

 private:
  BranchPage &a_, &b_, &end_;
  std::vector<int>& shown_;
};

TEST(WinuiSheets, AWizardSwapsItsBranchPagesOnNextAndTheyKeepTheirValues) {
  std::vector<int> shown;
  BranchPage a(WIZARD_A, shown), b(WIZARD_B, shown), end(WIZARD_END, shown);
  StartPage start(a, b, end, shown);
  std::wstring a_again;
  int pages_with_b = 0;
  bool pictured = false;
  auto press = [](HWND sheet, int button) { PostMessageW(sheet, PSM_PRESSBUTTON, button, 0); };
  DialogDriver driver([&] {
    // A wizard shows its page's title as its caption.
    HWND sheet = winui_test::wait_for_dialog();
    if (!sheet) return false;
    // Pages are told apart by the controls they hold. Both branch pages have W_VALUE, so the
    // driver waits for the start page's buttons between visits to them.
    auto on = [&](HWND page_of, int control) { return GetDlgItem(current_page(page_of), control) != nullptr; };
    press(sheet, PSBTN_NEXT);
    if (!winui_test::wait_until([&] { return on(sheet, W_VALUE); })) return false;
    SetDlgItemTextW(current_page(sheet), W_VALUE, L"значение А");
    press(sheet, PSBTN_BACK);
    if (!winui_test::wait_until([&] { return on(sheet, W_BRANCH_B); })) return false;
    // BM_CLICK is sent, so the choice is made before the posted Next reaches on_wizard_next.
    SendDlgItemMessageW(current_page(sheet), W_BRANCH_B, BM_CLICK, 0, 0);
    press(sheet, PSBTN_NEXT);
    if (!winui_test::wait_until([&] { return on(sheet, W_VALUE); })) return false;
    // Start, B and end: the A page must have been removed, or this would be 4.
    pages_with_b = sheet_page_count(sheet);
    pictured = winui_test::screenshot(sheet, "winui-wizard");
    press(sheet, PSBTN_BACK);
    if (!winui_test::wait_until([&] { return on(sheet, W_BRANCH_A); })) return false;
    SendDlgItemMessageW(current_page(sheet), W_BRANCH_A, BM_CLICK, 0, 0);
    press(sheet, PSBTN_NEXT);
    if (!winui_test::wait_until([&] { return on(sheet, W_VALUE); })) return false;
    // The A page was taken out while B was in use, so this text can only have come back through
    // its `value`.
    a_again = control_text(current_page(sheet), W_VALUE);
    press(sheet, PSBTN_NEXT);
    // Neither control on the current page means the end page, where Finish is offered.
    if (!winui_test::wait_until([&] { return !on(sheet, W_VALUE) && !on(sheet, W_BRANCH_A); })) return false;
    press(sheet, PSBTN_FINISH);
    return true;
  });
  EXPECT_NE(run_sheet(nullptr, {&start, &a, &end}, {L"Мастер ключей", true, false, false, false}), -1);
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(pages_with_b, 3);
  EXPECT_EQ(a_again, L"значение А");
  // Each on_set_active adds one entry: start, Next to A, Back, Next to B, Back, Next to A, Next to
  // the end. The vector is written by the pages and compared only after the wizard has closed.
  EXPECT_EQ(shown, (std::vector<int>{WIZARD_START, WIZARD_A, WIZARD_START, WIZARD_B, WIZARD_START, WIZARD_A,
                                     WIZARD_END}));
  EXPECT_TRUE(pictured);
}

}  // namespace
