// Loading a dynamic library and finding its exports by name or by ordinal.
// A Windows name ("zarn_viz64.dll", with or without a folder) is mapped on
// Linux to lib<base>.so in the same folder, matched case-insensitively; a
// bare name is looked for beside the running program first.
#pragma once

#include <string>

namespace platform {

using LibraryHandle = void*;

LibraryHandle load_library(const std::wstring& name);

// As load_library, but a bare name is looked for only beside the running
// program and in the system's folders, never in the current folder (where
// anyone who can write a file could plant a library of that name).
LibraryHandle load_library_no_current_folder(const std::wstring& name);
void* library_symbol(LibraryHandle library, const char* name);
void* library_symbol(LibraryHandle library, int ordinal);
void free_library(LibraryHandle library);

// Folder of the running program, with a trailing separator.
std::wstring program_directory();

// Full path of the module (library or program) that holds `address`: a
// library finds its own file with the address of one of its functions.
// Empty when the system cannot tell.
std::wstring module_path(const void* address);

}  // namespace platform
