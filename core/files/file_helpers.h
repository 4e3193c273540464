// The helpers every file of the core goes through: temporary folders and
// work files, whole-file reads with retries, wiping, copying and replacing
// an output by a finished work file.
#pragma once

#include <cstdio>
#include <string>

#include "core/cr_api.h"
#include "platform/file_commit.h"
#include "platform/lock.h"

namespace core {

// Held while a file name is chosen and the file created, and while a file
// is written beside its target and moved into place.
platform::Lock& file_lock();

// How often and how far apart an open is tried again.
struct Retries {
  int attempts;
  unsigned delay_ms;
};
constexpr Retries read_retries{10, 100};
constexpr Retries copy_retries{20, 100};

// The folder of APPDATA (when preferred and set), else TMP, else TEMP, with
// a separator at its end, then `name`.
std::wstring temp_dir_get(const std::wstring& name, bool prefer_app_data);

// "<TMP or TEMP>\<prefix>.<n>": the first of 1000 numbers from the
// time-stamp counter on that names nothing yet; 1 when all exist.
// The prefix defaults to "crqv".
cr_result work_file_name(const wchar_t* prefix, std::wstring& name);

// Names and creates a work file (new, owner-only, no link followed) for
// `file` under the file lock; 1 without a free name, 12 when it cannot be
// created. Its writer keeps it (FileCommit::keep) or lets it go.
cr_result work_file_create(const wchar_t* prefix, std::wstring& name, platform::FileCommit& file);

// Creates the new file of `commit` beside `path`, named "<path>.new<n>" with
// the first free of 1000 numbers from the time-stamp counter on, tried as
// `retries` say; false when none can be created. Names are taken under the
// file lock.
bool file_create_beside(const std::wstring& path, platform::FileCommit& commit, Retries retries);

// How writing a whole file beside its target went.
enum class BesideWrite { ok, not_created, not_written, not_moved };

// Commits `size` bytes to `path` (file_create_beside, then the file
// commit): over an existing file or only when nothing is there, as
// `placing` says (otherwise not_moved and the existing file stays). A file
// that does not get there is wiped and deleted, so neither a partial file
// nor stray secret bytes stay behind. Runs under the file lock.
BesideWrite file_write_beside(const std::wstring& path, const void* data, std::size_t size,
                              platform::Placing placing, Retries retries);

// Reads at most *size bytes of the file; *size becomes the number read.
// 12 when the file does not open within its tries.
cr_result file_read_all(const std::wstring& path, void* buffer, int* size, Retries retries = read_retries);

// Overwrites the file with 0xFF, then with zeros, and deletes it; 0 for a
// missing file, 47 when it cannot be opened or deleted.
cr_result file_wipe_delete(const std::wstring& path);

// Copies source to target in 8 KiB pieces through the file commit, then
// deletes the source; 1 on any failure, the source and the target staying.
cr_result file_copy(const std::wstring& source, const std::wstring& target, Retries retries = copy_retries);

// With code 0, puts the finished work file in place of the output: its
// contents are committed beside the output and renamed over it, and the old
// output is wiped only once the new one stands, so a failure loses neither
// the old output nor the work file (47). With another code, deletes the work
// file and returns the code.
cr_result file_replace(const std::wstring& work, const std::wstring& output, cr_result code,
                       Retries retries = copy_retries);

}  // namespace core
