#include "platform/file_commit.h"

#include <cstring>

#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/file.h"
#include "platform/file_faults.h"
#include "platform/file_system.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

// The file's bytes to the disk, not only out of the process.
bool sync_file(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
#ifdef _WIN32
  return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != 0;
#else
  return fsync(fileno(file)) == 0;
#endif
}

// The folder's entry of a renamed file to the disk. Windows does this in
// the move itself (MOVEFILE_WRITE_THROUGH); some file systems cannot sync a
// folder, and by now the new file stands either way.
void sync_folder_of(const std::wstring& path) {
#ifndef _WIN32
  const std::string native = native_path(path);
  const std::size_t slash = native.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
#else
  (void)path;
#endif
}

void overwrite_with_zeros(std::FILE* file) {
  std::fflush(file);
  const std::int64_t length = file_length(file);
  unsigned char zeros[4096] = {};
  for (std::int64_t left = length; left > 0;) {
    const std::size_t n = left < 4096 ? static_cast<std::size_t>(left) : sizeof zeros;
    if (std::fwrite(zeros, 1, n, file) != n) break;
    left -= static_cast<std::int64_t>(n);
  }
  sync_file(file);
}

}  // namespace

bool FileCommit::create(const std::wstring& path) {
  abandon();
  file_ = create_new_file(path);
  if (file_ == nullptr) return false;
  path_ = path;
  written_ = true;
  owned_ = true;
  return true;
}

bool FileCommit::set_mode(unsigned mode) {
  if (file_ == nullptr) return false;
#ifdef _WIN32
  (void)mode;
  return true;
#else
  return fchmod(fileno(file_), static_cast<mode_t>(mode)) == 0;
#endif
}

bool FileCommit::write(const void* data, std::size_t size) {
  written_ = written_ && write_all(file_, data, size);
  return written_;
}

bool FileCommit::write_at(std::int64_t offset, const void* data, std::size_t size) {
  written_ = written_ && file_ != nullptr && file_seek(file_, offset, SEEK_SET) && write_all(file_, data, size) &&
             file_seek(file_, 0, SEEK_END);
  return written_;
}

bool FileCommit::finish() {
  if (file_ == nullptr) return false;
  bool done = written_ && !file_fault_due(FileStep::sync) && sync_file(file_);
  if (!done) return false;
  done = std::fclose(file_) == 0;
  file_ = nullptr;
  return done;
}

bool FileCommit::keep() {
  if (!finish()) {
    abandon();
    return false;
  }
  owned_ = false;
  return true;
}

CommitResult FileCommit::commit(const std::wstring& target, Placing placing) {
  if (!finish()) {
    abandon();
    return CommitResult::not_written;
  }
  const bool moved = placing == Placing::replace ? rename_over(path_, target) : rename_no_replace(path_, target);
  if (!moved) {
    abandon();
    return CommitResult::not_moved;
  }
  owned_ = false;
  sync_folder_of(target);
  return CommitResult::ok;
}

void FileCommit::abandon() {
  if (!owned_) return;
  if (contents_ == Contents::secret) {
    if (file_ == nullptr) file_ = open_file(path_, "rb+");
    if (file_ != nullptr) overwrite_with_zeros(file_);
  }
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  delete_file(path_);
  owned_ = false;
}

}  // namespace platform
