// A SetupSystem for tests: it records each call in order, answers as the
// test scripts it, and "extracts" by copying the suite's templates into the
// folder (on Linux, where its drive letter is mapped).
#pragma once

#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "installer/setup_system.h"

namespace installer {

class RecordingSetupSystem : public SetupSystem {
 public:
  bool native_64bit() override { return system_64; }
  std::optional<std::wstring> installed_library() override { return library; }
  bool system_programs_found() override { return programs_found; }
  int extract(const std::wstring& folder) override;
  bool restart_needed() override { return files_replaced; }
  int register_server(const std::wstring& library) override;
  int import_registry(const std::wstring& file) override;
  bool program_manager(const std::vector<std::string>& commands) override;
  bool can_restart_shell() override { return shell_restartable; }
  void restart_shell() override { calls.push_back("restart shell"); }
  void reboot() override { calls.push_back("reboot"); }

  // Scripted answers.
  bool system_64 = true;
  std::optional<std::wstring> library;
  bool programs_found = true;
  std::deque<int> extract_results;  // then 0
  bool files_replaced = false;
  std::map<std::wstring, int> server_exits;  // by file name; else 0
  bool program_manager_answers = true;
  bool shell_restartable = true;

  // What was asked, in order ("extract", "register <path>", "import <path>",
  // "dde <command>", "restart shell", "reboot"), and each registry file's
  // bytes when it was imported, by file name.
  std::vector<std::string> calls;
  std::map<std::string, std::string> imported;
};

}  // namespace installer
