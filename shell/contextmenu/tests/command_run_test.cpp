// The run over the selected files: set-up, one joined worker per file, the
// summary, Cancel, a worker that cannot start, a command refused while one
// runs. Meant also for ThreadSanitizer (label race).
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "../../../common/tests/message_box_recorder.h"
#include "platform/lock.h"
#include "shell/contextmenu/command_run.h"

namespace contextmenu {
namespace {

// Each call adds a string to one shared log, so a test can compare the order of steps across
// different methods and not just their number.
class FakeRunView : public RunView {
 public:
  void enable_owner(bool on) override { log.push_back(on ? "enable" : "disable"); }
  bool create() override {
    log.push_back("create");
    return creatable;
  }
  platform::WindowHandle window() override { return &window_; }
  void show(int count) override { log.push_back("show " + std::to_string(count)); }
  void progress(const std::wstring& text, const std::wstring& path) override {
    texts.push_back(text);
    // The path is narrowed character by character, which keeps it intact only for ASCII names such
    // as those the tests use.
    log.push_back("file " + std::string(path.begin(), path.end()));
  }
  void pump() override {
    if (on_pump) on_pump();
  }
  // Polls done() and calls on_pump before each 1 ms sleep. If done() already holds on entry, the
  // hook is not called at all, so a hook must not count on a fixed number of calls.
  void wait(const std::function<bool()>& done) override {
    while (!done()) {
      if (on_pump) on_pump();
      platform::sleep_ms(1);
    }
  }
  bool cancelled() override { return cancel.load(); }
  void destroy() override { log.push_back("destroy"); }

  bool creatable = true;
  // Atomic because a per-file operation may set it from a worker while the run reads it through
  // cancelled().
  std::atomic<bool> cancel{false};
  std::function<void()> on_pump;
  std::vector<std::string> log;
  // Kept apart from the log, which notes only the path of each progress call, so wording and order
  // are checked separately.
  std::vector<std::wstring> texts;

