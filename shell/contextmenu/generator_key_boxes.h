// The generator of a command's context keyed before its key signs: the
// shared steps in this program's boxes, a carrier waited for in the tablet
// dialog's poll-only form.
#pragma once

#include <functional>
#include <string>

#include "platform/message_box.h"
#include "shell/contextmenu/command_state.h"

namespace contextmenu {

// Waits with `prompt` shown until a carrier answers: false on Cancel.
using CarrierWait = std::function<bool(const std::string& prompt)>;

// "prnd.db3" in the folder of `path` (through its last backslash).
std::string MakePrndPath(const std::string& path);

// `which` 0: the signature key's medium, 1: the main key's. 0 when the
// generator is keyed, 1 after "Внимание! Ключи не созданы!".
int InitPrndKey(platform::WindowHandle owner, CommandState& state, int which, const CarrierWait& wait);

}  // namespace contextmenu
