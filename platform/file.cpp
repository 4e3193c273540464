#include "platform/file.h"
#include "platform/file_read.h"

#include <cstring>

#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/file_faults.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

std::FILE* open_file(const std::wstring& path, const char* mode) {
  if (path.empty() || mode == nullptr) return nullptr;
  std::wstring wide_mode;
  if (!ansi_to_wide(mode, wide_mode, 8)) return nullptr;
  std::FILE* file = _wfopen(path.c_str(), wide_mode.c_str());
  if (file != nullptr && GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != FILE_TYPE_DISK) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

#else

namespace {

// The open(2) flags of a C open mode, or -1 for a mode it does not know.
int open_flags(const char* mode) {
  const bool update = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r':
      return update ? O_RDWR : O_RDONLY;
    case 'w':
      return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
      return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
      return -1;
  }
}

}  // namespace

std::FILE* open_file(const std::wstring& path, const char* mode) {
  if (path.empty() || mode == nullptr) return nullptr;
  const int flags = open_flags(mode);
  if (flags < 0) return nullptr;
  const std::string native = native_path(path);
  // Without O_NONBLOCK opening a FIFO waits for its other end, for ever.
  const int fd = open(native.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, mode);
  if (file == nullptr) close(fd);
  return file;
}

#endif

bool write_all(std::FILE* file, const void* data, std::size_t size) {
  if (file == nullptr) return false;
  if (file_fault_due(FileStep::write)) {
    std::fwrite(data, 1, size / 2, file);
    return false;
  }
  return std::fwrite(data, 1, size, file) == size;
}

std::size_t read_some(std::FILE* file, void* buffer, std::size_t size) {
  if (file == nullptr) return 0;
  if (file_fault_due(FileStep::read)) return 0;
  return std::fread(buffer, 1, size, file);
}

}  // namespace platform
