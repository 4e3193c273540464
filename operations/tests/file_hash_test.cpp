// The digests of a file's prefixes from one read with copies of the hash
// state are those of hashing each prefix alone, and of hashing the bytes
// in memory in one call.
#include "operations/files/file_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/binding/core_linked.h"
#include "testing/test_folder.h"

namespace {

using operations::PrefixDigest;

const binding::CoreTable& core() { return binding::linked_core(); }

class FileHash : public ::testing::Test {
 protected:
  FileHash() : folder_("operations") {
    int flags = 0;
    core().init(0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context_);
  }
  ~FileHash() override { core().cr_uninit(context_); }

  std::string write(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // The digest of the bytes in one hash call.
  std::vector<unsigned char> in_memory(const std::vector<unsigned char>& bytes, std::size_t length) {
    cr_handle hash = 0;
    EXPECT_EQ(core().cr_hash_open(&hash), 0);
    if (length > 0) {
      EXPECT_EQ(core().cr_hash_calc(hash, bytes.data(), static_cast<int>(length)), 0);
    }
    std::vector<unsigned char> digest(32);
    int size = 32;
    EXPECT_EQ(core().cr_hash_return(hash, digest.data(), &size), 0);
    core().cr_hash_close(hash);
    return digest;
  }

  testing_support::TestFolder folder_;
  cr_handle context_ = 0;
};

TEST_F(FileHash, OnePassGivesTheDigestOfEachPrefix) {
  // Three hash pieces and a bit, so that prefixes end inside a piece, on
  // its border and at the file's ends.
  std::vector<unsigned char> bytes(3 * 81024 + 517);
  std::uint32_t state = 12345;
  for (unsigned char& b : bytes) b = static_cast<unsigned char>((state = state * 1103515245 + 12345) >> 16);
  const std::string path = write("blocks.bin", bytes);
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  // Unordered, repeated, the whole file, nothing of it, and past its start.
  const std::vector<std::int64_t> tails = {100, 0, size - 81024, 100, size, 81024 + 517, 1, size + 1, -1, 96 * 3};
  ASSERT_NE(context_, 0);
  const std::vector<PrefixDigest> digests = operations::hash_file_prefixes(core(), context_, path, tails);
  ASSERT_EQ(digests.size(), tails.size());
  for (std::size_t i = 0; i < tails.size(); ++i) {
    SCOPED_TRACE(tails[i]);
    cr_handle hash = 0;
    unsigned char alone[32] = {};
    const int result = operations::hash_file_prefix(core(), context_, path, tails[i], &hash, alone);
    if (hash != 0) core().cr_hash_close(hash);
    EXPECT_EQ(digests[i].result, result);
    if (tails[i] < 0) {
      EXPECT_EQ(result, 32);
    }
    if (tails[i] > size) {
      EXPECT_EQ(result, 46);
    }
    if (result != 0) continue;
    EXPECT_EQ(std::vector<unsigned char>(digests[i].digest.begin(), digests[i].digest.end()),
              std::vector<unsigned char>(alone, alone + 32));
    EXPECT_EQ(std::vector<unsigned char>(alone, alone + 32),
              in_memory(bytes, static_cast<std::size_t>(size - tails[i])));
  }
}

TEST_F(FileHash, FailuresGiveEveryPrefixTheirCode) {
  const std::string path = write("short.bin", {1, 2, 3});
  struct Case {
    cr_handle context;
    std::string path;
    int result;
  };
  const Case cases[] = {{0, path, 32}, {context_, "", 32}, {context_, path + ".none", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    for (const PrefixDigest& d : operations::hash_file_prefixes(core(), c.context, c.path, {0, 2})) {
      EXPECT_EQ(d.result, c.result);
      EXPECT_EQ(d.digest, PrefixDigest().digest);
    }
  }
  EXPECT_TRUE(operations::hash_file_prefixes(core(), context_, path, {}).empty());
}

}  // namespace
