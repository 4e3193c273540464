#include "platform/file_system.h"

#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/file_faults.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace platform {

#ifdef _WIN32

bool path_exists(const std::wstring& path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  return GetLastError() == ERROR_ACCESS_DENIED;
}

std::FILE* create_new_file(const std::wstring& path) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) _close(fd);
  return file;
}

bool rename_over(const std::wstring& from, const std::wstring& to) {
  if (file_fault_due(FileStep::rename)) return false;
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool rename_no_replace(const std::wstring& from, const std::wstring& to) {
  if (file_fault_due(FileStep::rename)) return false;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists.
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool hard_link(const std::wstring& existing, const std::wstring& name) {
  return CreateHardLinkW(name.c_str(), existing.c_str(), nullptr) != 0;
}

bool delete_file(const std::wstring& path) { return DeleteFileW(path.c_str()) != 0; }

bool make_folder(const std::wstring& path) {
  if (CreateDirectoryW(path.c_str(), nullptr) != 0) return true;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool make_private_folder(const std::wstring& path) {
  CreateDirectoryW(path.c_str(), nullptr);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool clear_read_only(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
  return SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) != 0;
}

std::wstring environment(const char* name) {
  std::wstring wide_name;
  ansi_to_wide(name, wide_name, 256);
  wchar_t buffer[4096];
  DWORD length = GetEnvironmentVariableW(wide_name.c_str(), buffer, 4096);
  if (length == 0 || length >= 4096) return L"";
  return std::wstring(buffer, length);
}

bool set_environment(const char* name, const std::wstring& value) {
  std::wstring wide_name;
  ansi_to_wide(name, wide_name, 256);
  return SetEnvironmentVariableW(wide_name.c_str(), value.empty() ? nullptr : value.c_str()) != 0;
}

std::int64_t file_size(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) return -1;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
}

namespace {
bool identity_of(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  return ok;
}
}  // namespace

bool same_file(const std::wstring& a, const std::wstring& b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (!identity_of(a, ia) || !identity_of(b, ib)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

bool file_seek(std::FILE* file, std::int64_t offset, int origin) {
  return _fseeki64(file, offset, origin) == 0;
}

static std::int64_t file_tell(std::FILE* file) { return _ftelli64(file); }

#else

namespace {
std::string native(const std::wstring& path) { return native_path(path); }
}  // namespace

std::int64_t file_size(const std::wstring& path) {
  struct stat info;
  if (stat(native(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

bool same_file(const std::wstring& a, const std::wstring& b) {
  struct stat ia, ib;
  if (stat(native(a).c_str(), &ia) != 0 || stat(native(b).c_str(), &ib) != 0) return false;
  return ia.st_dev == ib.st_dev && ia.st_ino == ib.st_ino;
}

bool path_exists(const std::wstring& path) {
  struct stat info;
  if (lstat(native(path).c_str(), &info) == 0) return true;
  return errno == EACCES;
}

std::FILE* create_new_file(const std::wstring& path) {
  int fd = open(native(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) close(fd);
  return file;
}

bool rename_over(const std::wstring& from, const std::wstring& to) {
  if (file_fault_due(FileStep::rename)) return false;
  return std::rename(native(from).c_str(), native(to).c_str()) == 0;
}

bool rename_no_replace(const std::wstring& from, const std::wstring& to) {
  if (file_fault_due(FileStep::rename)) return false;
  // link() fails when the new name exists; only then is the old one dropped.
  if (link(native(from).c_str(), native(to).c_str()) != 0) return false;
  unlink(native(from).c_str());
  return true;
}

bool hard_link(const std::wstring& existing, const std::wstring& name) {
  return link(native(existing).c_str(), native(name).c_str()) == 0;
}

bool delete_file(const std::wstring& path) { return unlink(native(path).c_str()) == 0; }

bool make_folder(const std::wstring& path) {
  const std::string folder = native(path);
  if (mkdir(folder.c_str(), 0777) == 0) return true;
  struct stat info;
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool make_private_folder(const std::wstring& path) {
  const std::string folder = native(path);
  mkdir(folder.c_str(), 0700);
  struct stat info;
  return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 077) == 0;
}

bool clear_read_only(const std::wstring& path) {
  struct stat info;
  const std::string file = native(path);
  if (stat(file.c_str(), &info) != 0) return false;
  if ((info.st_mode & S_IWUSR) != 0) return true;
  return chmod(file.c_str(), (info.st_mode & 07777) | S_IWUSR) == 0;
}

std::wstring environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? L"" : to_wide(value, CodePage::utf8);
}

bool set_environment(const char* name, const std::wstring& value) {
  if (value.empty()) return unsetenv(name) == 0;
  return setenv(name, from_wide(value, CodePage::utf8).c_str(), 1) == 0;
}

bool file_seek(std::FILE* file, std::int64_t offset, int origin) {
  return fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

static std::int64_t file_tell(std::FILE* file) { return static_cast<std::int64_t>(ftello(file)); }

#endif

std::uint32_t time_stamp_low() {
#if defined(__x86_64__) || defined(__i386__)
  return static_cast<std::uint32_t>(__rdtsc());
#else
  return 0;
#endif
}

std::int64_t file_length(std::FILE* file) {
  if (file == nullptr || !file_seek(file, 0, SEEK_END)) return -1;
  std::int64_t length = file_tell(file);
  if (length < 0 || !file_seek(file, 0, SEEK_SET)) return -1;
  return length;
}

}  // namespace platform
