// The dialog layer's pieces, each in a test dialog of its own: controls,
// timers, nested modal dialogs and boxes, message boxes, the modeless
// progress dialog with its workers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "winui/controls.h"
#include "winui/dialog.h"
#include "winui/message_pump.h"
#include "winui/module.h"
#include "winui/pickers.h"
#include "winui/progress_dialog.h"
#include "winui/tests/dialog_driver.h"
#include "winui/tests/test_dialogs.rh"

namespace {

using namespace winui;
using winui_test::control_text;
using winui_test::DialogDriver;

// Global because row_colour is a plain function that receives only the row's data and has no
// dialog to count in.
std::atomic<int> coloured_rows{0};

// Gives red for the row whose data is 2 (Иванов, whose result is "неверна") and black for the
// others.
COLORREF row_colour(LPARAM data) {
  ++coloured_rows;
  return data == 2 ? RGB(200, 0, 0) : RGB(0, 0, 0);
}

// Fills each kind of control in on_init with values the test later reads back from outside, and
// counts the notifications that reach it. The counters are atomic because the driver polls them
// while the dialog runs.
class ControlsDialog : public Dialog {
 public:
  ControlsDialog() : Dialog(CONTROLS_DIALOG) {}
  std::atomic<int> changes{0}, double_clicks{0};

