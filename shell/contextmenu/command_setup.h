// The set-up of each command before its first file: settings, libraries,
// context and key. Each gives 0 when the run may start, 1 after its message
// (every box owned by `owner`, the hidden progress dialog).
#pragma once

#include "shell/contextmenu/command_state.h"
#include "shell/contextmenu/key_dialogs.h"
#include "shell/contextmenu/settings_read.h"

namespace contextmenu {

struct SetupHost {
  platform::WindowHandle owner = nullptr;
  KeyDialogs* dialogs = nullptr;
  int encryption_support = 0;
  DriveTypeOf drive_type = platform::drive_type;
};

int InitSignSession(const SetupHost& host, CommandState& state);
int InitEncryptSession(const SetupHost& host, CommandState& state);
int InitDecryptSession(const SetupHost& host, CommandState& state);
int InitExtractSession(const SetupHost& host, CommandState& state);

// The message for a network key table that does not load.
void ShowEncryptError(platform::WindowHandle owner, int code, const std::string& file);

}  // namespace contextmenu
