#include "core/files/file_helpers.h"

#include <cstring>
#include <vector>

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

std::wstring with_separator(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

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

// Copies every byte of `in` to `out`; false on a short read or write.
bool copy_stream(std::FILE* in, std::FILE* out) {
  std::vector<unsigned char> piece(8192);
  for (;;) {
    std::size_t n = std::fread(piece.data(), 1, piece.size(), in);
    if (n > 0 && std::fwrite(piece.data(), 1, n, out) != n) return false;
    if (n < piece.size()) return std::ferror(in) == 0;
  }
}

// A name beside `path` that names nothing yet: "<path>.<tag><n>".
bool sibling_name(const std::wstring& path, const wchar_t* tag, std::wstring& name) {
  std::uint32_t start = platform::time_stamp_low();
  for (std::uint32_t j = 0; j < 1000; ++j) {
    name = path + L"." + tag + std::to_wstring(start + j);
    if (!platform::path_exists(name)) return true;
  }
  return false;
}

// A new file beside the output with the work file's contents: the work
// file itself, renamed, when both are on one volume, else a copy.
struct Staged {
  std::wstring path;
  bool moved = false;  // the work file itself was renamed
};

bool stage_beside(const std::wstring& work, const std::wstring& output, Staged& staged, Retries retries) {
  std::FILE* out = nullptr;
  {
    platform::LockGuard guard(file_lock());
    if (!sibling_name(output, L"new", staged.path)) return false;
    staged.moved = platform::rename_over(work, staged.path);
    if (staged.moved) return true;
    out = platform::create_new_file(staged.path);
  }
  if (out == nullptr) return false;
  std::FILE* in = open_with_retries(work, "rb", retries);
  bool copied = in != nullptr && copy_stream(in, out);
  if (in != nullptr) std::fclose(in);
  copied = std::fclose(out) == 0 && copied;
  if (!copied) platform::delete_file(staged.path);
  return copied;
}

// Undoes stage_beside after a failure: the work file stays as it was.
void unstage(const std::wstring& work, const Staged& staged) {
  if (staged.moved) platform::rename_over(staged.path, work);
  else platform::delete_file(staged.path);
}

}  // namespace

std::wstring temp_dir_get(const std::wstring& name, bool prefer_app_data) {
  std::wstring folder = prefer_app_data ? platform::environment("APPDATA") : L"";
  if (folder.empty()) folder = platform::environment("TMP");
  if (folder.empty()) folder = platform::environment("TEMP");
  return with_separator(folder) + name;
}

cr_result work_file_name(const wchar_t* prefix, std::wstring& name) {
  std::wstring base = temp_dir_get(L"", false) + (prefix != nullptr ? prefix : L"crqv") + L".";
  std::uint32_t start = platform::time_stamp_low();
  for (std::uint32_t j = 0; j < 1000; ++j) {
    name = base + std::to_wstring(start + j);
    if (!platform::path_exists(name)) return CR_OK;
  }
  name.clear();
  return CR_ERR_NO_MEMORY;
}

std::FILE* file_create_beside(const std::wstring& path, std::wstring& name) {
  std::uint32_t start = platform::time_stamp_low();
  for (std::uint32_t j = 0; j < 1000; ++j) {
    name = path + L".new" + std::to_wstring(start + j);
    if (platform::path_exists(name)) continue;
    if (std::FILE* file = platform::create_new_file(name)) return file;
  }
  name.clear();
  return nullptr;
}

BesideWrite file_write_beside(const std::wstring& path, const void* data, std::size_t size, bool replace,
                              Retries retries) {
  platform::LockGuard guard(file_lock());
  std::wstring staged;
  std::FILE* file = nullptr;
  for (int attempt = 0; attempt < retries.attempts && file == nullptr; ++attempt) {
    if (attempt > 0) platform::sleep_ms(retries.delay_ms);
    file = file_create_beside(path, staged);
  }
  if (file == nullptr) return BesideWrite::not_created;
  bool written = std::fwrite(data, 1, size, file) == size;
  written = std::fflush(file) == 0 && written;
  written = std::fclose(file) == 0 && written;
  BesideWrite outcome = BesideWrite::not_written;
  if (written) {
    bool moved = replace ? platform::rename_over(staged, path) : platform::rename_no_replace(staged, path);
    outcome = moved ? BesideWrite::ok : BesideWrite::not_moved;
  }
  if (outcome != BesideWrite::ok) file_wipe_delete(staged);
  return outcome;
}

cr_result work_file_create(const wchar_t* prefix, std::wstring& name, std::FILE** file) {
  *file = nullptr;
  platform::LockGuard guard(file_lock());
  cr_result result = work_file_name(prefix, name);
  if (result != CR_OK) return result;
  *file = platform::create_new_file(name);
  return *file != nullptr ? CR_OK : CR_ERR_OPEN_FILE;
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
  std::FILE* in = open_with_retries(source, "rb", retries);
  if (in == nullptr) return CR_ERR_NO_MEMORY;
  std::FILE* out = open_with_retries(target, "wb", retries);
  if (out == nullptr) {
    std::fclose(in);
    return CR_ERR_NO_MEMORY;
  }
  bool copied = copy_stream(in, out);
  std::fclose(in);
  copied = std::fclose(out) == 0 && copied;
  if (!copied) return CR_ERR_NO_MEMORY;
  platform::delete_file(source);
  return CR_OK;
}

cr_result file_replace(const std::wstring& work, const std::wstring& output, cr_result code, Retries retries) {
  if (code != CR_OK) {
    if (platform::path_exists(work)) platform::delete_file(work);
    return code;
  }
  Staged staged;
  if (!stage_beside(work, output, staged, retries)) return CR_ERR_WRITE_FILE;
  std::wstring old;
  bool had_output = platform::path_exists(output);
  if (had_output) {
    // The old output steps aside and is wiped only once the new one stands.
    platform::LockGuard guard(file_lock());
    if (!sibling_name(output, L"old", old) || !platform::rename_over(output, old)) {
      unstage(work, staged);
      return CR_ERR_WRITE_FILE;
    }
  }
  if (!platform::rename_over(staged.path, output)) {
    if (had_output) platform::rename_over(old, output);
    unstage(work, staged);
    return CR_ERR_WRITE_FILE;
  }
  if (!staged.moved) platform::delete_file(work);
  if (had_output) file_wipe_delete(old);
  return CR_OK;
}

}  // namespace core