 private:
  int window_ = 0;
};

// Per-file operations that count as the real ones do: a path containing
// "bad" fails.
struct Recorder {
  // Guards files only; summaries and setups are written without it.
  std::mutex mutex;
  std::vector<std::wstring> files;
  std::vector<int> summaries;
  int setups = 0;
};

// Fills every row with the same three operations. They capture r by reference, so the recorder
// must outlive each run that uses the table, while setup_result is copied. A nonzero setup_result
// plays a failed set-up.
OperationTable table_for(Recorder& r, int setup_result = 0) {
  OperationTable table;
  for (CommandOperation& op : table) {
    op.setup = [&r, setup_result](const SetupHost&, CommandState&) {
      ++r.setups;
      return setup_result;
    };
    op.one_file = [&r](platform::WindowHandle, CommandState& state, const std::wstring& path) {
      // The lock covers the counters of the state as well, since it is held to the end of the
      // operation.
      std::lock_guard<std::mutex> guard(r.mutex);
      r.files.push_back(path);
      if (path.find(L"bad") != std::wstring::npos)
        ++state.files_failed;
      else
        ++state.files_done;
    };
    op.summary = [&r](platform::WindowHandle, CommandState&, int count, const std::wstring&) {
      r.summaries.push_back(count);
    };
  }
  // This row serves extraction: with no summary to call, the recorder's summaries stay empty after
  // such a run.
  table[3].summary = nullptr;
  return table;
}

// The request keeps a pointer to paths and not a copy, so the vector must live until the run ends.
// The defaults give a sign command with encryption present.
RunRequest request_for(const std::vector<std::wstring>& paths, Command command = Command::sign,
                       int support = encryption_present) {
  RunRequest request;
  request.command = command;
  request.paths = &paths;
  request.encryption_support = support;
  return request;
}

// A failed file does not end the run: "bad.txt" raises files_failed to 1 and "c.txt" is still
// worked on, giving 2 done. The summary receives 3, the number of files selected.
TEST(CommandRun, ASecondFileThatFailsLeavesTheThirdDoneAndCounted) {
  const std::vector<std::wstring> paths = {L"a.txt", L"bad.txt", L"c.txt"};
  Recorder r;
  FakeRunView view;
  CommandState state;
  EXPECT_EQ(run_command(request_for(paths), view, table_for(r), state), RunResult::done);
  EXPECT_EQ(r.files, paths);
  EXPECT_EQ(state.files_done, 2);
  EXPECT_EQ(state.files_failed, 1);
  EXPECT_EQ(r.summaries, std::vector<int>{3});
  // The owner is disabled before the dialog is created and enabled again only after it is
  // destroyed.
  EXPECT_EQ(view.log, (std::vector<std::string>{"disable", "create", "show 3", "file a.txt", "file bad.txt",
                                                "file c.txt", "destroy", "enable"}));
  EXPECT_EQ(view.texts, (std::vector<std::wstring>{L"Подписывается 1-й файл из 3 файлов",
                                                   L"Подписывается 2-й файл из 3 файлов",
                                                   L"Подписывается 3-й файл из 3 файлов"}));
  EXPECT_FALSE(run_active());
}

// A single file gives an empty text, and so does extraction even with two files. Unknown
// encryption support keeps the decryption wording, while absent support turns a decrypt command
// into signing, wording included.
TEST(CommandRun, ProgressTextsFollowTheCommandThatRuns) {
  const std::vector<std::wstring> one = {L"a.txt"};
  const std::vector<std::wstring> two = {L"a.txt", L"b.txt"};
  struct Case {
    const std::vector<std::wstring>* paths;
    Command command;
    int support;
    std::wstring first;
  } cases[] = {
      {&one, Command::sign, encryption_present, L""},
      {&two, Command::encrypt, encryption_present, L"Зашифровывается 1-й файл из 2 файлов"},
      {&two, Command::decrypt, encryption_unknown, L"Расшифровывается 1-й файл из 2 файлов"},
      {&two, Command::decrypt, encryption_absent, L"Подписывается 1-й файл из 2 файлов"},
      {&two, Command::extract, encryption_present, L""},
  };
  for (const Case& c : cases) {
    Recorder r;
    FakeRunView view;
    CommandState state;
    run_command(request_for(*c.paths, c.command, c.support), view, table_for(r), state);
    // Must be fatal, because front() on an empty vector on the next line would be undefined.
    ASSERT_FALSE(view.texts.empty());
    EXPECT_EQ(view.texts.front(), c.first);
    // Extraction has no summary.
    EXPECT_EQ(r.summaries.size(), c.command == Command::extract && c.support != encryption_absent ? 0u : 1u);
  }
}

// Cancel is looked at between files: the first one completes and counts as done, the other two are
// never handed over. The summary still runs and receives 3, the selected number, not 1.
TEST(CommandRun, CancelDuringTheFirstFileFinishesItAndStops) {
  const std::vector<std::wstring> paths = {L"a.txt", L"b.txt", L"c.txt"};
  Recorder r;
  FakeRunView view;
  OperationTable table = table_for(r);
  // A copy of the original operation, taken before the row is replaced, so the wrapper can still
  // call it. Row 0 is the one the default sign command uses.
  auto plain = table[0].one_file;
  table[0].one_file = [&view, plain](platform::WindowHandle w, CommandState& s, const std::wstring& path) {
    view.cancel = true;  // the user presses Cancel while the file is worked on
    plain(w, s, path);
  };
  CommandState state;
  EXPECT_EQ(run_command(request_for(paths), view, table, state), RunResult::done);
  EXPECT_EQ(r.files, std::vector<std::wstring>{L"a.txt"});
  EXPECT_EQ(state.files_done, 1);
  EXPECT_EQ(r.summaries, std::vector<int>{3});
}

TEST(CommandRun, AWorkerThatCannotStartEndsTheRunWithItsSummary) {
  const std::vector<std::wstring> paths = {L"a.txt", L"b.txt", L"c.txt"};
  Recorder r;
  FakeRunView view;
  CommandState state;
  // Counts the attempts to start a worker. The second attempt returns false, so "b.txt" is not
  // worked on, and "c.txt" is not tried after it. The run still reports done, calls the summary
  // and enables the owner.
  int started = 0;
  const ThreadStarter second_fails = [&started](std::thread& thread, std::function<void()> body) {
    if (++started == 2) return false;
    return start_thread(thread, std::move(body));
  };
  EXPECT_EQ(run_command(request_for(paths), view, table_for(r), state, second_fails), RunResult::done);
  EXPECT_EQ(r.files, std::vector<std::wstring>{L"a.txt"});
  EXPECT_EQ(r.summaries, std::vector<int>{3});
  EXPECT_EQ(view.log.back(), "enable");
}

// The nested command is issued from the pump of the outer run. It must be refused before it
// touches its own view or set-up, hence the empty log and zero setups, and the outer run must go
// on to finish both files.
TEST(CommandRun, ACommandDeliveredByThePumpIsRefusedWhileARunIsActive) {
  const std::vector<std::wstring> paths = {L"a.txt", L"b.txt"};
  Recorder r;
  FakeRunView view;
  CommandState state;
  MessageBoxRecorder boxes;
  const OperationTable table = table_for(r);
  int nested = 0;
  // Starts as done, so the later check fails if the hook never ran.
  RunResult refused = RunResult::done;
  view.on_pump = [&] {
    // The pump may run many times during a run. Only its first call issues the nested command, as
    // each refusal shows a box and exactly one is expected.
    if (nested++ != 0) return;
    FakeRunView second;
    Recorder other;
    refused = run_command(request_for(paths, Command::encrypt), second, table_for(other), state);
    EXPECT_TRUE(second.log.empty());
    EXPECT_EQ(other.setups, 0);
  };
  EXPECT_EQ(run_command(request_for(paths), view, table, state), RunResult::done);
  EXPECT_EQ(refused, RunResult::refused);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Ждите окончания текущей операции.");
  EXPECT_EQ(r.files, paths);
  EXPECT_FALSE(run_active());
  // Once the run has ended, a command runs again.
  Recorder again;
  FakeRunView third;
  EXPECT_EQ(run_command(request_for(paths), third, table_for(again), state), RunResult::done);
  EXPECT_EQ(again.files, paths);
}

// The set-up returns 1, so no file is reached and "show" is missing from the log: the set-up runs
// between creating the dialog and showing it. The last case has encryption absent, so an encrypt
// command reports in the words of signing.
TEST(CommandRun, AFailedSetUpTellsTheCommandAndReleasesOnly) {
  const std::vector<std::wstring> paths = {L"a.txt"};
  struct Case {
    Command command;
    int support;
    const char* text;
    bool summary;
  } cases[] = {
      {Command::sign, encryption_present, "Файлы не подписаны!", true},
      {Command::encrypt, encryption_present, "Файлы не зашифрованы!", true},
      {Command::decrypt, encryption_unknown, "Файлы не расшифрованы!", true},
      {Command::extract, encryption_present, "Файлы не извлечены!", false},
      {Command::encrypt, encryption_absent, "Файлы не подписаны!", true},
  };
  for (const Case& c : cases) {
    Recorder r;
    FakeRunView view;
    CommandState state;
    // Declared inside the loop so that each case counts its own boxes.
    MessageBoxRecorder boxes;
    EXPECT_EQ(run_command(request_for(paths, c.command, c.support), view, table_for(r, 1), state),
              RunResult::invalid_argument);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, c.text);
    EXPECT_EQ(boxes.boxes[0].caption, "Ошибка");
    // The summary is called with -1 in place of a file count when the set-up failed; extraction
    // has no summary to call.
    EXPECT_EQ(r.summaries, c.summary ? std::vector<int>{-1} : std::vector<int>{});
    EXPECT_TRUE(r.files.empty());
    EXPECT_EQ(view.log, (std::vector<std::string>{"disable", "create", "destroy", "enable"}));
  }
}

// With no dialog made there is nothing to destroy, so "destroy" is missing from the log, yet the
// owner must be enabled again. Zero setups show that the dialog is created before the set-up runs.
TEST(CommandRun, ADialogThatCannotBeMadeGivesBackTheOwner) {
  const std::vector<std::wstring> paths = {L"a.txt"};
  Recorder r;
  FakeRunView view;
  view.creatable = false;
  CommandState state;
  EXPECT_EQ(run_command(request_for(paths), view, table_for(r), state), RunResult::invalid_argument);
  EXPECT_EQ(view.log, (std::vector<std::string>{"disable", "create", "enable"}));
  EXPECT_EQ(r.setups, 0);
}

}  // namespace
}  // namespace contextmenu
