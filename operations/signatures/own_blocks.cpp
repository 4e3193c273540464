/*
 * Walks the signature blocks backwards from the end of a file and cuts them off. read_own_blocks
 * does the walk and notes with each block the running total of bytes passed. count_own_blocks and
 * last_blocks_length reduce its list to a total, which is the kind of length cut_newest_blocks
 * takes. That one shortens the file through truncate_file_tail.
 */
#include "operations/signatures/own_blocks.h"

#include <cerrno>
#include <cstdio>

#include "operations/files/core_text.h"
#include "operations/files/file_checks.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/native_file.h"

namespace operations {
namespace {

constexpr int id_field = 33;
constexpr int signature_room = 1024;

}  // namespace

std::vector<OwnBlock> read_own_blocks(const binding::CoreTable& core, cr_handle context, const std::string& path,
                                      int limit) {
  std::vector<OwnBlock> blocks;
  const std::wstring wide = wide_path(path);
  std::int64_t tail = 0;
  for (int i = 1; i <= limit; ++i) {
    unsigned char signature[signature_room];
    int signature_length = signature_room;
    char raw_id[id_field] = {};
    int id_size = id_field;
    int block_length = 0;
    // `tail` tells the core how many bytes at the end to pass over: with newest blocks of 150 and
    // 140 bytes the calls get 0, 150 and 290.
    const int result = core.cr_file_get_sign_structW(context, wide.c_str(), static_cast<int>(tail), signature,
                                                     &signature_length, raw_id, &id_size, &block_length);
    if (result == result_no_signature && i > 1) break;
    OwnBlock block;
    block.result = result;
    if (result == 0) {
      tail += block_length;
      block.signature.assign(signature, signature + signature_length);
    }
    block.tail = tail;
    // Forces an end within the field, so the assignment to a string below cannot run past its 33
    // bytes.
    raw_id[id_field - 1] = '\0';
    block.raw_id = raw_id;
    blocks.push_back(std::move(block));
    // `tail` does not move after a failure, so going on would ask about the same place again.
    if (result != 0 && result != result_no_signature) break;
  }
  return blocks;
}

bool count_own_blocks(const binding::CoreTable& core, cr_handle context, const std::string& path, int limit, int& count,
                      std::int64_t& tail) {
  count = 0;
  tail = 0;
  for (const OwnBlock& block : read_own_blocks(core, context, path, limit)) {
    // A file without blocks also ends here, through its single entry with 11: the answer is false
    // with a count of 0.
    if (block.result != 0) return false;
    tail = block.tail;
    ++count;
  }
  return true;
}

std::int64_t last_blocks_length(const binding::CoreTable& core, cr_handle context, const std::string& path, int n) {
  std::int64_t tail = 0;
  for (const OwnBlock& block : read_own_blocks(core, context, path, n)) {
    if (block.result != 0) break;
    // Each block's tail already includes the newer ones, so the last good one is the whole sum.
    tail = block.tail;
  }
  return tail;
}

int truncate_file_tail(const std::string& path, std::int64_t n) {
  std::FILE* file = platform::open_file(wide_path(path), "rb+");
  if (file == nullptr) return -1;
  const std::int64_t size = platform::file_length(file);
  // A negative size, from a length that could not be had, fails this test too when `n` is 0 or
  // more.
  const bool cut = size >= n && platform::file_truncate(file, size - n);
  // fclose may change errno, which the caller reads for the cause.
  const int saved = errno;
  std::fclose(file);
  errno = saved;
  return cut ? 0 : -1;
}

int cut_newest_blocks(const std::string& path, std::int64_t tail, bool detached) {
  // Taken before the cut, which changes it: a detached file of 290 bytes is deleted for a tail of
  // 290, but keeps 140 bytes for a tail of 150.
  const std::int64_t size = file_size(path);
  if (truncate_file_tail(path, tail) != 0) return -1;
  if (detached && size == tail) platform::delete_file(wide_path(path));
  return 0;
}

}  // namespace operations
