// Hashing files and buffers through the bound core: the digests of the
// standard's CryptoPro vectors, the size query, and the file faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cms/cms_api.h"
#include "cms/files/file_hash.h"
#include "cms/tests/cms_fixture.h"
#include "platform/file_faults.h"
#include "testing/test_vectors.h"

namespace {

using cms_test::CmsFixture;

// MsgHex takes precedence over Msg, and Repeat, which defaults to 1, strings whole copies
// together: Msg "ab" with Repeat 3 gives "ababab".
std::vector<uint8_t> message_of(const test_vector& v) {
  std::vector<uint8_t> message;
  if (v.has("MsgHex")) {
    message = v.bytes("MsgHex");
  } else {
    const std::string& text = v.get("Msg");
    message.assign(text.begin(), text.end());
  }
  const int repeat = v.has("Repeat") ? std::stoi(v.get("Repeat")) : 1;
  std::vector<uint8_t> whole;
  for (int i = 0; i < repeat; ++i) whole.insert(whole.end(), message.begin(), message.end());
  return whole;
}

class Hashing : public CmsFixture {
 protected:
  // The default open mode truncates, so one name can serve vector after vector with no tail left
  // from a longer message. The stream is a temporary and closes at the end of the statement, so
  // the bytes are written out before the hash call opens the file.
  void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(path_of(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(Hashing, FileAndBufferGiveTheCryptoProDigests) {
  int checked = 0;
  for (const test_vector& v : read_test_vectors("gost3411.txt")) {
    if (v.section != "cryptopro") continue;
    const std::vector<uint8_t> message = message_of(v);
    if (message.size() > 4096) continue;  // the long ones are the hash's own tests
    SCOPED_TRACE("gost3411.txt line " + std::to_string(v.line));
    uint8_t digest[32] = {};
    int length = sizeof digest;
    const uint8_t none = 0;  // the empty message still has an address
    ASSERT_EQ(GetHashByBuffer(message.empty() ? &none : message.data(), static_cast<int>(message.size()), digest,
                              &length),
              0);
    EXPECT_EQ(to_hex(digest, 32), v.get("Digest"));
    write("message.bin", message);
    // The length is both capacity and result, so it is set afresh before each call.
    length = sizeof digest;
    ASSERT_EQ(GetHashByFile(path_of("message.bin").c_str(), digest, &length), 0);
    EXPECT_EQ(to_hex(digest, 32), v.get("Digest"));
    EXPECT_EQ(length, 32);
    ++checked;
  }
  // Without this count the test would pass having compared nothing, for instance if no section
  // were called cryptopro. At least four vectors must get through both filters.
  EXPECT_GT(checked, 3);
}

TEST_F(Hashing, FileOfMoreThanOnePieceHashesAsTheBuffer) {
  for (std::size_t size : {cms::kHashPiece + 1}) {
    std::vector<uint8_t> bytes(size);
    // The product alone repeats every 256 bytes; the shifted term adds one more per 512 bytes.
    // Byte 0 is 0 while byte 512 is 0 + 1 = 1, so neighbouring 512-byte blocks differ.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    write("long.bin", bytes);
    uint8_t from_file[32] = {}, from_buffer[32] = {};
    int length = 32;
    ASSERT_EQ(GetHashByFile(path_of("long.bin").c_str(), from_file, &length), 0);
    length = 32;
    ASSERT_EQ(GetHashByBuffer(bytes.data(), static_cast<int>(size), from_buffer, &length), 0);
    EXPECT_EQ(to_hex(from_file, 32), to_hex(from_buffer, 32)) << size;
  }
}

TEST_F(Hashing, SizeQueryAndArguments) {
  const uint8_t data[3] = {'a', 'b', 'c'};
  uint8_t digest[32] = {};
  // A null digest asks for the size alone, so even a capacity of 0 succeeds and comes back as 32.
  // With a real buffer, 31 is one byte short: the answer is 49 and the needed size is still
  // reported.
  int length = 0;
  EXPECT_EQ(GetHashByBuffer(data, 3, nullptr, &length), 0);
  EXPECT_EQ(length, 32);
  length = 31;
  EXPECT_EQ(GetHashByBuffer(data, 3, digest, &length), 49);
  EXPECT_EQ(length, 32);
  length = 0;
  // The test writes no file called "whatever". Both the size query and the short buffer must be
  // answered without the missing-file code 12.
  EXPECT_EQ(GetHashByFile("whatever", nullptr, &length), 0);
  EXPECT_EQ(length, 32);
  length = 31;
  EXPECT_EQ(GetHashByFile("whatever", digest, &length), 49);
  EXPECT_EQ(length, 32);
  // The length is 32 again from the call before, so the null argument is the only thing wrong in
  // each of these calls.
  EXPECT_EQ(GetHashByBuffer(nullptr, 3, digest, &length), 32);
  EXPECT_EQ(GetHashByBuffer(data, 3, digest, nullptr), 32);
  EXPECT_EQ(GetHashByFile(nullptr, digest, &length), 32);
  EXPECT_EQ(GetHashByFile("whatever", digest, nullptr), 32);
}

TEST_F(Hashing, MissingFileAndFileCutShortWhileRead) {
  uint8_t digest[32] = {};
  int length = 32;
  EXPECT_EQ(GetHashByFile(path_of("missing.bin").c_str(), digest, &length), 12);
  write("cut.bin", std::vector<uint8_t>(cms::kHashPiece + 5, 0x5A));
  // The second piece finds the file ended: fewer bytes than measured.
  platform::file_fault_arm(platform::FileStep::read, 2);
  EXPECT_EQ(GetHashByFile(path_of("cut.bin").c_str(), digest, &length), 46);
  // Shows that the 46 came with the armed fault really reached. These are EXPECTs, so the disarm
  // below runs even when one fails and the fault does not stay armed for later tests.
  EXPECT_TRUE(platform::file_fault_fired());
  platform::file_fault_disarm();
}

TEST_F(Hashing, AFileOfFourGibibytesCountsAsOneThatCannotBeMeasured) {
  write("huge.bin", {});
  // 1 << 32 is 4294967296, one more than 32 unsigned bits can hold. The shift needs the 64-bit
  // type, and resize_file needs the empty file written above to exist.
  std::filesystem::resize_file(path_of("huge.bin"), std::uintmax_t{1} << 32);  // sparse
  uint8_t digest[32] = {};
  int length = 32;
  EXPECT_EQ(GetHashByFile(path_of("huge.bin").c_str(), digest, &length), 3);
  std::filesystem::remove(path_of("huge.bin"));
}

}  // namespace
