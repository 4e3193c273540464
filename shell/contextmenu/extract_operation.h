// The signed data of a ".p7s" written beside it under the name without
// ".p7s", after asking before an existing file is replaced. Neither counted
// nor logged; every outcome told in a box owned by the progress dialog.
#pragma once

#include <string>

#include "platform/message_box.h"
#include "shell/contextmenu/command_state.h"

namespace contextmenu {

void ExtractP7sData(platform::WindowHandle progress, CommandState& state, const std::string& path);

}  // namespace contextmenu
