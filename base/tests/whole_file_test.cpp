// Whole files read and written in one piece: the codes of each failure, an
// optional file that exists never taken for a missing one, and a write
// that fails at any step leaving the old file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/large_buffer.h"
#include "base/version_banner.h"
#include "base/whole_file.h"
#include "platform/file_faults.h"
#include "testing/file_fault_table.h"
#include "testing/test_folder.h"

namespace {

namespace fs = std::filesystem;

// Reads through the standard library, so that a written file is not checked with the code under
// test.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(WholeFile, ReadsAndItsFailures) {
  testing_support::TestFolder folder("whole-file");
  // Filled beforehand, so that the empty result below shows a failed open clearing the vector.
  std::vector<std::uint8_t> bytes{1, 2, 3};
  EXPECT_EQ(read_whole_file((folder / "missing").wstring(), bytes), WHOLE_FILE_OPEN);
  EXPECT_TRUE(bytes.empty());
  // The temporary stream closes at the end of the statement, so the text is on file before it is
  // read back.
  std::ofstream(folder / "small.bin", std::ios::binary) << "abc";
  ASSERT_EQ(read_whole_file((folder / "small.bin").wstring(), bytes), WHOLE_FILE_OK);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
  // The same file was read successfully just above, so the failure now comes from the armed fault.
  // It is disarmed afterwards to keep it out of later reads.
  platform::file_fault_arm(platform::FileStep::read, 1);
  EXPECT_EQ(read_whole_file((folder / "small.bin").wstring(), bytes), WHOLE_FILE_READ);
  platform::file_fault_disarm();
}

// Into a large buffer: the same bytes and codes as into a vector, from
// an empty file to one of MiBs (taken from the system's pages).
TEST(WholeFile, ReadsIntoALargeBuffer) {
  testing_support::TestFolder folder("whole-file-large");
  // Above the 1 MiB from which LargeBuffer uses system pages, and 11 bytes past a round size, so
  // that an incomplete last block is covered too.
  std::string large(3 * 1024 * 1024 + 11, '\0');
  // i * 13 alone repeats every 256 bytes; adding i >> 9 changes the pattern from one 512-byte
  // block to the next, so a misplaced block shows.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 13 + (i >> 9));
  std::ofstream(folder / "large.bin", std::ios::binary) << large;
  std::ofstream(folder / "empty.bin", std::ios::binary);
  LargeBuffer buffer;
  // The empty file comes second and uses the same buffer, so it must replace the large contents
  // with none.
  for (const char* name : {"large.bin", "empty.bin"}) {
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> expected;
    ASSERT_EQ(read_whole_file((folder / name).wstring(), expected), WHOLE_FILE_OK);
    ASSERT_EQ(read_whole_file((folder / name).wstring(), buffer), WHOLE_FILE_OK);
    // This has to stop the test on a mismatch, as the comparison below reads expected.size() bytes
    // from the buffer.
    ASSERT_EQ(buffer.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.data()));
  }
  ASSERT_EQ(read_whole_file((folder / "large.bin").wstring(), buffer), WHOLE_FILE_OK);
  LargeBuffer moved(std::move(buffer));
  // Looking at the moved-from buffer is intended: its move constructor leaves it with a null
  // pointer and size 0.
  EXPECT_TRUE(buffer.empty());
  ASSERT_EQ(moved.size(), large.size());
  EXPECT_EQ(std::memcmp(moved.data(), large.data(), large.size()), 0);

  // moved still holds the large contents here, so a failed open must empty it.
  EXPECT_EQ(read_whole_file((folder / "missing").wstring(), moved), WHOLE_FILE_OPEN);
  EXPECT_TRUE(moved.empty());
  platform::file_fault_arm(platform::FileStep::read, 1);
  // The contents are already gone after the failed open, so the check below shows that a failed
  // read leaves no partly filled buffer.
  EXPECT_EQ(read_whole_file((folder / "large.bin").wstring(), moved), WHOLE_FILE_READ);
  platform::file_fault_disarm();
  EXPECT_TRUE(moved.empty());
}

