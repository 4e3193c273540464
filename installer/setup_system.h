// What the installer asks of the system beyond its own folder's files: the
// previous installation, the archive, registration, the registry files,
// Program Manager, Explorer and the restart. The Windows program answers
// with the real thing; tests record the calls and script the answers.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace installer {

// An exit code for a program that could not be started.
constexpr int not_started = -1;

class SetupSystem {
 public:
  virtual ~SetupSystem() = default;

  // The system's processor is 64-bit.
  virtual bool native_64bit() = 0;
  // The installed core library's path (`dll_path`), when there is one.
  virtual std::optional<std::wstring> installed_library() = 0;
  // regsvr32, regedit and taskkill are found in the system's folder.
  virtual bool system_programs_found() = 0;

  // The archive into the folder: 0 done, 1 unreadable, 2 a file could not
  // be written.
  virtual int extract(const std::wstring& folder) = 0;
  // A file in use was replaced and its old copy goes at the next restart.
  virtual bool restart_needed() = 0;

  // regsvr32's exit code for the library (not_started when it did not run).
  virtual int register_server(const std::wstring& library) = 0;
  // The registry file imported into the machine key's 32-bit view: the
  // importer's exit code.
  virtual int import_registry(const std::wstring& file) = 0;

  // Program Manager's execute transactions, in order; false when there is
  // no conversation or one is refused.
  virtual bool program_manager(const std::vector<std::string>& commands) = 0;

  // Explorer can be started again as the interactive user.
  virtual bool can_restart_shell() = 0;
  // Explorer ended and started again.
  virtual void restart_shell() = 0;
  virtual void reboot() = 0;
};

}  // namespace installer
