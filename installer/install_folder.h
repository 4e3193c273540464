// The installation folder: the default one, the previous installation's,
// the kind of installation they make, and the folder's own rules.
#pragma once

#include <optional>
#include <string>

namespace installer {

// What the installation does to what is there.
enum class InstallKind : int { update_in_place = 0, fresh = 1, update_elsewhere = 2 };

// The `ProgramFiles` value up to and including its first backslash, then
// "Quillmark"; "C:\Quillmark" when it is unset or has no backslash.
std::wstring default_install_folder(const std::wstring& program_files);

// The folder of the installed core library (`dll_path` cut at its last
// backslash); nothing for an empty value or one without a backslash.
std::optional<std::wstring> previous_install_folder(const std::wstring& dll_path);

// The kind once a previous installation is taken over (silently, or after
// Yes): in place without a folder option, else in place only when the
// chosen folder is the previous one letter for letter.
InstallKind kind_over_previous(bool folder_option, const std::wstring& chosen, const std::wstring& previous);

// The folder as typed, without one trailing quotation mark and then one
// trailing backslash.
std::wstring trim_install_folder(std::wstring folder);

// Whether the folder may go into the registry files, the batch file and
// command lines: absolute ("X:\..." or "\\server\share..."), not empty,
// without '"', '<', '>', '|', '*', '?', a second ':' or a control
// character.
bool install_folder_acceptable(const std::wstring& folder);

}  // namespace installer
