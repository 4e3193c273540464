// File-system calls the core builds its file helpers on. Paths are wide;
// on Linux both '\\' and '/' separate folders.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// Whether anything exists at `path`. A path that cannot be examined for
// lack of access counts as existing.
bool path_exists(const std::wstring& path);

// Creates a new file for binary writing: fails when the name exists (a
// link included, which is never followed); owner-only where the system
// has such a notion.
std::FILE* create_new_file(const std::wstring& path);

// Renames `from` to `to`, replacing `to` when it exists. Both renames may
// be failed by a fault the tests arm (file_faults.h).
bool rename_over(const std::wstring& from, const std::wstring& to);

// Renames `from` to `to` only when nothing is at `to` (false, and nothing
// moved, when something is).
bool rename_no_replace(const std::wstring& from, const std::wstring& to);

// Gives the file at `existing` the second name `name` (same volume; fails
// when `name` exists or the file system has no hard links).
bool hard_link(const std::wstring& existing, const std::wstring& name);

bool delete_file(const std::wstring& path);

// Makes one folder (its parent must exist); true when it exists afterwards.
bool make_folder(const std::wstring& path);

// Makes sure that `path` is a folder of this user's alone: created when
// missing (owner-only on Linux; on Windows it takes the parent's rights,
// which for the user's temporary folder are the user's), refused when it is
// a link or, on Linux, another user's or open to others.
bool make_private_folder(const std::wstring& path);

// Makes a read-only file writable (on Linux: gives its owner the write
// permission); false when the file cannot be examined or changed.
bool clear_read_only(const std::wstring& path);

// The value of an environment variable; empty when unset.
std::wstring environment(const char* name);

// Sets (or, with an empty value, removes) an environment variable of the process.
bool set_environment(const char* name, const std::wstring& value);

// Low 32 bits of the processor's time-stamp counter.
std::uint32_t time_stamp_low();

// Length of an open file (64-bit), leaving it positioned at its start;
// -1 on failure.
std::int64_t file_length(std::FILE* file);

// The size of the ordinary file at `path`; -1 when there is none (a folder
// or a device included) or it cannot be examined.
std::int64_t file_size(const std::wstring& path);

// Whether two paths name the same existing file (the same volume and file
// number on Windows, device and inode elsewhere), however they are spelled.
bool same_file(const std::wstring& a, const std::wstring& b);

// Seeks in an open file with a 64-bit offset.
bool file_seek(std::FILE* file, std::int64_t offset, int origin);

}  // namespace platform