 protected:
  bool on_init() override {
    make_transparent(C_TRANSPARENT);
    Edit(handle(), C_EDIT).limit(10);
    Edit(handle(), C_MULTILINE).set_text(L"строка 1\r\nстрока 2");
    Static(handle(), C_BITMAP).set_bitmap(load_bitmap(TEST_BITMAP));
    const ItemList carriers(handle(), C_COMBO_LIST);
    for (const wchar_t* item : {L"Файлы", L"Таблетка", L"Токен"}) carriers.add(item);
    carriers.select(1);
    const ItemList sorted(handle(), C_COMBO_EDIT);
    // Added out of order: the test expects а, б, в back, which shows that the list sorts.
    for (const wchar_t* item : {L"в", L"а", L"б"}) sorted.add(item);
    // This text matches none of the items, so the test expects it as the text together with a
    // selection of -1.
    sorted.set_text(L"своё");
    const ItemList list(handle(), C_LIST);
    list.add(L"один");
    list.add(L"два");
    list.select(0);
    const ListView report(handle(), C_REPORT);
    report.full_row_select();
    report.add_column(L"Подписант", 120);
    report.add_column(L"Результат", 90);
    report.add_row({L"Петров", L"верна"}, false, 1);
    report.add_row({L"Иванов", L"неверна"}, false, 2);
    // The true puts this row on top: the test expects Сидоров, Петров, Иванов from top to bottom.
    // The last argument is the row's data, so row 0 must give 3.
    report.add_row({L"Сидоров", L"верна"}, true, 3);
    const ProgressBar bar(handle(), C_PROGRESS);
    bar.set_range(0, 10);
    bar.set_position(4);
    const UpDown spin(handle(), C_UPDOWN);
    spin.set_buddy(item(C_BUDDY));
    spin.set_range(1, 20);
    spin.set_position(7);
    RadioGroup(handle(), C_RADIO_FIRST, C_RADIO_LAST).select(1);
    Button(handle(), C_CHECK).set_checked(true);
    return true;
  }
  void on_command(int control, int code, HWND from) override {
    if (control == C_EDIT && code == EN_CHANGE) {
      // The count is shown in another control, so writing it does not raise EN_CHANGE for C_EDIT
      // again.
      Control(handle(), C_CHANGES).set_text(std::to_wstring(++changes));
      return;
    }
    // Other commands, OK among them, go to the base class; the test relies on that to end the run
    // with IDOK.
    Dialog::on_command(control, code, from);
  }
  bool on_notify(NMHDR* header, LRESULT& result) override {
    if (header->idFrom != C_REPORT) return false;
    switch (header->code) {
      case NM_DBLCLK:
        ++double_clicks;
        return true;
      case NM_CUSTOMDRAW:
        // The result tells the list how to go on drawing, so it must be handed back along with
        // true.
        result = custom_draw_row(header, row_colour);
        return true;
      case LVN_COLUMNCLICK:
        // iSubItem is the index of the clicked column, 0 for the test's click on the first header.
        ListView(handle(), C_REPORT).sort_by_column(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem, true);
        return true;
      default:
        return false;
    }
  }
};

// Packs client coordinates the way mouse messages carry them in lparam.
LPARAM point(int x, int y) { return MAKELPARAM(x, y); }

TEST(WinuiControls, EachControlSetReadAndNotified) {
  // Registers the list view, progress and up-down classes; without them the system cannot create
  // those controls from the template.
  InitCommonControls();
  ControlsDialog dialog;
  // Collected while the dialog is open and judged after it has closed, when its controls no longer
  // exist. Many starting values differ from the expected ones (radio starts at -1 and should
  // become 1, sorted_selection starts at 0 and should become -1), so a reading that was not taken
  // shows up.
  struct Seen {
    std::wstring label, transparent, multiline, combo_text, combo_item, sorted_text, buddy;
    std::vector<std::wstring> sorted_items, list_items, first_column, after_sort;
    LRESULT limit = 0;
    bool read_only = false, checked = false, icon = false, bitmap = false, pictured = false;
    std::optional<int> integer, not_integer;
    int radio = -1, progress = -1, spin = -1, sorted_selection = 0, report_selection = -1;
    LPARAM top_data = 0;
  } seen;
  DialogDriver driver([&] {
    HWND window = winui_test::wait_for_dialog(L"Элементы управления");
    if (!window) return false;
    seen.label = control_text(window, C_STATIC);
    seen.transparent = control_text(window, C_TRANSPARENT);
    seen.limit = SendDlgItemMessageW(window, C_EDIT, EM_GETLIMITTEXT, 0, 0);
    SetDlgItemTextW(window, C_EDIT, L"абв");
    // One text set at once must count as one change, not one for each of its three letters.
    if (!winui_test::wait_until([&] { return dialog.changes == 1; })) return false;
    const Edit multiline(window, C_MULTILINE);
    seen.multiline = multiline.text();
    seen.read_only = multiline.read_only();
    const Edit integer(window, C_INTEGER);
    integer.set_text(L"42");
    seen.integer = integer.integer();
    // Digits around a letter must give no number at all, rather than the 4 in front.
    integer.set_text(L"4x2");
    seen.not_integer = integer.integer();
    // Nobody wrote to the buddy: its "7" comes from the up-down's position set in on_init.
    seen.buddy = control_text(window, C_BUDDY);
    seen.spin = UpDown(window, C_UPDOWN).position();
    seen.progress = ProgressBar(window, C_PROGRESS).position();
    seen.checked = Button(window, C_CHECK).checked();
    seen.radio = RadioGroup(window, C_RADIO_FIRST, C_RADIO_LAST).selected();
    const ItemList carriers(window, C_COMBO_LIST);
    seen.combo_text = carriers.text();
    seen.combo_item = carriers.item(carriers.selection());
    const ItemList sorted(window, C_COMBO_EDIT);
    seen.sorted_items = winui_test::list_items(window, C_COMBO_EDIT);
    seen.sorted_text = sorted.text();
    seen.sorted_selection = sorted.selection();
    seen.list_items = winui_test::list_items(window, C_LIST);
    seen.icon = SendDlgItemMessageW(window, C_ICON, STM_GETICON, 0, 0) != 0;
    seen.bitmap = SendDlgItemMessageW(window, C_BITMAP, STM_GETIMAGE, IMAGE_BITMAP, 0) != 0;
    const ListView report(window, C_REPORT);
    for (int row = 0; row < report.row_count(); ++row) seen.first_column.push_back(report.cell(row, 0));
    seen.top_data = report.row_data(0);
    report.select(1);
    seen.report_selection = report.selection();
    seen.pictured = winui_test::screenshot(window, "winui-controls");
    // A click on the first column's header sorts; a double click on a row
    // reaches the dialog.
    HWND header = ListView_GetHeader(report.handle());
    RECT column{};
    // The middle of the column is clicked, since the edges are for resizing: a column from 0 to
    // 120 is hit at x = 60.
    Header_GetItemRect(header, 0, &column);
    PostMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, point((column.left + column.right) / 2, 5));
    PostMessageW(header, WM_LBUTTONUP, 0, point((column.left + column.right) / 2, 5));
    // The clicks are only posted, so the sort happens later on the dialog's thread. A timeout is
    // not reported here; the check of after_sort catches it.
    winui_test::wait_until([&] { return report.cell(0, 0) == L"Иванов"; });
    for (int row = 0; row < report.row_count(); ++row) seen.after_sort.push_back(report.cell(row, 0));
    RECT row{};
    // LVM_GETITEMRECT reads from left which part of the row is wanted, then overwrites the whole
    // rectangle.
    row.left = LVIR_LABEL;
    SendMessageW(report.handle(), LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    // Five pixels into the label of row 1, halfway down the row.
    PostMessageW(report.handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, point(row.left + 5, (row.top + row.bottom) / 2));
    winui_test::wait_until([&] { return dialog.double_clicks > 0; });
    winui_test::post_click(window, IDOK);
    return true;
  });
  EXPECT_EQ(dialog.run_modal(), IDOK);
  // Asserted, so that a driver that gave up early does not lead to a string of failures over
  // values it never read.
  ASSERT_TRUE(driver.finish());
  EXPECT_EQ(seen.label, L"Подпись");
  EXPECT_EQ(seen.transparent, L"Прозрачная надпись");
  EXPECT_EQ(seen.limit, 10);
  EXPECT_EQ(dialog.changes.load(), 1);
  EXPECT_EQ(seen.multiline, L"строка 1\r\nстрока 2");
  EXPECT_TRUE(seen.read_only);
  EXPECT_EQ(seen.integer, 42);
  EXPECT_EQ(seen.not_integer, std::nullopt);
  EXPECT_EQ(seen.buddy, L"7");
  EXPECT_EQ(seen.spin, 7);
  EXPECT_EQ(seen.progress, 4);
  EXPECT_TRUE(seen.checked);
  EXPECT_EQ(seen.radio, 1);
  EXPECT_EQ(seen.combo_text, L"Таблетка");
  EXPECT_EQ(seen.combo_item, L"Таблетка");
  EXPECT_EQ(seen.sorted_items, (std::vector<std::wstring>{L"а", L"б", L"в"}));
  EXPECT_EQ(seen.sorted_text, L"своё");
  EXPECT_EQ(seen.sorted_selection, -1);
  EXPECT_EQ(seen.list_items, (std::vector<std::wstring>{L"один", L"два"}));
  EXPECT_TRUE(seen.icon);
  EXPECT_TRUE(seen.bitmap);
  EXPECT_EQ(seen.first_column, (std::vector<std::wstring>{L"Сидоров", L"Петров", L"Иванов"}));
  EXPECT_EQ(seen.top_data, 3);
  EXPECT_EQ(seen.report_selection, 1);
  EXPECT_EQ(seen.after_sort, (std::vector<std::wstring>{L"Иванов", L"Петров", L"Сидоров"}));
  EXPECT_GE(dialog.double_clicks.load(), 1);
  // How often rows are painted is up to the system, so only the fact that it happened is checked.
  EXPECT_GT(coloured_rows.load(), 0);
  EXPECT_TRUE(seen.pictured);
}

// Ends itself from its timer; meanwhile a nested modal dialog and a box run
// and the timer keeps ticking under them.
class TimerDialog : public Dialog {
 public:
  TimerDialog() : Dialog(TIMER_DIALOG) {}
  // Atomic, as is nested_done: the driver watches the ticks while the dialog's thread counts them.
  std::atomic<int> ticks{0};
  std::atomic<bool> nested_done{false};
  INT_PTR nested_result = 0;
  int box_answer = 0;
  int ticks_before_nested = 0, ticks_after_nested = 0;

