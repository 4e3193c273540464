// Drive letters. On Windows they are the system's. On Linux the setting
// ZARN_DRIVE_<letter> maps a letter to a folder, "removable:/folder" for a
// removable one ("ZARN_DRIVE_A=removable:/media/key"); a path that starts
// with a mapped "X:" then names a file in that folder, '\\' and '/' both
// separating.
#pragma once

#include <string>

namespace platform {

enum class DriveType { none, removable, fixed };

// The kind of the drive of a letter ('A'..'Z', either case); none for
// anything else or a letter without a drive.
DriveType drive_type(wchar_t letter);

#ifndef _WIN32
// The path as the system takes it: UTF-8, separators '/', a mapped drive
// letter replaced by its folder. A path on an unmapped letter is left as it
// is (and then names no file that exists).
std::string native_path(const std::wstring& path);
#endif

}  // namespace platform
