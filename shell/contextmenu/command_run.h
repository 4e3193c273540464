// One command over the selected files: the owner window disabled, the
// progress dialog made and its set-up run, then one worker per file, each
// joined before the next file and before the summary, while the caller's
// thread keeps its messages flowing. Only one run at a time: a command
// that arrives while one runs (the pumping can deliver one) is refused.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shell/contextmenu/operation_table.h"

namespace contextmenu {

// The progress dialog and the owner as a run sees them.
class RunView {
 public:
  virtual ~RunView() = default;
  // Disables or enables the owner window (posted WM_ENABLE).
  virtual void enable_owner(bool on) = 0;
  // Makes the dialog, hidden; false when it cannot be made.
  virtual bool create() = 0;
  // The dialog's window, owner of the set-up's and the operations' boxes.
  virtual platform::WindowHandle window() = 0;
  virtual void show(int count) = 0;
  // The progress line and the path, the bar stepped once.
  virtual void progress(const std::wstring& text, const std::wstring& path) = 0;
  // Pumps the thread's waiting messages once (one slice at most).
  virtual void pump() = 0;
  // Pumps until `done` holds.
  virtual void wait(const std::function<bool()>& done) = 0;
  // Whether the user pressed Cancel.
  virtual bool cancelled() = 0;
  virtual void destroy() = 0;
};

// Starts a worker; false when the thread cannot be made.
using ThreadStarter = std::function<bool(std::thread& thread, std::function<void()> body)>;
bool start_thread(std::thread& thread, std::function<void()> body);

enum class RunResult { done, invalid_argument, refused };

inline constexpr const char wait_for_run_text[] = "Ждите окончания текущей операции.";

struct RunRequest {
  Command command = Command::sign;  // as chosen
  const std::vector<std::wstring>* paths = nullptr;
  platform::WindowHandle owner = nullptr;
  int encryption_support = encryption_present;
  KeyDialogs* dialogs = nullptr;
  DriveTypeOf drive_type = platform::drive_type;
};

// Runs the command. `state` is the module's command state.
RunResult run_command(const RunRequest& request, RunView& view, const OperationTable& table, CommandState& state,
                      const ThreadStarter& starter = start_thread);

// Whether a run is in progress in this module.
bool run_active();

}  // namespace contextmenu