 protected:
  static constexpr UINT open_nested = WM_APP + 2;
  bool on_init() override {
    start_timer(1, 50);
    // Posted, so on_init returns and the dialog's own modal run gets going before the nested one
    // opens.
    PostMessageW(handle(), open_nested, 0, 0);
    return true;
  }
  void on_timer(UINT_PTR) override {
    Control(handle(), T_TICKS).set_text(std::to_wstring(++ticks));
    // end_at_ is 0 until the nested windows have closed, so without nested_done the first tick
    // would already end the dialog.
    if (nested_done && ticks >= end_at_) {
      kill_timer(1);
      end(IDOK);
    }
  }
  bool on_message(UINT message, WPARAM, LPARAM, LRESULT& result) override {
    if (message != open_nested) return false;
    ticks_before_nested = ticks;
    Dialog nested(NESTED_DIALOG);
    // Returns only when the nested dialog closes. Its modal loop also dispatches this dialog's
    // WM_TIMER, so on_timer keeps running inside this call.
    nested_result = nested.run_modal(handle());
    box_answer = winui::message_box(handle(), L"Таймер идёт", L"Сообщение", platform::MessageIcon::information,
                                    platform::MessageButtons::ok_cancel);
    ticks_after_nested = ticks;
    // Three more ticks prove that the timer outlives the nested windows: if they close at tick 9,
    // the dialog ends at tick 12.
    end_at_ = ticks + 3;
    nested_done = true;
    result = 0;
    return true;
  }

