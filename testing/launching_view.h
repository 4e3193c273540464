// The recording dialog view whose launches really start the programs, for
// tests that hand files on to recorders standing in for Word or an editor.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/launcher.h"
#include "testing/fake_dialog_view.h"

namespace testing_support {

class LaunchingView : public FakeDialogView {
 public:
  bool start_program(const std::wstring& program, const std::vector<std::wstring>& arguments) override {
    FakeDialogView::start_program(program, arguments);
    return platform::start_program(program, arguments);
  }
  bool shell_open(const std::wstring& folder, const std::wstring& file) override {
    FakeDialogView::shell_open(folder, file);
    return platform::shell_open(folder, file);
  }
};

// The lines a recorder (argument_recorder) wrote to `log`, once it has
// written them (up to 20 s).
inline std::vector<std::string> recorded_lines(const std::filesystem::path& log) {
  for (int i = 0; i < 200 && !std::filesystem::exists(log); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace testing_support
