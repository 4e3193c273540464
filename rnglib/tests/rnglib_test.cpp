#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/library.h"
#include "rnglib/random_events.h"

#ifdef _WIN32
#include <windows.h>

#include <thread>
#else
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using rnglib::EventKind;
using rnglib::InputEvent;
using rnglib::ScriptResult;

namespace {

using GetRandomNumbersFn = int (*)(void*, unsigned char*, int, void*);

struct ExportRow {
  int ordinal;
  const char* name;
  int exported;
  int ordinal_only;
};
const ExportRow kRows[] = {
#include "zarn_rnglib_export_rows.inc"
};

class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = platform::load_library(RNGLIB_DLL_NAME);
    ASSERT_NE(library_, nullptr);
    get_ = reinterpret_cast<GetRandomNumbersFn>(platform::library_symbol(library_, "GetRandomNumbers"));
    ASSERT_NE(get_, nullptr);
  }
  void TearDown() override {
    platform::set_environment(rnglib::script_variable, L"");
    platform::free_library(library_);
  }
  void script(const std::string& text) {
    platform::set_environment(rnglib::script_variable, platform::to_wide(text, platform::CodePage::utf8));
  }
  platform::LibraryHandle library_ = nullptr;
  GetRandomNumbersFn get_ = nullptr;
};

std::string keys_script(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "key " + std::to_string(65 + i % 26) + " " + std::to_string(1000 * i + 37 * i * i) + "\n";
  return text;
}

}  // namespace

// ---- Loading --------------------------------------------------------------

TEST_F(Library, EveryExportByNameAndOrdinal) {
  for (const ExportRow& row : kRows) {
    void* by_name = platform::library_symbol(library_, row.name);
    void* by_ordinal = platform::library_symbol(library_, row.ordinal);
    if (row.exported) {
      EXPECT_NE(by_name, nullptr) << row.name;
      EXPECT_EQ(by_ordinal, by_name) << row.name;
    } else {
      EXPECT_EQ(by_name, nullptr) << row.name;
    }
  }
  EXPECT_EQ(platform::library_symbol(library_, 1), reinterpret_cast<void*>(get_));
  EXPECT_EQ(platform::library_symbol(library_, 2), nullptr);
}

