#include "platform/native_file.h"

#include <climits>

#include "platform/file_faults.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace platform {

#ifdef _WIN32

bool native_file_plausible(void* handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

std::int64_t native_file_length(void* handle) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(static_cast<HANDLE>(handle), &size)) return -1;
  return size.QuadPart;
}

std::size_t native_file_read_at(void* handle, std::int64_t offset, void* buffer, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED at = {};
    const std::uint64_t position = static_cast<std::uint64_t>(offset) + done;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const std::size_t rest = size - done;
    const DWORD wanted = rest > 0x40000000u ? 0x40000000u : static_cast<DWORD>(rest);
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle), bytes + done, wanted, &got, &at) || got == 0) break;
    done += got;
  }
  return done;
}

bool native_file_append(void* handle, const void* data, std::size_t size) {
  const HANDLE file = static_cast<HANDLE>(handle);
  LARGE_INTEGER none = {};
  if (!SetFilePointerEx(file, none, nullptr, FILE_END)) return false;
  DWORD written = 0;
  // A fault the tests arm writes half, as a full disk would.
  const bool fail = file_fault_due(FileStep::write);
  const DWORD wanted = static_cast<DWORD>(fail ? size / 2 : size);
  return WriteFile(file, data, wanted, &written, nullptr) && written == size && !fail;
}

bool native_file_truncate(void* handle, std::int64_t length) {
  const HANDLE file = static_cast<HANDLE>(handle);
  LARGE_INTEGER size;
  LARGE_INTEGER end;
  end.QuadPart = length;
  return file != INVALID_HANDLE_VALUE && GetFileSizeEx(file, &size) && size.QuadPart >= length &&
         SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool file_truncate(std::FILE* file, std::int64_t length) {
  std::fflush(file);
  if (file_fault_due(FileStep::truncate)) return false;
  return native_file_truncate(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), length);
}

#else

namespace {
int descriptor(void* handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)); }
void* handle_of(int fd) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)); }
}  // namespace

bool native_file_plausible(void* handle) {
  const std::intptr_t value = reinterpret_cast<std::intptr_t>(handle);
  return value > 0 && value <= INT_MAX;
}

std::int64_t native_file_length(void* handle) {
  struct stat info;
  if (fstat(descriptor(handle), &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

std::size_t native_file_read_at(void* handle, std::int64_t offset, void* buffer, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(descriptor(handle), bytes + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool native_file_append(void* handle, const void* data, std::size_t size) {
  const int fd = descriptor(handle);
  if (lseek(fd, 0, SEEK_END) < 0) return false;
  // A fault the tests arm writes half, as a full disk would.
  const bool fail = file_fault_due(FileStep::write);
  ssize_t written;
  do {
    written = write(fd, data, fail ? size / 2 : size);
  } while (written < 0 && errno == EINTR);
  return written == static_cast<ssize_t>(size) && !fail;
}

bool native_file_truncate(void* handle, std::int64_t length) {
  struct stat info;
  const int fd = descriptor(handle);
  return fstat(fd, &info) == 0 && info.st_size >= length && ftruncate(fd, static_cast<off_t>(length)) == 0;
}

bool file_truncate(std::FILE* file, std::int64_t length) {
  std::fflush(file);
  if (file_fault_due(FileStep::truncate)) return false;
  return native_file_truncate(handle_of(fileno(file)), length);
}

#endif

}  // namespace platform
