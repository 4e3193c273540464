// GOST R 34.11-94 digests of a file's signed prefixes: the file without
// its last `tail` bytes, one prefix at a time or several in one pass.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/binding/core_table.h"

namespace operations {

constexpr int digest_size = 32;

// What a prefix read that ended early saw (the file shrank while it was
// hashed): the last read, the bytes expected and the bytes hashed.
struct PrefixShortfall {
  bool happened = false;
  std::uint64_t last_read = 0;
  std::uint64_t expected = 0;
  std::uint64_t done = 0;
};

// The digest of the file without its last `tail` bytes. On success the
// hash object stays open in `hash` (the caller closes it) and the 32 bytes
// go to `digest` when it is given. 32 for a bad argument, 1 without
// memory, 12 when the file does not open, 46 when it is shorter than
// `tail` or cannot be read, or the hash call's code. A read that ends
// before the prefix is in gives 46 and, with `shortfall`, its figures.
int hash_file_prefix(const binding::CoreTable& core, cr_handle context, const std::string& path, std::int64_t tail,
                     cr_handle* hash, unsigned char* digest, PrefixShortfall* shortfall = nullptr);

struct PrefixDigest {
  int result = 0;  // as hash_file_prefix
  std::array<unsigned char, digest_size> digest{};
};

// The digests of the prefixes `tails` name, in their order, from one read
// of the file: the hash state is copied (cr_hash_dup) at each prefix's end
// and the copy finished, so each digest is the one hash_file_prefix gives.
std::vector<PrefixDigest> hash_file_prefixes(const binding::CoreTable& core, cr_handle context, const std::string& path,
                                             const std::vector<std::int64_t>& tails);

}  // namespace operations