 private:
  int end_at_ = 0;
};

TEST(WinuiDialogs, ATimerEndsTheDialogAfterNestedDialogsAndBoxes) {
  TimerDialog dialog;
  DialogDriver driver([&] {
    HWND nested = winui_test::wait_for_dialog(L"Вложенный");
    if (!nested) return false;
    const int at_open = dialog.ticks;
    // Two ticks beyond the count at opening can only come from the timer running under the nested
    // dialog.
    if (!winui_test::wait_until([&] { return dialog.ticks >= at_open + 2; })) return false;
    winui_test::post_click(nested, IDOK);
    HWND box = winui_test::wait_for_dialog(L"Сообщение");
    if (!box) return false;
    const int at_box = dialog.ticks;
    if (!winui_test::wait_until([&] { return dialog.ticks >= at_box + 2; })) return false;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return true;
  });
  EXPECT_EQ(dialog.run_modal(), IDOK);
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(dialog.nested_result, IDOK);
  EXPECT_EQ(dialog.box_answer, IDCANCEL);
  // At least two ticks were awaited under the nested dialog and two more under the box, 2 + 2 = 4.
  EXPECT_GE(dialog.ticks_after_nested - dialog.ticks_before_nested, 4);
  EXPECT_TRUE(dialog.nested_done.load());
}

// Opens a box for each set of buttons, checks that the expected buttons exist, and closes it with
// the last one listed. That id must come back from message_box: IDNO for yes_no, for instance.
TEST(WinuiDialogs, MessageBoxesOfEveryKind) {
  struct Kind {
    platform::MessageButtons buttons;
    platform::MessageIcon icon;
    std::vector<int> button_ids;
    const char* picture;
  };
  const Kind kinds[] = {
      {platform::MessageButtons::ok, platform::MessageIcon::error, {IDOK}, "winui-box-ok-error"},
      {platform::MessageButtons::ok_cancel, platform::MessageIcon::warning, {IDOK, IDCANCEL}, "winui-box-okcancel-warning"},
      {platform::MessageButtons::yes_no, platform::MessageIcon::question, {IDYES, IDNO}, "winui-box-yesno-question"},
      {platform::MessageButtons::yes_no_cancel, platform::MessageIcon::information, {IDYES, IDNO, IDCANCEL},
       "winui-box-yesnocancel-information"},
  };
  for (const Kind& kind : kinds) {
    std::vector<bool> present;
    bool pictured = false;
    DialogDriver driver([&] {
      HWND box = winui_test::wait_for_dialog(L"Вид окна");
      if (!box) return false;
      for (int id : kind.button_ids) present.push_back(GetDlgItem(box, id) != nullptr);
      pictured = winui_test::screenshot(box, kind.picture);
      // Posted rather than sent, so the driver does not wait on the box while it closes.
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(kind.button_ids.back(), BN_CLICKED), 0);
      return true;
    });
    EXPECT_EQ(winui::message_box(nullptr, L"Текст сообщения", L"Вид окна", kind.icon, kind.buttons),
              kind.button_ids.back())
        << kind.picture;
    EXPECT_TRUE(driver.finish());
    EXPECT_EQ(present, std::vector<bool>(kind.button_ids.size(), true)) << kind.picture;
    EXPECT_TRUE(pictured) << kind.picture;
  }
}

