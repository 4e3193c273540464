/*
 * Reads files whole into memory and writes them by way of a new file beside the target. The two
 * readers share one measuring loop and differ in how they make room; after a failure both leave
 * their buffer empty, so partial data does not get out. The two writers pick a free name, write,
 * then commit, and differ in the kind of contents declared and in the permissions set.
 */
#include "base/whole_file.h"

#include "base/work_file_names.h"
#include "platform/file.h"
#include "platform/file_read.h"
#include "platform/file_commit.h"
#include "platform/file_system.h"

namespace {

// The file measured, `place` asked for room for all of it (null for a
// non-empty file: none could be had, 46), and the room filled.
template <typename Place>
int read_measured(const std::wstring& path, Place place) {
  std::FILE* file = platform::open_file(path, "rb");
  if (file == nullptr) return WHOLE_FILE_OPEN;
  const std::int64_t length = platform::file_length(file);
  int result = WHOLE_FILE_OK;
  if (length < 0) {
    result = WHOLE_FILE_SEEK;
  } else if (length > kWholeFileLimit) {
    // Refused before any room is asked for; a file of exactly 300000000 bytes still passes.
    result = WHOLE_FILE_READ;
  } else {
    const auto size = static_cast<std::size_t>(length);
    std::uint8_t* room = place(size);
    std::size_t got = 0;
    // A read may return less than asked, so the loop goes on from `got` until a read gives 0.
    while (room != nullptr && got < size) {
      const std::size_t n = platform::read_some(file, room + got, size - got);
      if (n == 0) break;
      got += n;
    }
    // An empty file passes even with null room, since 0 equals 0; null room for 10 bytes leaves
    // `got` at 0 and gives 46.
    if (got != size) result = WHOLE_FILE_READ;
  }
  std::fclose(file);
  return result;
}

}  // namespace

int read_whole_file(const std::wstring& path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  const int result = read_measured(path, [&](std::size_t size) {
    bytes.resize(size);
    return bytes.data();
  });
  if (result != WHOLE_FILE_OK) bytes.clear();
  return result;
}

int read_whole_file(const std::wstring& path, LargeBuffer& bytes) {
  bytes.release();
  const int result =
      read_measured(path, [&](std::size_t size) { return bytes.allocate(size) ? bytes.data() : nullptr; });
  if (result != WHOLE_FILE_OK) bytes.release();
  return result;
}

int read_optional_file(const std::wstring& path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (!platform::path_exists(path)) return WHOLE_FILE_OK;
  return read_whole_file(path, bytes);
}

namespace {

bool create_under_free_name(platform::FileCommit& file, const std::wstring& target) {
  const std::uint32_t start = platform::time_stamp_low();
  bool created = false;
  // A failed create moves on to the next number. The sum wraps as unsigned: from 4294967295 the
  // next name ends in new0.
  for (std::uint32_t i = 0; i < work_file_name_tries && !created; ++i)
    created = file.create(name_beside(target, L"new", start + i));
  return created;
}

int write_and_put_in_place(platform::FileCommit& file, const std::wstring& path, const void* data, std::size_t size) {
  if (!file.write(data, size)) return WHOLE_FILE_WRITE;
  return file.commit(path, platform::Placing::replace) == platform::CommitResult::ok ? WHOLE_FILE_OK
                                                                                      : WHOLE_FILE_WRITE;
}

}  // namespace

bool create_beside(platform::FileCommit& file, const std::wstring& target) {
  return create_under_free_name(file, target) && file.set_mode(0644);
}

int write_whole_file(const std::wstring& path, const void* data, std::size_t size) {
  platform::FileCommit file(platform::Contents::plain);
  if (!create_beside(file, path)) return WHOLE_FILE_OPEN;
  return write_and_put_in_place(file, path, data, size);
}

// Skips create_beside on purpose of its mode: 0644 would let others read the key material.
int write_whole_secret_file(const std::wstring& path, const void* data, std::size_t size) {
  platform::FileCommit file(platform::Contents::secret);
  if (!create_under_free_name(file, path)) return WHOLE_FILE_OPEN;
  return write_and_put_in_place(file, path, data, size);
}
