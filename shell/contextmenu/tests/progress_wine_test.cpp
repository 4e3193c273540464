// The run's progress dialog live under a display: shown from resource 130
// while a worker works on a file, Cancel pressed meanwhile; the file ends,
// no other starts, the summary comes and the owner is given back.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "shell/contextmenu/command_run.h"
#include "shell/contextmenu/win/progress_view.h"
#include "shell/contextmenu/win/resource.h"
#include "winui/tests/dialog_driver.h"

namespace contextmenu {
namespace {

// A top-level window of this program with the caption; other test programs
// share the desktop and show boxes of the same caption.
HWND own_window(const wchar_t* caption) {
  HWND found = nullptr;
  while ((found = FindWindowExW(nullptr, found, nullptr, caption)) != nullptr) {
    DWORD process = 0;
    GetWindowThreadProcessId(found, &process);
    if (process == GetCurrentProcessId()) return found;
  }
  return nullptr;
}

using winui_test::control_text;

TEST(ProgressRun, CancelStaysLiveWhileAWorkerRuns) {
  const std::vector<std::wstring> paths = {L"C:\\docs\\first.txt", L"C:\\docs\\second.txt", L"C:\\docs\\third.txt"};
  std::atomic<bool> release_worker{false};
  std::vector<std::wstring> worked;
  std::vector<int> summaries;
  OperationTable table;
  table[0].setup = [](const SetupHost&, CommandState&) { return 0; };
  table[0].one_file = [&](platform::WindowHandle, CommandState&, const std::wstring& path) {
    worked.push_back(path);
    while (!release_worker.load()) Sleep(10);
  };
  table[0].summary = [&](platform::WindowHandle, CommandState&, int count, const std::wstring&) {
    summaries.push_back(count);
  };

  std::wstring progress_text, cancelling_text, file_text;
  winui_test::DialogDriver driver([&] {
    HWND dialog = winui_test::wait_for_dialog(L"Quillmark 5.7.5");
    if (dialog == nullptr) return false;
    if (!winui_test::wait_until([&] { return control_text(dialog, IDC_CURRENT_FILE) == paths[0]; })) return false;
    progress_text = control_text(dialog, IDC_PROGRESS_TEXT);
    winui_test::screenshot(dialog, "contextmenu_progress");
    winui_test::post_click(dialog, IDCANCEL);
    const bool told = winui_test::wait_until(
        [&] { return control_text(dialog, IDC_PROGRESS_TEXT) == L"Ждите окончания текущей операции."; });
    cancelling_text = control_text(dialog, IDC_PROGRESS_TEXT);
    file_text = control_text(dialog, IDC_CURRENT_FILE);
    winui_test::screenshot(dialog, "contextmenu_progress_cancelling");
    release_worker = true;
    return told && !IsWindowEnabled(GetDlgItem(dialog, IDCANCEL));
  });

  ProgressView view(nullptr);
  RunRequest request;
  request.paths = &paths;
  CommandState state;
  EXPECT_EQ(run_command(request, view, table, state), RunResult::done);
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(progress_text, L"Подписывается 1-й файл из 3 файлов");
  EXPECT_EQ(cancelling_text, L"Ждите окончания текущей операции.");
  EXPECT_EQ(file_text, paths[0]);
  EXPECT_EQ(worked, std::vector<std::wstring>{paths[0]});
  EXPECT_EQ(summaries, std::vector<int>{3});
  EXPECT_EQ(own_window(L"Quillmark 5.7.5"), nullptr);
}

}  // namespace
}  // namespace contextmenu
