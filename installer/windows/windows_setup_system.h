// The installer's system on Windows: the registry through the suite's
// parameter module, programs from the system's folder only, UnRAR,
// Program Manager over DDE, Explorer and the restart.
#pragma once

#include <string>

#include "installer/setup_system.h"

namespace installer {

class WindowsSetupSystem : public SetupSystem {
 public:
  explicit WindowsSetupSystem(std::wstring archive) : archive_(std::move(archive)) {}

  bool native_64bit() override;
  std::optional<std::wstring> installed_library() override;
  bool system_programs_found() override;
  int extract(const std::wstring& folder) override;
  bool restart_needed() override;
  int register_server(const std::wstring& library) override;
  int import_registry(const std::wstring& file) override;
  bool program_manager(const std::vector<std::string>& commands) override;
  bool can_restart_shell() override;
  void restart_shell() override;
  void reboot() override;

 private:
  std::wstring archive_;
};

}  // namespace installer
