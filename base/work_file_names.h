// The names of work files and of the new files written beside a target:
// pure computations, the file system is asked elsewhere which are free.
#pragma once

#include <cstdint>
#include <string>

// The folder with a separator at its end ("\\" unless it ends in "\\" or
// "/"); an empty folder stays empty.
std::wstring folder_with_separator(std::wstring folder);

// "<folder>\<prefix>.<number>"; the prefix defaults to "crqv".
std::wstring work_file_name_at(const std::wstring& folder, const wchar_t* prefix, std::uint32_t number);

// "<path>.<tag><number>", e.g. "user.key.new1234" for a new file that is
// to replace "user.key".
std::wstring name_beside(const std::wstring& path, const wchar_t* tag, std::uint32_t number);

// How many numbers from a start are tried before no name is free.
constexpr std::uint32_t work_file_name_tries = 1000;
