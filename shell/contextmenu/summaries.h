// What each command says after its last file, and the release of what the
// set-up holds. `count` is the number of selected files; -1 (a set-up that
// failed) only releases.
#pragma once

#include <string>

#include "platform/message_box.h"
#include "shell/contextmenu/command_state.h"

namespace contextmenu {

// The summary texts; empty when none is shown.
std::string SignSummaryText(const CommandState& state, int count, const std::string& last_path,
                            const std::string& identifier);
std::string EncryptSummaryText(const CommandState& state, int count, const std::string& last_path);
std::string DecryptSummaryText(const CommandState& state, int count, const std::string& last_path);

void ShowSignSummary(platform::WindowHandle progress, CommandState& state, int count, const std::string& last_path);
void ShowEncryptSummary(platform::WindowHandle progress, CommandState& state, int count,
                        const std::string& last_path);
void ShowDecryptSummary(platform::WindowHandle progress, CommandState& state, int count,
                        const std::string& last_path);

}  // namespace contextmenu
