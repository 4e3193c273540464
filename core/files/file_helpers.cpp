#include "core/files/file_helpers.h"

#include <cstring>
#include <vector>

#include "base/work_file_names.h"
#include "core/result_codes.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/lock.h"

namespace core {

platform::Lock& file_lock() {
  static platform::Lock lock;
  return lock;
}
namespace {

std::FILE* open_with_retries(const std::wstring& path, const char* mode, Retries retries) {
  for (int attempt = 0; attempt < retries.attempts; ++attempt) {
    if (attempt > 0) platform::sleep_ms(retries.delay_ms);
    if (std::FILE* file = platform::open_file(path, mode)) return file;
  }
  return nullptr;
}

// Writes `length` bytes of `value` over the file from its start.
bool overwrite(std::FILE* file, std::int64_t length, unsigned char value) {
  unsigned char piece[1024];
  std::memset(piece, value, sizeof piece);
  if (!platform::file_seek(file, 0, SEEK_SET)) return false;
  for (std::int64_t left = length; left > 0;) {
    std::size_t n = left < 1024 ? static_cast<std::size_t>(left) : sizeof piece;
    if (std::fwrite(piece, 1, n, file) != n) return false;
    left -= static_cast<std::int64_t>(n);
  }
  return std::fflush(file) == 0;
}

// Copies every byte of the file at `source` into `out`; false when it does
// not open within its tries, or on a short read or write.
bool copy_into(const std::wstring& source, platform::FileCommit& out, Retries retries) {
  std::FILE* in = open_with_retries(source, "rb", retries);
  if (in == nullptr) return false;
  std::vector<unsigned char> piece(8192);
  bool copied = true;
  for (;;) {
    std::size_t n = std::fread(piece.data(), 1, piece.size(), in);
    if (n > 0 && !out.write(piece.data(), n)) copied = false;
    if (!copied || n < piece.size()) break;
  }
  copied = copied && std::ferror(in) == 0;
  std::fclose(in);
  return copied;
}

// A name beside `path` that names nothing yet: "<path>.<tag><n>".
bool free_name_beside(const std::wstring& path, const wchar_t* tag, std::wstring& name) {
  std::uint32_t start = platform::time_stamp_low();
  for (std::uint32_t j = 0; j < work_file_name_tries; ++j) {
    name = name_beside(path, tag, start + j);
    if (!platform::path_exists(name)) return true;
  }
  return false;
}

// file_create_beside with the file lock held.
bool create_beside_locked(const std::wstring& path, platform::FileCommit& commit, Retries retries) {
  for (int attempt = 0; attempt < retries.attempts; ++attempt) {
    if (attempt > 0) platform::sleep_ms(retries.delay_ms);
    std::uint32_t start = platform::time_stamp_low();
    for (std::uint32_t j = 0; j < work_file_name_tries; ++j) {
      const std::wstring name = name_beside(path, L"new", start + j);
      if (!platform::path_exists(name) && commit.create(name)) return true;
    }
  }
  return false;
}

}  // namespace

std::wstring temp_dir_get(const std::wstring& name, bool prefer_app_data) {
  std::wstring folder = prefer_app_data ? platform::environment("APPDATA") : L"";
  if (folder.empty()) folder = platform::environment("TMP");
  if (folder.empty()) folder = platform::environment("TEMP");
  return folder_with_separator(folder) + name;
}

cr_result work_file_name(const wchar_t* prefix, std::wstring& name) {
  std::wstring folder = platform::environment("TMP");
  if (folder.empty()) folder = platform::environment("TEMP");
  std::uint32_t start = platform::time_stamp_low();
  for (std::uint32_t j = 0; j < work_file_name_tries; ++j) {
    name = work_file_name_at(folder, prefix, start + j);
    if (!platform::path_exists(name)) return CR_OK;
  }
  name.clear();
  return CR_ERR_NO_MEMORY;
}

cr_result work_file_create(const wchar_t* prefix, std::wstring& name, platform::FileCommit& file) {
  platform::LockGuard guard(file_lock());
  cr_result result = work_file_name(prefix, name);
  if (result != CR_OK) return result;
  return file.create(name) ? CR_OK : CR_ERR_OPEN_FILE;
}

bool file_create_beside(const std::wstring& path, platform::FileCommit& commit, Retries retries) {
  platform::LockGuard guard(file_lock());
  return create_beside_locked(path, commit, retries);
}

BesideWrite file_write_beside(const std::wstring& path, const void* data, std::size_t size,
                              platform::Placing placing, Retries retries) {
  platform::LockGuard guard(file_lock());
  platform::FileCommit commit(platform::Contents::secret);
  if (!create_beside_locked(path, commit, retries)) return BesideWrite::not_created;
  commit.write(data, size);
  switch (commit.commit(path, placing)) {
    case platform::CommitResult::ok:
      return BesideWrite::ok;
    case platform::CommitResult::not_written:
      return BesideWrite::not_written;
    default:
      return BesideWrite::not_moved;
  }
}

cr_result file_read_all(const std::wstring& path, void* buffer, int* size, Retries retries) {
  platform::LockGuard guard(file_lock());
  std::FILE* file = open_with_retries(path, "rb", retries);
  if (file == nullptr) return CR_ERR_OPEN_FILE;
  std::size_t wanted = *size > 0 ? static_cast<std::size_t>(*size) : 0;
  *size = static_cast<int>(std::fread(buffer, 1, wanted, file));
  std::fclose(file);
  return CR_OK;
}

cr_result file_wipe_delete(const std::wstring& path) {
  if (!platform::path_exists(path)) return CR_OK;
  std::FILE* file = platform::open_file(path, "rb+");
  if (file == nullptr) return CR_ERR_WRITE_FILE;
  std::int64_t length = platform::file_length(file);
  bool wiped = length >= 0 && overwrite(file, length, 0xFF) && overwrite(file, length, 0x00);
  wiped = std::fclose(file) == 0 && wiped;
  if (!platform::delete_file(path)) return CR_ERR_WRITE_FILE;
  return wiped ? CR_OK : CR_ERR_WRITE_FILE;
}

cr_result file_copy(const std::wstring& source, const std::wstring& target, Retries retries) {
  platform::FileCommit out(platform::Contents::plain);
  if (!file_create_beside(target, out, retries) || !copy_into(source, out, retries) ||
      out.commit(target, platform::Placing::replace) != platform::CommitResult::ok)
    return CR_ERR_NO_MEMORY;
  platform::delete_file(source);
  return CR_OK;
}

cr_result file_replace(const std::wstring& work, const std::wstring& output, cr_result code, Retries retries) {
  if (code != CR_OK) {
    if (platform::path_exists(work)) platform::delete_file(work);
    return code;
  }
  platform::FileCommit staged(platform::Contents::secret);
  if (!file_create_beside(output, staged, retries) || !copy_into(work, staged, retries)) return CR_ERR_WRITE_FILE;
  // The old output is wiped only once the new one stands, through a second
  // name. A hard link keeps the output's own name in place all along; where
  // the file system has none, the old output steps aside for the commit.
  std::wstring old;
  bool linked = false;
  const bool had_output = platform::path_exists(output);
  if (had_output) {
    platform::LockGuard guard(file_lock());
    if (!free_name_beside(output, L"old", old)) return CR_ERR_WRITE_FILE;
    linked = platform::hard_link(output, old);
    if (!linked && !platform::rename_over(output, old)) return CR_ERR_WRITE_FILE;
  }
  if (staged.commit(output, platform::Placing::replace) != platform::CommitResult::ok) {
    if (linked) platform::delete_file(old);
    else if (had_output) platform::rename_over(old, output);
    return CR_ERR_WRITE_FILE;
  }
  platform::delete_file(work);
  if (had_output) file_wipe_delete(old);
  return CR_OK;
}

}  // namespace core
