// Loading a dynamic library and finding its exports by name or by ordinal.
// A Windows name ("zarn_viz64.dll", with or without a folder) is mapped on
// Linux to lib<base>.so in the same folder, matched case-insensitively; a
// bare name is looked for beside the running program first.
#pragma once

#include <string>

namespace platform {

using LibraryHandle = void*;

LibraryHandle load_library(const std::wstring& name);
void* library_symbol(LibraryHandle library, const char* name);
void* library_symbol(LibraryHandle library, int ordinal);
void free_library(LibraryHandle library);

// Folder of the running program, with a trailing separator.
std::wstring program_directory();

}  // namespace platform
