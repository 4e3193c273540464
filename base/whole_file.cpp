#include "base/whole_file.h"

#include "base/work_file_names.h"
#include "platform/file.h"
#include "platform/file_read.h"
#include "platform/file_commit.h"
#include "platform/file_system.h"

int read_whole_file(const std::wstring& path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  std::FILE* file = platform::open_file(path, "rb");
  if (file == nullptr) return WHOLE_FILE_OPEN;
  const std::int64_t length = platform::file_length(file);
  int result = WHOLE_FILE_OK;
  if (length < 0) {
    result = WHOLE_FILE_SEEK;
  } else if (length > kWholeFileLimit) {
    result = WHOLE_FILE_READ;
  } else {
    bytes.resize(static_cast<std::size_t>(length));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const std::size_t n = platform::read_some(file, bytes.data() + got, bytes.size() - got);
      if (n == 0) break;
      got += n;
    }
    if (got != bytes.size()) result = WHOLE_FILE_READ;
  }
  std::fclose(file);
  if (result != WHOLE_FILE_OK) bytes.clear();
  return result;
}

int read_optional_file(const std::wstring& path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (!platform::path_exists(path)) return WHOLE_FILE_OK;
  return read_whole_file(path, bytes);
}

int write_whole_file(const std::wstring& path, const void* data, std::size_t size) {
  platform::FileCommit file(platform::Contents::plain);
  const std::uint32_t start = platform::time_stamp_low();
  bool created = false;
  for (std::uint32_t i = 0; i < work_file_name_tries && !created; ++i)
    created = file.create(name_beside(path, L"new", start + i));
  if (!created) return WHOLE_FILE_OPEN;
  if (!file.set_mode(0644) || !file.write(data, size)) return WHOLE_FILE_WRITE;
  return file.commit(path, platform::Placing::replace) == platform::CommitResult::ok ? WHOLE_FILE_OK
                                                                                      : WHOLE_FILE_WRITE;
}