#ifndef _WIN32
TEST(LibraryName, IsExactlyLibZud64OnLinux) {
  const std::string folder = platform::from_wide(platform::program_directory(), platform::CodePage::utf8);
  std::FILE* f = std::fopen((folder + "libZud64.so").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}
#endif

// ---- Scripted input -------------------------------------------------------

TEST_F(Library, ScriptedFillDiffersBetweenCallsAndCoversEveryByte) {
  script(keys_script(64) + "click 10 20 70000\nmove 11 21 70100; move 12 22 70200\n");
  for (int count : {72, 1, 33, 1000}) {
    std::vector<unsigned char> a(count + 8, 0xCC), b(count + 8, 0xCC);
    ASSERT_EQ(get_(nullptr, a.data(), count, nullptr), 1) << count;
    ASSERT_EQ(get_(nullptr, b.data(), count, nullptr), 1) << count;
    // The same input gives other bytes: the system's generator is mixed in.
    if (count >= 8) {
      EXPECT_NE(std::vector<unsigned char>(a.begin(), a.begin() + count),
                std::vector<unsigned char>(b.begin(), b.begin() + count));
    }
    // Nothing past the count is written.
    for (int i = count; i < count + 8; ++i) EXPECT_EQ(a[i], 0xCC);
  }
  // A long output has no repeated 32-byte blocks.
  std::vector<unsigned char> big(1024);
  ASSERT_EQ(get_(nullptr, big.data(), 1024, nullptr), 1);
  for (int i = 0; i < 32; ++i)
    for (int j = i + 1; j < 32; ++j) EXPECT_NE(std::memcmp(&big[32 * i], &big[32 * j], 32), 0);
}

TEST_F(Library, CancelAndBadArgumentsLeaveTheBufferUntouched) {
  unsigned char buffer[72];
  const struct {
    std::string script;
    unsigned char* buffer;
    int count;
  } cases[] = {
      {"cancel", buffer, 72},
      {keys_script(10) + "escape\n" + keys_script(60), buffer, 72},
      {"key 65", buffer, 72},          // malformed: no time
      {"key 65 1\nbogus 1 2", buffer, 72},
      {keys_script(64), buffer, 0},
      {keys_script(64), buffer, -5},
      {keys_script(64), nullptr, 72},
  };
  for (const auto& c : cases) {
    std::memset(buffer, 0x5A, sizeof buffer);
    script(c.script);
    EXPECT_EQ(get_(nullptr, c.buffer, c.count, nullptr), 0) << c.script.substr(0, 40) << " " << c.count;
    for (unsigned char byte : buffer) ASSERT_EQ(byte, 0x5A);
  }
}

TEST_F(Library, ScriptFromAFile) {
  const std::wstring path = L"rnglib_script.txt";
  std::FILE* f = platform::open_file(path, "wb");
  ASSERT_NE(f, nullptr);
  const std::string text = "# a recorded session\r\n" + keys_script(64);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  platform::set_environment(rnglib::script_variable, path);
  unsigned char buffer[72] = {};
  EXPECT_EQ(get_(nullptr, buffer, 72, nullptr), 1);
  EXPECT_NE(std::vector<unsigned char>(buffer, buffer + 72), std::vector<unsigned char>(72, 0));
  platform::delete_file(path);
}

TEST(RandomScript, Parses) {
  std::vector<InputEvent> events;
  ASSERT_EQ(rnglib::parse_script("key 65 100 # A\n\nclick -5 7 200; move 3 4 250\r\n", events), ScriptResult::events);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, EventKind::key);
  EXPECT_EQ(events[0].code, 65u);
  EXPECT_EQ(events[0].time, 100u);
  EXPECT_EQ(events[1].kind, EventKind::click);
  EXPECT_EQ(events[1].x, -5);
  EXPECT_EQ(events[1].y, 7);
  EXPECT_EQ(events[2].kind, EventKind::move);
  EXPECT_EQ(events[2].time, 250u);

  const struct {
    const char* text;
    ScriptResult result;
  } cases[] = {
      {"cancel", ScriptResult::cancel},
      {"  cancel  \n", ScriptResult::cancel},
      {"key 1 1\nescape\nkey 2 2", ScriptResult::cancel},
      {"", ScriptResult::malformed},
      {"# only a comment", ScriptResult::malformed},
      {"key 65", ScriptResult::malformed},
      {"key 65 1 2", ScriptResult::malformed},
      {"key 70000 1", ScriptResult::malformed},
      {"key -1 1", ScriptResult::malformed},
      {"click 1 2", ScriptResult::malformed},
      {"move 1 x 3", ScriptResult::malformed},
      {"key 1 99999999999999999999999", ScriptResult::malformed},
      {"cancel now", ScriptResult::malformed},
      {"press 1 1", ScriptResult::malformed},
  };
  for (const auto& c : cases) EXPECT_EQ(rnglib::parse_script(c.text, events), c.result) << c.text;
  EXPECT_EQ(rnglib::parse_script(std::string(rnglib::max_script_bytes + 1, ' '), events), ScriptResult::malformed);
}

TEST(RandomMixing, OutputDependsOnEveryEventFieldAndTheSystemBytes) {
  std::vector<InputEvent> events(3);
  for (int i = 0; i < 3; ++i) events[i] = InputEvent{EventKind::key, 65u + i, i, -i, 1000u * i};
  std::uint8_t os[64] = {};
  auto derive = [&](const std::vector<InputEvent>& e) {
    std::vector<std::uint8_t> out(40);
    rnglib::derive_random(e, os, sizeof os, out.data(), out.size());
    return out;
  };
  const auto base = derive(events);
  EXPECT_EQ(derive(events), base);  // a function of its input alone
  EXPECT_NE(std::vector<std::uint8_t>(base.begin(), base.begin() + 32),
            std::vector<std::uint8_t>(base.begin() + 8, base.begin() + 40));
  auto changed = events;
  changed[1].time += 1;  // the timing counts
  EXPECT_NE(derive(changed), base);
  changed = events;
  changed[2].code = 66;
  EXPECT_NE(derive(changed), base);
  changed = events;
  changed[0].kind = EventKind::move;
  EXPECT_NE(derive(changed), base);
  changed = events;
  changed[0].y = 5;
  EXPECT_NE(derive(changed), base);
  os[63] ^= 1;
  EXPECT_NE(derive(events), base);
}

#ifndef _WIN32

// ---- The terminal ---------------------------------------------------------

