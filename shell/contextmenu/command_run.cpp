/*
 * Carries one command over the selected files: it claims a module-wide flag, runs the command's
 * set-up, then hands each file to a worker of its own and ends with the summary. The calling
 * thread pumps the view while a worker runs and joins it before going on, so two workers never
 * touch the shared CommandState at the same time. The table supplies the set-up, per-file and
 * summary functions; the set-up must succeed before the first worker starts, since the workers use
 * what it left in the state.
 */
#include "shell/contextmenu/command_run.h"

#include <cstdio>
#include <system_error>

#include "platform/codepage.h"
#include "shell/contextmenu/locked_int.h"

namespace contextmenu {

platform::Lock& module_lock() {
  static platform::Lock lock;
  return lock;
}

namespace {

LockedInt& active_run() {
  static LockedInt active;
  return active;
}


// The argument of one worker: a copy of the path and the ints the waiting
// loop reads.
struct FileJob {
  std::wstring path;
  LockedInt done;
  LockedInt result;
};

// A single file gets no counter. For file 2 of 3 while signing the line reads "Подписывается 2-й
// файл из 3 файлов"; extraction's empty format gives an empty line.
std::wstring progress_text(Command command, int number, int count) {
  if (count == 1) return std::wstring();
  char text[160];
  std::snprintf(text, sizeof text, progress_format(command), number, count);
  return platform::to_wide(text, platform::CodePage::utf8);
}

}  // namespace

bool start_thread(std::thread& thread, std::function<void()> body) {
  try {
    thread = std::thread(std::move(body));
    return true;
  } catch (const std::system_error&) {
    // Only a failure to create the thread ends here; `thread` then stays unjoinable, so destroying
    // it is harmless.
    return false;
  }
}

RunResult run_command(const RunRequest& request, RunView& view, const OperationTable& table, CommandState& state,
                      const ThreadStarter& starter) {
  // The exchange tests and claims the flag in one step. A refusal returns before the guard below
  // exists, so it does not clear the flag of the run in progress.
  if (active_run().exchange(1) != 0) {
    platform::message_box({request.owner, wait_for_run_text, product_name, platform::MessageIcon::warning,
                           platform::MessageButtons::ok});
    return RunResult::refused;
  }
  struct EndRun {
    ~EndRun() { active_run().set(0); }
  } end_run_guard;

  const Command command = effective_command(request.command, request.encryption_support);
  const CommandOperation& operation = operation_of(table, command);
  view.enable_owner(false);
  if (!view.create()) {
    view.enable_owner(true);
    return RunResult::invalid_argument;
  }
  SetupHost host{view.window(), request.dialogs, request.encryption_support, request.drive_type};
  if (!operation.setup || operation.setup(host, state) != 0) {
    platform::message_box({request.owner, setup_failure_text(command), error_caption, platform::MessageIcon::error,
                           platform::MessageButtons::ok});
    // The count -1 tells the summary that no file was reached.
    if (operation.summary) operation.summary(view.window(), state, -1, std::wstring());
    view.destroy();
    view.enable_owner(true);
    return RunResult::invalid_argument;
  }

  const std::vector<std::wstring>& paths = *request.paths;
  const int count = static_cast<int>(paths.size());
  view.show(count);
  std::wstring last_path;
  for (int i = 0; i < count; ++i) {
    const std::wstring& path = paths[static_cast<std::size_t>(i)];
    view.progress(progress_text(command, i + 1, count), path);
    view.pump();
    // The worker holds a reference to this local, so it must be joined before the loop body ends.
    FileJob job;
    job.path = path;
    const platform::WindowHandle progress_window = view.window();
    std::thread worker;
    const bool started = operation.one_file && starter(worker, [&job, &operation, &state, progress_window] {
                           job.done.set(0);
                           job.result.set(0);
                           operation.one_file(progress_window, state, job.path);
                           // Set last, because the waiting loop takes it as the end of the work.
                           job.done.set(1);
                         });
    if (!started) break;
    view.wait([&job] { return job.done.get() == 1; });
    worker.join();
    last_path = path;
    // Cancel is looked at only between files; the current one is finished first.
    if (view.cancelled()) break;
  }
  // The count is that of the selection: after Cancel during file 2 of 5 it is still 5, with the
  // path of file 2.
  if (operation.summary) operation.summary(view.window(), state, count, last_path);
  view.destroy();
  view.enable_owner(true);
  return RunResult::done;
}

bool run_active() { return active_run().get() != 0; }

}  // namespace contextmenu