TEST(WholeFile, AnOptionalFileThatExistsIsReadOrRefusedNeverSkipped) {
  testing_support::TestFolder folder("optional-file");
  std::vector<std::uint8_t> bytes{1};
  // A missing optional file counts as success with no bytes, where read_whole_file gives
  // WHOLE_FILE_OPEN. The old byte must still be cleared.
  EXPECT_EQ(read_optional_file((folder / "missing.db").wstring(), bytes), WHOLE_FILE_OK);
  EXPECT_TRUE(bytes.empty());
  std::ofstream(folder / "empty.db", std::ios::binary);
  EXPECT_EQ(read_optional_file((folder / "empty.db").wstring(), bytes), WHOLE_FILE_OK);
  EXPECT_TRUE(bytes.empty());
  // There but not a readable file: a folder in its place.
  fs::create_directory(folder / "folder.db");
  // Something does exist under this name, so success with no bytes would pass it off as missing.
  EXPECT_EQ(read_optional_file((folder / "folder.db").wstring(), bytes), WHOLE_FILE_OPEN);
  // Larger than the libraries read (a sparse file).
  {
    // The inner block closes the stream before the file is resized by name.
    std::ofstream(folder / "large.db", std::ios::binary);
  }
  // One byte over the limit, the smallest size to be refused. The cast comes before the addition,
  // so the sum is made in the wide type.
  fs::resize_file(folder / "large.db", static_cast<std::uintmax_t>(kWholeFileLimit) + 1);
  EXPECT_EQ(read_optional_file((folder / "large.db").wstring(), bytes), WHOLE_FILE_READ);
  EXPECT_TRUE(bytes.empty());
  fs::remove(folder / "large.db");
}

TEST(WholeFile, AFailedWriteLeavesTheOldFile) {
  testing_support::TestFolder folder("whole-write");
  const fs::path target = folder / "signature.p7s";
  // Differs from the old text in length and in content, so a partial replacement could not pass
  // for either.
  const std::string fresh(5000, 'n');
  file_faults::run_table(
      {platform::FileStep::write, platform::FileStep::sync, platform::FileStep::rename},
      [&] {
        // Starting from an emptied folder keeps what one run leaves behind from affecting the
        // next.
        folder.clear();
        std::ofstream(target, std::ios::binary) << "old signature";
      },
      [&] { return write_whole_file(target.wstring(), fresh.data(), fresh.size()); },
      [&](const file_faults::Fault& fault, int result) {
        EXPECT_EQ(result, WHOLE_FILE_WRITE) << file_faults::describe(fault);
        // The whole folder is compared, not just the target, so a temporary file left by a failed
        // write fails the test as well.
        EXPECT_EQ(file_faults::snapshot(folder), (std::map<std::string, std::string>{{"signature.p7s", "old signature"}}))
            << file_faults::describe(fault);
      });
  // The setup writes the old text, so this holds only if a write went through after the last
  // setup.
  EXPECT_EQ(contents(target), fresh);
  // With no folder to create the file in, the code is the one for opening, not the one for
  // writing.
  EXPECT_EQ(write_whole_file((folder / "no such folder" / "x.p7s").wstring(), "x", 1), WHOLE_FILE_OPEN);
}

TEST(VersionBanner, SizeQuery) {
  char out[16] = {};
  // The size goes in as the room available and comes back changed: 5 is one short, and the call
  // answers with the 6 needed.
  std::uint32_t size = 5;  // "abcde" with no room for its NUL
  EXPECT_EQ(copy_version_banner("abcde", out, &size), 49);
  EXPECT_EQ(size, 6u);
  // Uses the 6 left by the call before. On success the size becomes 5, the length without the NUL.
  EXPECT_EQ(copy_version_banner("abcde", out, &size), 0);
  EXPECT_EQ(size, 5u);
  EXPECT_STREQ(out, "abcde");
  // Size is valid here and out is valid in the next call, so each null pointer is refused on its
  // own account.
  EXPECT_EQ(copy_version_banner("abcde", nullptr, &size), 32);
  EXPECT_EQ(copy_version_banner("abcde", out, nullptr), 32);
}

}  // namespace
