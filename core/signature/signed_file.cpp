/*
 * Puts two kinds of open file behind one interface for the signing and block code. PathFile owns a
 * C stream and closes it, while HandleFile passes each call to the platform layer and leaves the
 * handle open. A PathFile that failed to open can still be called: its reads give 0 bytes, its
 * length is -1 and its writes fail.
 */
#include "core/signature/signed_file.h"

#include <cstring>

#include "core/result_codes.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/native_file.h"

namespace core {

PathFile::PathFile(const std::wstring& path, const char* mode) : file_(platform::open_file(path, mode)) {
  // setvbuf has to come before any other operation on the stream, hence its place in the
  // constructor.
  if (file_ != nullptr && std::strchr(mode, 'a') != nullptr) std::setvbuf(file_, nullptr, _IONBF, 0);
}

PathFile::~PathFile() { close(); }

bool PathFile::close() {
  if (file_ == nullptr) return true;
  const bool closed = std::fclose(file_) == 0;
  // Cleared even when fclose failed, because the stream may not be used again either way. The
  // destructor's later call then finds null and does nothing.
  file_ = nullptr;
  return closed;
}

std::int64_t PathFile::length() { return file_ != nullptr ? platform::file_length(file_) : -1; }

std::size_t PathFile::read_at(std::int64_t offset, void* buffer, std::size_t size) {
  if (file_ == nullptr || offset < 0 || !platform::file_seek(file_, offset, SEEK_SET)) return 0;
  return std::fread(buffer, 1, size, file_);
}

bool PathFile::append(const void* data, std::size_t size) {
  if (file_ == nullptr) return false;
  // Append mode writes at the end whatever the position is.
  return platform::write_all(file_, data, size) && std::fflush(file_) == 0;
}

bool PathFile::truncate(std::int64_t length) { return file_ != nullptr && platform::file_truncate(file_, length); }

bool HandleFile::plausible(void* handle) { return platform::native_file_plausible(handle); }

std::int64_t HandleFile::length() { return platform::native_file_length(handle_); }

std::size_t HandleFile::read_at(std::int64_t offset, void* buffer, std::size_t size) {
  return platform::native_file_read_at(handle_, offset, buffer, size);
}

bool HandleFile::append(const void* data, std::size_t size) {
  return platform::native_file_append(handle_, data, size);
}

bool HandleFile::truncate(std::int64_t length) { return platform::native_file_truncate(handle_, length); }

cr_result cut_file(const std::wstring& path, std::int64_t length) {
  // "rb+" opens for update without creating or emptying the file.
  std::FILE* file = platform::open_file(path, "rb+");
  if (file == nullptr) return CR_ERR_OPEN_FILE;
  const bool cut = platform::file_truncate(file, length);
  const bool closed = std::fclose(file) == 0;
  return cut && closed ? CR_OK : CR_ERR_WRITE_FILE;
}

}  // namespace core
