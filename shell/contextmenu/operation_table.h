// What each command does, as the run calls it: the set-up before the first
// file (on the caller's thread, the progress dialog the owner), the
// operation on one file (on a worker) and the summary after the last (given
// the count of selected files, or -1 after a failed set-up: then it only
// releases what the set-up holds).
#pragma once

#include <array>
#include <functional>
#include <string>

#include "shell/contextmenu/command_setup.h"
#include "shell/contextmenu/commands.h"

namespace contextmenu {

struct CommandOperation {
  std::function<int(const SetupHost& host, CommandState& state)> setup;
  std::function<void(platform::WindowHandle progress, CommandState& state, const std::wstring& path)> one_file;
  // Empty for extraction, which has none.
  std::function<void(platform::WindowHandle progress, CommandState& state, int count, const std::wstring& last_path)>
      summary;
};

using OperationTable = std::array<CommandOperation, 4>;

inline const CommandOperation& operation_of(const OperationTable& table, Command command) {
  return table[static_cast<std::size_t>(command)];
}

// The set-ups of this module alone.
OperationTable setup_table();

// The whole table: the set-ups, the per-file operations and the summaries
// (the paths handed to them in UTF-8).
OperationTable extension_table();

// What every summary ends with: the keys and the context closed, the core
// and the ASN.1 library freed (the CMS library stays loaded).
void release_after_run(CommandState& state);

}  // namespace contextmenu
