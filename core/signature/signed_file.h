// The files signatures are made over and appended to: opened by path, or
// handed over already open by the caller (cr_sign_hfile). Offsets and
// lengths are 64-bit throughout: signed files may exceed 4 GiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/cr_api.h"

namespace core {

class SignedFile {
 public:
  virtual ~SignedFile() = default;
  // The length in bytes, -1 when it cannot be found.
  virtual std::int64_t length() = 0;
  // Reads up to `size` bytes at `offset`; the number read (fewer at the
  // end of the file or on an error).
  virtual std::size_t read_at(std::int64_t offset, void* buffer, std::size_t size) = 0;
  // Writes the bytes at the end of the file with one write and makes sure
  // they left the process's buffers; false when any of them was not written.
  virtual bool append(const void* data, std::size_t size) = 0;
  // Cuts the file back to `length` bytes (never lengthening it).
  virtual bool truncate(std::int64_t length) = 0;
};

// A file opened through its wide path with a C open mode ("rb", "ab");
// closed when the object goes. Appending files are unbuffered, so that a
// write that fails has nothing left to write later.
class PathFile final : public SignedFile {
 public:
  PathFile(const std::wstring& path, const char* mode);
  ~PathFile() override;
  PathFile(const PathFile&) = delete;
  PathFile& operator=(const PathFile&) = delete;

  bool is_open() const { return file_ != nullptr; }
  // Closes the file now: false when buffered bytes could not be written.
  bool close();

  std::int64_t length() override;
  std::size_t read_at(std::int64_t offset, void* buffer, std::size_t size) override;
  bool append(const void* data, std::size_t size) override;
  bool truncate(std::int64_t length) override;

 private:
  std::FILE* file_;
};

// A file the caller opened: a HANDLE on Windows, a file descriptor cast to a
// pointer elsewhere. It stays open.
class HandleFile final : public SignedFile {
 public:
  explicit HandleFile(void* handle) : handle_(handle) {}

  // Null and -1 (INVALID_HANDLE_VALUE) never name an open file; nor does
  // a value that is no descriptor.
  static bool plausible(void* handle);

  std::int64_t length() override;
  std::size_t read_at(std::int64_t offset, void* buffer, std::size_t size) override;
  bool append(const void* data, std::size_t size) override;
  bool truncate(std::int64_t length) override;

 private:
  void* handle_;
};

// Cuts the file to its first `length` bytes: 12 when it cannot be opened
// for update, 47 when it cannot be cut. A file that has meanwhile become
// shorter is never lengthened (that would pad it with zeros): 47.
cr_result cut_file(const std::wstring& path, std::int64_t length);

}  // namespace core
