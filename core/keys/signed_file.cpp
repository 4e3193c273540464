/*
 * Reads and appends to a file either through a stream opened by path or through a system handle or
 * descriptor received as a pointer, and cuts a file to a given length. Failures come back as
 * values: -1 for a length, a short count for a read, false for an append. The handle variant and
 * cut_file are written twice, for Windows and for POSIX, and must keep the same results.
 */
#include "core/keys/signed_file.h"

#include <climits>

#include "core/result_codes.h"
#include "platform/file.h"
#include "platform/file_system.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace core {

// A failed open is not reported here: file_ stays null, and length, read_at and append then answer
// -1, 0 and false.
PathFile::PathFile(const std::wstring& path, const char* mode) : file_(platform::open_file(path, mode)) {}

PathFile::~PathFile() { close(); }

// Can be called again, as file_ is null afterwards. Buffered data may fail to reach the disk only
// at fclose, and the destructor drops that result, so a caller who needs it calls this first.
bool PathFile::close() {
  if (file_ == nullptr) return true;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return closed;
}

std::int64_t PathFile::length() { return file_ != nullptr ? platform::file_length(file_) : -1; }

std::size_t PathFile::read_at(std::int64_t offset, void* buffer, std::size_t size) {
  // A 0 can mean a bad offset, a failed seek or the end of the file; the caller cannot tell them
  // apart.
  if (file_ == nullptr || offset < 0 || !platform::file_seek(file_, offset, SEEK_SET)) return 0;
  return std::fread(buffer, 1, size, file_);
}

// The flush makes a write error show here and not at a later close.
bool PathFile::append(const void* data, std::size_t size) {
  if (file_ == nullptr) return false;
  // Append mode writes at the end whatever the position is.
  return std::fwrite(data, 1, size, file_) == size && std::fflush(file_) == 0;
}

#ifdef _WIN32

// Windows calls report failure with one or the other of these values. The handle itself is not
// tried.
bool HandleFile::plausible(void* handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

std::int64_t HandleFile::length() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(static_cast<HANDLE>(handle_), &size)) return -1;
  return size.QuadPart;
}

std::size_t HandleFile::read_at(std::int64_t offset, void* buffer, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    // The offset travels with each request, so no seek is needed before a read.
    OVERLAPPED at = {};
    const std::uint64_t position = static_cast<std::uint64_t>(offset) + done;
    // The 64-bit position is split in two: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const std::size_t rest = size - done;
    // ReadFile counts in 32 bits, so at most 1 GiB is asked for at a time and the loop fetches the
    // rest.
    const DWORD wanted = rest > 0x40000000u ? 0x40000000u : static_cast<DWORD>(rest);
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), bytes + done, wanted, &got, &at) || got == 0) break;
    done += got;
  }
  return done;
}

bool HandleFile::append(const void* data, std::size_t size) {
  const HANDLE file = static_cast<HANDLE>(handle_);
  LARGE_INTEGER none = {};
  // A read on this handle may have moved the position, so the end is sought before each write.
  if (!SetFilePointerEx(file, none, nullptr, FILE_END)) return false;
  DWORD written = 0;
  return WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

cr_result cut_file(const std::wstring& path, std::int64_t length) {
  // "rb+" needs an existing file and keeps its contents; a "w" mode would empty it.
  std::FILE* file = platform::open_file(path, "rb+");
  if (file == nullptr) return CR_ERR_OPEN_FILE;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  LARGE_INTEGER size;
  LARGE_INTEGER end;
  end.QuadPart = length;
  // The size is compared first because SetEndOfFile would also lengthen a shorter file. A length
  // equal to the size changes nothing.
  const bool cut = handle != INVALID_HANDLE_VALUE && GetFileSizeEx(handle, &size) && size.QuadPart >= length &&
                   SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
  const bool closed = std::fclose(file) == 0;
  return cut && closed ? CR_OK : CR_ERR_WRITE_FILE;
}

#else

namespace {
// The pointer is the descriptor number itself and is never dereferenced.
int descriptor(void* handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)); }
}  // namespace

bool HandleFile::plausible(void* handle) {
  const std::intptr_t value = reinterpret_cast<std::intptr_t>(handle);
  // Descriptor 0 looks the same as a null pointer and is refused; a value above INT_MAX would not
  // survive the cast to int.
  return value > 0 && value <= INT_MAX;
}

std::int64_t HandleFile::length() {
  struct stat info;
  if (fstat(descriptor(handle_), &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

std::size_t HandleFile::read_at(std::int64_t offset, void* buffer, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    // pread leaves the file position alone and may return less than asked, so each pass asks for
    // the rest at offset + done.
    const ssize_t got = pread(descriptor(handle_), bytes + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool HandleFile::append(const void* data, std::size_t size) {
  const int fd = descriptor(handle_);
  if (lseek(fd, 0, SEEK_END) < 0) return false;
  ssize_t written;
  // Only a write interrupted by a signal is repeated. A short write is reported as a failure, with
  // the bytes already written left in the file.
  do {
    written = write(fd, data, size);
  } while (written < 0 && errno == EINTR);
  return written == static_cast<ssize_t>(size);
}

cr_result cut_file(const std::wstring& path, std::int64_t length) {
  std::FILE* file = platform::open_file(path, "rb+");
  if (file == nullptr) return CR_ERR_OPEN_FILE;
  struct stat info;
  // As on Windows, the size is compared first: ftruncate would extend a shorter file with zeros.
  const bool cut = fstat(fileno(file), &info) == 0 && info.st_size >= length &&
                   ftruncate(fileno(file), static_cast<off_t>(length)) == 0;
  const bool closed = std::fclose(file) == 0;
  return cut && closed ? CR_OK : CR_ERR_WRITE_FILE;
}

#endif

}  // namespace core
