/*
 * Hashes a file from its start up to a given distance from its end, in pieces of at most
 * `hash_piece` bytes. The length is taken once after opening, and each tail is turned into a byte
 * target from it. `PrefixReader` keeps its place in the file and the hashed count between calls,
 * so one reader can serve several targets if they come in rising order. The two entry functions
 * differ in what they leave: one keeps its hash object open for the caller, the other closes its
 * objects and returns digests.
 */
#include "operations/files/file_hash.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "operations/files/core_text.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace operations {
namespace {

constexpr std::size_t hash_piece = 81024;

constexpr int result_no_memory = 1;
constexpr int result_cannot_open = 12;
constexpr int result_bad_argument = 32;
constexpr int result_file_fault = 46;

// One open file read forward in pieces into a hash object.
class PrefixReader {
 public:
  PrefixReader(const binding::CoreTable& core, std::FILE* file) : core_(core), file_(file) {}

  // Hashes on until `target` bytes are in: 0 or the failing code; a read
  // that brings nothing first is noted in `shortfall` when given.
  int advance(cr_handle hash, std::int64_t target, unsigned char* buffer, PrefixShortfall* shortfall = nullptr) {
    // `done_` outlives the call, so a later call goes on from there; a target already reached
    // reads nothing and gives 0.
    while (done_ < target) {
      const std::int64_t left = target - done_;
      const std::size_t want =
          left < static_cast<std::int64_t>(hash_piece) ? static_cast<std::size_t>(left) : hash_piece;
      const std::size_t got = std::fread(buffer, 1, want, file_);
      // A read shorter than `want` is still hashed and the loop asks again for the rest; only an
      // empty one is a fault.
      if (got == 0) {
        if (shortfall != nullptr)
          *shortfall = PrefixShortfall{true, 0, static_cast<std::uint64_t>(target), static_cast<std::uint64_t>(done_)};
        return result_file_fault;
      }
      const int result = core_.cr_hash_calc(hash, buffer, static_cast<int>(got));
      if (result != 0) return result;
      done_ += static_cast<std::int64_t>(got);
    }
    return 0;
  }

 private:
  const binding::CoreTable& core_;
  std::FILE* file_;
  std::int64_t done_ = 0;
};

struct OpenFile {
  std::FILE* file = nullptr;
  ~OpenFile() {
    if (file != nullptr) std::fclose(file);
  }
};

}  // namespace

int hash_file_prefix(const binding::CoreTable& core, cr_handle context, const std::string& path, std::int64_t tail,
                     cr_handle* hash, unsigned char* digest, PrefixShortfall* shortfall) {
  if (shortfall != nullptr) *shortfall = PrefixShortfall{};
  if (context == 0 || path.empty() || tail < 0 || hash == nullptr) return result_bad_argument;
  *hash = 0;
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[hash_piece]);
  if (!buffer) return result_no_memory;
  OpenFile in{platform::open_file(wide_path(path), "rb")};
  if (in.file == nullptr) return result_cannot_open;
  const std::int64_t size = platform::file_length(in.file);
  if (size < 0 || size < tail) return result_file_fault;
  int result = core.cr_hash_open(hash);
  if (result == 0) result = PrefixReader(core, in.file).advance(*hash, size - tail, buffer.get(), shortfall);
  if (result == 0) {
    unsigned char own[digest_size];
    int length = digest_size;
    result = core.cr_hash_return(*hash, digest != nullptr ? digest : own, &length);
  }
  // Zeroing the handle after closing it keeps a caller that closes non-zero handles from closing
  // this one twice.
  if (result != 0 && *hash != 0) {
    core.cr_hash_close(*hash);
    *hash = 0;
  }
  return result;
}

std::vector<PrefixDigest> hash_file_prefixes(const binding::CoreTable& core, cr_handle context, const std::string& path,
                                             const std::vector<std::int64_t>& tails) {
  std::vector<PrefixDigest> digests(tails.size());
  // Entries that already have a code keep it, so a negative tail stays 32 when the file then fails
  // to open.
  auto fail_all = [&](int result) {
    for (PrefixDigest& d : digests)
      if (d.result == 0) d.result = result;
    return digests;
  };
  if (context == 0 || path.empty()) return fail_all(result_bad_argument);
  for (std::size_t i = 0; i < tails.size(); ++i)
    if (tails[i] < 0) digests[i].result = result_bad_argument;
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[hash_piece]);
  if (!buffer) return fail_all(result_no_memory);
  OpenFile in{platform::open_file(wide_path(path), "rb")};
  if (in.file == nullptr) return fail_all(result_cannot_open);
  const std::int64_t size = platform::file_length(in.file);
  if (size < 0) return fail_all(result_file_fault);

  // The prefixes by length, shortest first; one the file cannot hold fails.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < tails.size(); ++i) {
    if (digests[i].result != 0) continue;
    if (tails[i] > size)
      digests[i].result = result_file_fault;
    else
      order.push_back(i);
  }
  // A longer tail means a shorter prefix, so falling tails give rising targets. With size 1000 and
  // tails 100, 300, 0 the order is 1, 0, 2: the targets are 700, 900 and 1000, and the reads bring
  // 700, 200 and 100 new bytes.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return tails[a] > tails[b]; });
  if (order.empty()) return digests;

  cr_handle hash = 0;
  int result = core.cr_hash_open(&hash);
  PrefixReader reader(core, in.file);
  for (std::size_t i : order) {
    // `result` covers opening, reading and copying: once one of them fails, this prefix and those
    // after it get the same code.
    if (result == 0) result = reader.advance(hash, size - tails[i], buffer.get());
    cr_handle copy = 0;
    if (result == 0) result = core.cr_hash_dup(hash, &copy);
    int length = digest_size;
    // Finishing the copy leaves the running hash free to take more bytes; a failure here goes to
    // this entry alone.
    const int finished = result == 0 ? core.cr_hash_return(copy, digests[i].digest.data(), &length) : result;
    if (copy != 0) core.cr_hash_close(copy);
    digests[i].result = finished;
    if (finished != 0) digests[i].digest.fill(0);
  }
  if (hash != 0) core.cr_hash_close(hash);
  return digests;
}

}  // namespace operations