// A worker reports a text and then blocks until the driver has pressed Cancel. The main thread can
// show that text and take the click only because pump_until keeps serving messages. After the
// cancel the loop must stop before the second file.
TEST(WinuiDialogs, TheProgressDialogsCancelStaysLiveWhileAWorkerRuns) {
  InitCommonControls();
  ProgressDialog dialog(PROGRESS_DIALOG, {P_TEXT, P_ITEM, P_BAR}, L"Ждите окончания текущей операции.");
  HWND window = dialog.create_modeless(nullptr);
  ASSERT_NE(window, nullptr);
  // Manual-reset and not signalled: the worker waits until SetEvent, and the event then stays set
  // for any later wait.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::wstring reported, after_cancel;
  bool cancel_disabled = false, pictured = false;
  DialogDriver driver([&] {
    if (!winui_test::wait_until([&] { return control_text(window, P_TEXT) == L"Файл 1 подписан"; })) return false;
    pictured = winui_test::screenshot(window, "winui-progress");
    reported = control_text(window, P_TEXT);
    winui_test::post_click(window, IDCANCEL);
    winui_test::wait_until([&] { return !IsWindowEnabled(GetDlgItem(window, IDCANCEL)); });
    cancel_disabled = !IsWindowEnabled(GetDlgItem(window, IDCANCEL));
    after_cancel = control_text(window, P_TEXT);
    // Released only after the driver has waited for Cancel to be disabled, so the click is handled
    // while the worker is still busy.
    SetEvent(release);
    return true;
  });
  dialog.set_range(3);
  int processed = 0;
  // cancelled() is read between files: the current one finishes, and the next does not start.
  for (int file = 1; file <= 3 && !dialog.cancelled(); ++file) {
    dialog.set_progress(L"Подписывается " + std::to_wstring(file) + L"-й файл из 3 файлов",
                        L"C:\\файлы\\" + std::to_wstring(file) + L".txt");
    dialog.step();
    std::atomic<bool> done{false};
    std::thread worker([&, file] {
      dialog.report_from_worker(L"Файл " + std::to_wstring(file) + L" подписан");
      // The limit of 30 seconds lets the worker end even if the driver gives up without setting
      // the event.
      WaitForSingleObject(release, 30000);
      done = true;
      // Wakes the wait in pump_until, which otherwise might notice done only after a slice of 200
      // ms. It has to follow done = true, or the wake-up could find the flag still false.
      PostMessageW(window, WM_NULL, 0, 0);
    });
    EXPECT_TRUE(pump_until([&] { return done.load(); }));
    // Joined before the next round, because the worker uses this round's done by reference.
    worker.join();
    ++processed;
  }
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(processed, 1);
  EXPECT_TRUE(dialog.cancelled());
  // One file was started, so one step was made in a range of three.
  EXPECT_EQ(dialog.position(), 1);
  EXPECT_EQ(reported, L"Файл 1 подписан");
  EXPECT_EQ(after_cancel, L"Ждите окончания текущей операции.");
  EXPECT_TRUE(cancel_disabled);
  EXPECT_TRUE(pictured);
  dialog.destroy();
  CloseHandle(release);
}

TEST(WinuiDialogs, TheFilePickerGivesTheChosenFileAndTheFolderPickerNothingOnCancel) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The running program's own path: a file that surely exists, as OFN_FILEMUSTEXIST demands, and
  // that fits the *.exe mask.
  const std::wstring chosen = self;
  DialogDriver file_driver([&] {
    HWND picker = winui_test::wait_for_dialog();
    if (!picker) return false;
    // The file name box of the Explorer-style dialog (cmb13), else the old edt1.
    HWND name = GetDlgItem(picker, 0x47c) ? GetDlgItem(picker, 0x47c) : GetDlgItem(picker, 0x480);
    if (!name) return false;
    SetWindowTextW(name, chosen.c_str());
    winui_test::screenshot(picker, "winui-file-picker");
    winui_test::post_click(picker, IDOK);
    return true;
  });
  const std::optional<std::wstring> file = pick_open_file(nullptr, L"Программы|*.exe|Все файлы|*.*");
  EXPECT_TRUE(file_driver.finish());
  ASSERT_TRUE(file.has_value());
  // Compared without regard to case, as Windows paths are; the dialog may return another spelling
  // of the same path.
  EXPECT_EQ(_wcsicmp(file->c_str(), chosen.c_str()), 0) << winui::utf8(*file);

  DialogDriver folder_driver([&] {
    HWND picker = winui_test::wait_for_dialog();
    if (!picker) return false;
    winui_test::screenshot(picker, "winui-folder-picker");
    winui_test::post_click(picker, IDCANCEL);
    return true;
  });
  EXPECT_EQ(pick_folder(nullptr, L"Папка для ключей"), std::nullopt);
  EXPECT_TRUE(folder_driver.finish());
}

TEST(WinuiDialogs, DialogsComeFromTheModuleThatHoldsThem) {
  // These tests are linked into the program itself, so the module found by address must be the
  // program's.
  EXPECT_EQ(current_module(), GetModuleHandleW(nullptr));
  EXPECT_NE(load_icon(TEST_ICON), nullptr);
  // An id for which no template is expected: the run has to return -1 at once instead of waiting
  // for a dialog that never appears.
  Dialog missing(9999);
  EXPECT_EQ(missing.run_modal(), -1);
}

}  // namespace
