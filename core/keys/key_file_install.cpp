/*
 * Puts a new key file in place under a name that must not be taken yet. The data is first written
 * in full to a file of its own beside the target and then moved there without replacing, so the
 * target name never shows a half-written key. The whole run holds the file lock, and a staged file
 * that cannot be used goes to file_wipe_delete.
 */
#include "core/keys/key_file_install.h"

#include <cstdio>

#include "core/file_helpers.h"
#include "core/library_state.h"
#include "core/result_codes.h"
#include "platform/file_system.h"
#include "platform/lock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include "platform/codepage.h"
#endif

namespace core {
namespace {

constexpr int create_attempts = 10;
constexpr unsigned create_delay_ms = 100;

// A new, exclusively created file beside `path`: "<path>.new<n>".
std::FILE* create_beside(const std::wstring& path, std::wstring& name) {
  // The numbers start at a time stamp, so leftovers of earlier runs are seldom met: a start of
  // 5000 tries ".new5000" to ".new5999".
  std::uint32_t start = platform::time_stamp_low();
  for (std::uint32_t j = 0; j < 1000; ++j) {
    name = path + L".new" + std::to_wstring(start + j);
    if (platform::path_exists(name)) continue;
    if (std::FILE* file = platform::create_new_file(name)) return file;
  }
  name.clear();
  return nullptr;
}

}  // namespace

bool move_without_replacing(const std::wstring& from, const std::wstring& to) {
#ifdef _WIN32
  // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists.
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
#else
  // link and unlink take bytes, so the wide path becomes UTF-8, and backslashes become the
  // separator used here.
  auto native = [](const std::wstring& path) {
    std::string out = platform::from_wide(path, platform::CodePage::utf8);
    for (char& c : out)
      if (c == '\\') c = '/';
    return out;
  };
  // link() fails when the new name exists; only then is the old one dropped.
  if (link(native(from).c_str(), native(to).c_str()) != 0) return false;
  unlink(native(from).c_str());
  return true;
#endif
}

cr_result key_file_install(const std::wstring& path, const std::uint8_t* data, int size) {
  if (path.empty() || data == nullptr || size <= 0) return CR_ERR_PARAM;
  platform::LockGuard guard(file_lock());
  std::wstring staged;
  std::FILE* file = nullptr;
  // Ten tries with nine pauses make 0.9 seconds at most. The target is looked at again each time,
  // as it may appear during a pause.
  for (int attempt = 0; attempt < create_attempts; ++attempt) {
    if (attempt > 0) platform::sleep_ms(create_delay_ms);
    if (platform::path_exists(path)) return CR_ERR_OPEN_FILE;
    file = create_beside(path, staged);
    if (file != nullptr) break;
  }
  if (file == nullptr) return CR_ERR_OPEN_FILE;
  bool written = std::fwrite(data, 1, static_cast<std::size_t>(size), file) == static_cast<std::size_t>(size);
  // The call stands left of && so that the flush, and the close after it, run even when an earlier
  // step failed.
  written = std::fflush(file) == 0 && written;
  written = std::fclose(file) == 0 && written;
  if (!written) {
    file_wipe_delete(staged);
    return CR_ERR_WRITE_FILE;
  }
  // The target may have appeared since the check in the loop; the move then fails and the other
  // file stays as it is.
  if (!move_without_replacing(staged, path)) {
    file_wipe_delete(staged);
    return CR_ERR_OPEN_FILE;
  }
  return CR_OK;
}

}  // namespace core