namespace {

// Runs GetRandomNumbers in a child process of its own session; `feed` gets
// the master side of a new terminal that the child has as its controlling
// one, or -1 when the child has no terminal at all. The child's answer is
// its exit code (2 when the call filled the buffer, 1 when it returned 0
// and left it untouched, 3 otherwise).
int call_in_child(GetRandomNumbersFn get, bool with_terminal, const std::string& keys) {
  int master = -1, slave = -1;
  if (with_terminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    setsid();
    if (with_terminal) {
      close(master);
      if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(4);
    }
    unsigned char buffer[72];
    std::memset(buffer, 0x5A, sizeof buffer);
    int result = get(nullptr, buffer, 72, nullptr);
    bool untouched = true;
    for (unsigned char b : buffer) untouched = untouched && b == 0x5A;
    _exit(result != 0 && !untouched ? 2 : result == 0 && untouched ? 1 : 3);
  }
  if (with_terminal) {
    close(slave);
    // Keys typed before the library has put the terminal into raw mode
    // would meet the line discipline instead: wait for it, as a user would
    // wait for the prompt.
    termios mode{};
    for (int i = 0; i < 10000; ++i) {
      if (tcgetattr(master, &mode) == 0 && (mode.c_lflag & ICANON) == 0) break;
      usleep(1000);
    }
    for (char key : keys) {
      usleep(2000);  // keys one by one, as typed
      if (write(master, &key, 1) != 1) break;
    }
  }
  // A child that still waits for keys after 60 s has hung: the test fails
  // instead of waiting for ever.
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 6000 && (done = waitpid(child, &status, WNOHANG)) == 0; ++i) usleep(10000);
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  if (master >= 0) close(master);
  return done != 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(Library, TerminalCollectsKeysAndEscapeBreaksOff) {
  std::string keys;
  for (int i = 0; i < 70; ++i) keys += static_cast<char>('a' + i % 26);
  EXPECT_EQ(call_in_child(get_, true, keys), 2);
  // An arrow key's sequence is one key, not an Escape.
  EXPECT_EQ(call_in_child(get_, true, "\x1b[A" + keys), 2);
  EXPECT_EQ(call_in_child(get_, true, "abc\x1b"), 1);
  EXPECT_EQ(call_in_child(get_, true, "abc\x03"), 1);  // Ctrl+C
  EXPECT_EQ(call_in_child(get_, false, ""), 1);         // no terminal: nothing to ask
}

#else

// ---- The window (under Wine) ---------------------------------------------

namespace {

// Posts input to the library's window from another thread, as the user would.
void drive_window(const std::vector<std::pair<UINT, WPARAM>>& input, HWND* seen) {
  HWND window = nullptr;
  for (int i = 0; i < 500 && window == nullptr; ++i) {
    window = FindWindowW(L"ZarnRandomNumbers", nullptr);
    if (window == nullptr) Sleep(10);
  }
  *seen = window;
  if (window == nullptr) return;
  for (const auto& m : input) PostMessageW(window, m.first, m.second, MAKELPARAM(m.second % 300, m.second % 100));
}

}  // namespace

TEST_F(Library, WindowCollectsPostedInputAndEscapeBreaksOff) {
  std::vector<std::pair<UINT, WPARAM>> input;
  for (int i = 0; i < 40; ++i) input.push_back({WM_KEYDOWN, WPARAM('A' + i % 26)});
  for (int i = 0; i < 20; ++i) input.push_back({WM_MOUSEMOVE, WPARAM(i)});
  for (int i = 0; i < 10; ++i) input.push_back({WM_LBUTTONDOWN, WPARAM(i)});
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                               nullptr);
  // Wine makes no window without a display: the window tests run under Xvfb.
  if (owner == nullptr) GTEST_SKIP() << "no display for windows (run under Xvfb)";

  HWND seen = nullptr;
  std::thread driver(drive_window, input, &seen);
  unsigned char buffer[72];
  std::memset(buffer, 0x5A, sizeof buffer);
  int result = get_(owner, buffer, 72, nullptr);
  driver.join();
  ASSERT_NE(seen, nullptr) << "no window appeared";
  EXPECT_EQ(result, 1);
  EXPECT_NE(std::vector<unsigned char>(buffer, buffer + 72), std::vector<unsigned char>(72, 0x5A));
  EXPECT_FALSE(IsWindow(seen));         // destroyed
  EXPECT_TRUE(IsWindowEnabled(owner));  // the owner is usable again

  std::thread canceller(drive_window, std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, 'Q'}, {WM_KEYDOWN, VK_ESCAPE}},
                        &seen);
  std::memset(buffer, 0x5A, sizeof buffer);
  EXPECT_EQ(get_(owner, buffer, 72, nullptr), 0);
  canceller.join();
  for (unsigned char byte : buffer) EXPECT_EQ(byte, 0x5A);
  EXPECT_FALSE(IsWindow(seen));
  DestroyWindow(owner);
}

#endif
