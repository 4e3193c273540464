// A fixture for runs of the tool with the modes of this build on a real key
// set: the settings a run needs, the user's key on the removable drive, the
// bases in the test's folder, typed keys and a hook on what is printed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "console_keyset.h"

namespace console_test {

// A scripted console that can act when a text is printed.
class HookedConsole : public ScriptedConsole {
 public:
  std::function<void(const std::string&)> on_write;
  std::string errors;
  void write(const std::string& text) override {
    ScriptedConsole::write(text);
    if (on_write) on_write(text);
  }
  void write_error(const std::string& text) override { errors += text; }
};

// A run of quillmark in a process of its own.
struct ToolRun {
  int code = -1;       // the exit status (the whole code on Windows)
  std::string output;  // UTF-8, line ends "\n"
};

class ModesTest : public ::testing::Test {
 protected:
  void SetUp() override;

  void set(const char* old_name, const std::string& text);
  void set(const char* old_name, std::uint32_t number);
  // Keys typed from now on (UTF-8 text; "\r" is Enter, "\x1b" ESC, "\b"
  // Backspace).
  void type(const std::string& utf8);
  // A run with a fresh console that keeps the keys typed before it.
  int run(const std::vector<std::string>& arguments);
  // The output after the banner.
  std::string out() const;
  // quillmark with `arguments` in a new process: natively, `prefix` is put
  // before the program (a program that starts it under other limits).
  ToolRun process(const std::vector<std::string>& arguments, const std::vector<std::string>& prefix = {}) const;

  // A file of the test's folder: its name as the tool takes it, and its
  // native path.
  std::string file(const std::string& name) const;
  std::filesystem::path native(const std::string& name) const { return folder_ / name; }
  void make(const std::string& name, const std::string& bytes);

  // Signs `name` through the tool with the user's key (password typed).
  void sign(const std::string& name);
  // Appends a block signed by `key` over the file's bytes, or over other
  // bytes when `false_signature`.
  void append_block(const std::string& name, cr_handle key, bool false_signature = false);

  // A key file of 288 + `extra` bytes in the test's folder: the public key
  // `id` of the key set's users.dat or admin.dat as a one-record base whose
  // extra field is `fill` bytes.
  void key_file(const std::string& name, const std::string& id, int extra = 0, std::uint8_t fill = 0);
  // The number of signature blocks at the end of a file.
  int blocks(const std::string& name) const;

  // A touch-memory reader with a tablet of `family` in it (none when
  // `family` is 0), in a simulated carrier folder of the test's own.
  void put_tablet(std::uint8_t family);
  // The USB token in a simulated PC/SC reader named "AMICON...": the
  // carrier folder "sim/tok", the reader list "sim/pcsc/readers".
  void put_token();

  testing_support::TestFolder folder_{"console-modes"};
  testing_support::EnvironmentScope carriers_;
  testing_support::SettingsRegistry registry_{folder_.path()};
  RemovableDrive drive_{folder_.path()};
  HookedConsole io_;
  std::vector<int> typed_;
};

}  // namespace console_test
