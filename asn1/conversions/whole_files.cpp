/*
 * Moves whole files between disk and memory and turns ANSI paths into the wide paths this needs.
 * Reading measures the file first and then fetches it in one call; writing fills a new file beside
 * the target and puts it in place only at the end. Results are plain integer codes, with 0 for
 * success.
 */
#include "asn1/conversions/whole_files.h"

#include <cstdio>

#include "base/work_file_names.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_commit.h"
#include "platform/file_system.h"

namespace asn1 {
namespace {

constexpr int kCannotOpen = 12;
constexpr int kCannotMeasure = 3;
constexpr int kShortRead = 46;
constexpr int kShortWrite = 47;

}  // namespace

int read_whole_file(const std::wstring& path, std::vector<uint8_t>* bytes) {
  std::FILE* file = platform::open_file(path, "rb");
  if (file == nullptr) return kCannotOpen;
  const std::int64_t length = platform::file_length(file);
  int result = 0;
  if (length < 0) {
    // The limit is tested before resize, so an oversized file costs no allocation.
    result = kCannotMeasure;
  } else if (length > kWholeFileLimit) {
    result = kShortRead;
  } else {
    bytes->resize(static_cast<std::size_t>(length));
    // An empty file skips the read and succeeds with an empty vector.
    if (length != 0 && std::fread(bytes->data(), 1, bytes->size(), file) != bytes->size()) result = kShortRead;
  }
  std::fclose(file);
  return result;
}

int write_whole_file(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  platform::FileCommit file(platform::Contents::plain);
  const std::uint32_t start = platform::time_stamp_low();
  bool created = false;
  // Each try uses the next number after the time stamp, so a name that cannot be created is passed
  // over for another.
  for (std::uint32_t i = 0; i < work_file_name_tries && !created; ++i)
    created = file.create(name_beside(path, L"new", start + i));
  if (!created) return kCannotOpen;
  if (!file.set_mode(0644) || !file.write(bytes.data(), bytes.size())) return kShortWrite;
  // The target is replaced only here, after mode and contents have both been set.
  return file.commit(path, platform::Placing::replace) == platform::CommitResult::ok ? 0 : kShortWrite;
}

bool ansi_path(const char* path, std::wstring* out) {
  return path != nullptr && path[0] != '\0' && platform::ansi_to_wide(path, *out, platform::max_path_chars);
}

}  // namespace asn1
