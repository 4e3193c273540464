// The signing set and the encryption set of the settings, read anew for
// every command; the first required one missing is told with its new name.
#pragma once

#include "platform/drives.h"
#include "platform/message_box.h"
#include "shell/contextmenu/command_state.h"

namespace contextmenu {

inline constexpr const char missing_setting_text[] =
    "Ошибка чтения параметра реестра!\n\nИмя параметра:\nHCU\\SOFTWARE\\Korvane\\Quillmark60\\%s";

using DriveTypeOf = std::function<platform::DriveType(wchar_t letter)>;

// Both 0 on success, 1 after their message; they fill the set, the key
// paths and (signing) the library, slot and store paths of `state`. With
// the key in files, the signing set checks that it lies on a removable
// disk right after tm_use.
int ReadSignSettings(platform::WindowHandle owner, CommandState& state,
                     const DriveTypeOf& drive_type = platform::drive_type);
int ReadCryptSettings(platform::WindowHandle owner, CommandState& state);

// The folder of a library path through its last backslash; "" when none.
std::string library_folder_of(const std::string& path);

}  // namespace contextmenu
