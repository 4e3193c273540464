// Signing one selected file: a block appended to it, a block added to its
// ".sgn", or a CMS signature in its ".p7s"; counted, logged, and a failure
// told in a box owned by the progress dialog.
#pragma once

#include <string>

#include "platform/message_box.h"
#include "shell/contextmenu/command_state.h"

namespace contextmenu {

// The suite's own block: appended to `path` (out is the path) or added to
// the ".sgn" `out` over the file's digest. 0 or the first failing code.
int SignAppendedOrDetached(CommandState& state, const std::string& path, const std::string& out);

// The CMS signature of `path` into `out`, an existing one there kept as
// signers to add to; the certificates it carries go to
// state.embedded_certificates. 0 or the CMS library's code (32 for a name
// the ANSI code page cannot hold).
int SignFilePkcs7(CommandState& state, const std::string& path, const std::string& out);

void SignOneFile(platform::WindowHandle progress, CommandState& state, const std::string& path);

// A core handed to the CMS library stays loaded for the process: the
// library keeps the first module it was given.
void HoldCoreForCms(const CommandState& state);

}  // namespace contextmenu
