// UnRAR's file creation for the installer: its own creation, tried again
// after a file in use is moved aside (installer/replacing_create.h).
#include "rar.hpp"

#include "installer/locked_name.h"
#include "installer/replacing_create.h"
#include "installer/windows/replacing_file.h"
#include "platform/file_faults.h"

namespace installer {
namespace {

bool replaced = false;

class LibrarySteps : public ReplacingSteps {
 public:
  LibrarySteps(File& file, const wchar* name, uint mode) : file_(file), name_(name), mode_(mode) {}

  // The suite's file fault hook stands for a creation that fails (the
  // tests' way to fail one after a move).
  bool create() override {
    if (platform::file_fault_due(platform::FileStep::create)) return false;
    return file_.CreateOnce(name_, mode_);
  }
  std::optional<std::wstring> temp_name(const std::wstring& name) override { return locked_file_temp_name(name); }
  bool move(const std::wstring& from, const std::wstring& to) override {
    return MoveFileExW(from.c_str(), to.c_str(), 0) != 0;
  }
  bool delete_at_restart(const std::wstring& name) override {
    return MoveFileExW(name.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
  }

 private:
  File& file_;
  const wchar* name_;
  uint mode_;
};

}  // namespace

bool extraction_replaced_files() { return replaced; }

}  // namespace installer

bool CreateReplacingLocked(File* F, const wchar* Name, uint Mode) {
  installer::LibrarySteps steps(*F, Name, Mode);
  const installer::ReplacingResult result = installer::create_replacing_locked(Name, steps);
  if (result.restart_needed) installer::replaced = true;
  return result.created;
}
