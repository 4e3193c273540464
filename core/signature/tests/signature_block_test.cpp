// Signature blocks in buffers: the check word, the layout of blocks with
// the shortest and longest identifiers, damage anywhere in a block, the
// chain of stacked blocks and the size queries of both block exports.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/checksums.h"
#include "core/cr_api.h"
#include "core/result_codes.h"
#include "core/signature/signature_block.h"
#include "core/signature/tests/signature_fixture.h"

namespace {

using signature_testing::Bytes;

// Gives 64 bytes that rise by 3 from the seed, modulo 256: seed 9 starts 9, 12, 15. They are no
// real signature, which is enough here because reading and writing blocks involves no key.
// Different small seeds give different bytes, so a test can tell which block it has read.
Bytes signature_bytes(int seed) {
  Bytes signature(64);
  for (int i = 0; i < 64; ++i) signature[i] = static_cast<std::uint8_t>(seed + i * 3);
  return signature;
}

class SignatureBlocks : public signature_testing::SignatureTest {
 protected:
  // `data` with a block of the signature and identifier after it.
  Bytes with_block(const Bytes& data, const Bytes& signature, const std::string& id) {
    // 103 is the largest block, 32 + 71 bytes. The 16 bytes more leave the size passed in larger
    // than needed for every identifier, so the size that comes back must be the export's own
    // answer.
    Bytes buffer(data.size() + 103 + 16, 0xEE);
    std::copy(data.begin(), data.end(), buffer.begin());
    int size = static_cast<int>(buffer.size());
    EXPECT_EQ(cr_buf_put_sign_struct(context_, buffer.data(), static_cast<int>(data.size()), &size,
                                     signature.data(), 64, id.c_str(), static_cast<int>(id.size())),
              CR_OK);
    // The export answers the total of data and block, not the block alone: 100 data bytes and the
    // identifier "Z" give 100 + 72 = 172. Cutting to it drops the 0xEE filling and leaves the
    // block at the very end, where a reader looks for it.
    buffer.resize(static_cast<std::size_t>(size));
    return buffer;
  }

  // All that one reading call gives back, its result included, so that tests can compare refused
  // reads as well as good ones.
  struct Read {
    cr_result result;
    Bytes signature;
    std::string id;
    int id_size;
    int block_length;
  };

  // Reads the block that ends `offset` bytes before the end of the data. The room given, 64 and 40
  // bytes, is more than the export asks for, so CR_ERR_BUFFER cannot hide another result.
  Read read(const Bytes& data, int offset) {
    Read out{};
    out.signature.assign(64, 0);
    char id[40] = {};
    int signature_size = 64;
    out.id_size = sizeof id;
    // No block has this length, so a value left unset would show.
    out.block_length = -1;
    out.result = cr_buf_get_sign_struct(context_, data.data(), static_cast<int>(data.size()), offset,
                                        out.signature.data(), &signature_size, id, &out.id_size, &out.block_length);
    out.id = id;
    return out;
  }
};

// Ties the three values together: 0x9BFA is the complement of the raw crc 0x6405, and the check
// word is one more, 0x9BFB, since negating modulo 65536 is complementing and adding 1.
TEST(SignatureCheckWord, IsTheNegatedCrcWithoutItsFinalInversion) {
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(crc16_compute(abc, 3), 0x9BFA);
  EXPECT_EQ(crc16_raw(abc, 3), 0x6405);
  EXPECT_EQ(core::signature_check_word(abc, 3), 0x9BFB);
  EXPECT_EQ((crc16_raw(abc, 3) + core::signature_check_word(abc, 3)) & 0xFFFF, 0);
}

TEST_F(SignatureBlocks, ShortestAndLongestIdentifiersGiveTheStoredLayout) {
  const Bytes data = signature_testing::sample_data(100, 1);
  const Bytes signature = signature_bytes(9);
  // One and 32 characters are the ends of the allowed range and give blocks of 72 and 103 bytes.
  for (const std::string& id : {std::string("Z"), std::string(32, 'q')}) {
    SCOPED_TRACE(id.size());
    const Bytes buffer = with_block(data, signature, id);
    const std::size_t n = id.size();
    ASSERT_EQ(buffer.size(), data.size() + n + 71);
    EXPECT_EQ(n + 71, n == 1 ? 72u : 103u);
    const std::uint8_t* block = buffer.data() + data.size();
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 100), data);
    EXPECT_EQ(std::memcmp(block + 2, signature.data(), 64), 0);
    EXPECT_EQ(std::memcmp(block + 66, id.data(), n), 0);
    EXPECT_EQ(block[66 + n], n);
    EXPECT_EQ(std::memcmp(block + 67 + n, "NIMB", 4), 0);
    // Put together by hand, low byte first, so that the stored byte order is tested apart from the
    // library's own reader.
    const int word = block[0] | block[1] << 8;
    EXPECT_EQ((crc16_raw(block + 2, 64 + n) + word) & 0xFFFF, 0);

    const Read got = read(buffer, 0);
    ASSERT_EQ(got.result, CR_OK);
    EXPECT_EQ(got.signature, signature);
    EXPECT_EQ(got.id, id);
    EXPECT_EQ(got.id_size, static_cast<int>(n));
    EXPECT_EQ(got.block_length, static_cast<int>(n + 71));
  }
}

TEST_F(SignatureBlocks, AnyChangedByteMakesTheBlockUnreadable) {
  const Bytes data = signature_testing::sample_data(40, 2);
  const Bytes intact = with_block(data, signature_bytes(3), "Signer-7");
  const std::size_t start = data.size();
  const std::size_t n = 8;
  // Runs over all 79 bytes of the block, the length byte and "NIMB" included. Flipping the length
  // byte 8 by 0x01 gives 9, still in range: the block then seems to start one byte earlier, within
  // the data, and the check word has to refuse it. Flipped by 0x80 it is 0x88, and the trailer is
  // refused at once.
  for (std::size_t i = start; i < intact.size(); ++i) {
    for (std::uint8_t flip : {0x01, 0x80, 0xFF, 0x5A}) {
      Bytes damaged = intact;
      damaged[i] ^= flip;
      EXPECT_EQ(read(damaged, 0).result, CR_ERR_NO_SIGNATURE) << "byte " << i - start << " flip " << int(flip);
    }
  }
  // Read undamaged as well, to show that the refusals above came from the flips.
  EXPECT_EQ(read(intact, 0).result, CR_OK);
  EXPECT_EQ(intact.size() - start, n + 71);
}

TEST_F(SignatureBlocks, StackedBlocksAreReadNewestFirstByTheirLengths) {
  // The three blocks take 76, 103 and 72 bytes after the 10 data bytes, 261 in all. Their
  // different sizes matter: a reader that stepped by a fixed size would miss the next trailer.
  Bytes data = signature_testing::sample_data(10, 3);
  data = with_block(data, signature_bytes(1), "first");
  data = with_block(data, signature_bytes(2), std::string(32, 's'));
  data = with_block(data, signature_bytes(3), "z");

  const char* ids[] = {"z", "ssssssssssssssssssssssssssssssss", "first"};
  const int seeds[] = {3, 2, 1};
  int offset = 0;
  for (int k = 0; k < 3; ++k) {
    const Read got = read(data, offset);
    ASSERT_EQ(got.result, CR_OK) << k;
    EXPECT_EQ(got.id, ids[k]);
    EXPECT_EQ(got.signature, signature_bytes(seeds[k]));
    // The length of each block leads to the end of the one before it: the offset goes 0, 72, 175
    // and ends at 251.
    offset += got.block_length;
  }
  EXPECT_EQ(offset, static_cast<int>(data.size()) - 10);
  // Ten bytes are enough to look for a trailer but fewer than the 72 of the smallest block, so the
  // answer is the same whatever they hold.
  EXPECT_EQ(read(data, offset).result, CR_ERR_NO_SIGNATURE);  // the 10 data bytes
}

TEST_F(SignatureBlocks, OffsetsAndLengthsOutsideTheDataAreRefused) {
  const Bytes data = with_block(Bytes(), signature_bytes(5), "id");  // a block and nothing before it
  ASSERT_EQ(read(data, 0).result, CR_OK);
  const int size = static_cast<int>(data.size());
  EXPECT_EQ(read(data, size).result, CR_ERR_NO_SIGNATURE);      // offset not below the length
  EXPECT_EQ(read(data, size - 4).result, CR_ERR_NO_SIGNATURE);  // fewer than 5 bytes before it
  // One byte further in, the last four bytes are the length byte 2 and "NIM", which do not match.
  EXPECT_EQ(read(data, 1).result, CR_ERR_NO_SIGNATURE);         // no trailer there
  // A negative offset is a bad argument and gets its own code, unlike an offset that is merely too
  // large.
  EXPECT_EQ(read(data, -1).result, CR_ERR_PARAM);
  EXPECT_EQ(read(data, INT32_MIN).result, CR_ERR_PARAM);

  // A trailer whose length byte reaches before the data: the block would
  // start outside the buffer.
  Bytes cut(data.begin() + 1, data.end());
  // 72 bytes are left, while the trailer still announces 2 + 71 = 73.
  EXPECT_EQ(read(cut, 0).result, CR_ERR_NO_SIGNATURE);
  // Length bytes 0 and 33 are no trailer.
  for (std::uint8_t n : {0, 33}) {
    Bytes odd(200, 0);
    // 200 bytes would hold even 33 + 71 = 104, so these blocks are not refused for want of space.
    odd[200 - 5] = n;
    std::memcpy(odd.data() + 196, "NIMB", 4);
    EXPECT_EQ(read(odd, 0).result, CR_ERR_NO_SIGNATURE) << int(n);
  }
}

TEST_F(SignatureBlocks, ReadingAsksForRoomForTheSignatureAndA32CharacterIdentifier) {
  const Bytes data = with_block(signature_testing::sample_data(20, 4), signature_bytes(6), "abc");
  std::uint8_t signature[64];
  char id[33];
  int block_length = 0;
  // The room needed is 64 bytes and 33, the longest identifier with its terminating zero, whatever
  // the block holds: "abc" would fit in 32 but is still refused.
  struct Case {
    int signature_size;
    int id_size;
    bool room;
  } cases[] = {{64, 33, true}, {63, 33, false}, {64, 32, false}, {0, 0, false}, {200, 200, true}};
  for (const Case& c : cases) {
    int signature_size = c.signature_size;
    int id_size = c.id_size;
    const cr_result result = cr_buf_get_sign_struct(context_, data.data(), static_cast<int>(data.size()), 0,
                                                    signature, &signature_size, id, &id_size, &block_length);
    if (c.room) {
      EXPECT_EQ(result, CR_OK);
      // The sizes go in as room and come out as what was used, so 200 and 200 become 64 and 3. The
      // 3 leaves out the terminating zero, whereas the size asked for on a refusal, 33, counts it.
      EXPECT_EQ(signature_size, 64);
      EXPECT_EQ(id_size, 3);
    } else {
      EXPECT_EQ(result, CR_ERR_BUFFER) << c.signature_size << " " << c.id_size;
      EXPECT_EQ(signature_size, 64);
      EXPECT_EQ(id_size, 33);
    }
  }
  // Missing buffers are a size query too; missing sizes are refused.
  int signature_size = 64, id_size = 33;
  // Both sizes are large enough here, so only the null signature can be the cause.
  EXPECT_EQ(cr_buf_get_sign_struct(context_, data.data(), static_cast<int>(data.size()), 0, nullptr,
                                   &signature_size, id, &id_size, &block_length),
            CR_ERR_BUFFER);
  EXPECT_EQ(cr_buf_get_sign_struct(context_, data.data(), static_cast<int>(data.size()), 0, signature, nullptr, id,
                                   &id_size, &block_length),
            CR_ERR_PARAM);
  EXPECT_EQ(cr_buf_get_sign_struct(context_, nullptr, 0, 0, signature, &signature_size, id, &id_size,
                                   &block_length),
            CR_ERR_PARAM);
  EXPECT_EQ(cr_buf_get_sign_struct(0, data.data(), static_cast<int>(data.size()), 0, signature, &signature_size,
                                   id, &id_size, &block_length),
            CR_ERR_HANDLE);
}

TEST_F(SignatureBlocks, WritingAnswersTheNeededSizeAndRefusesBadArguments) {
  const Bytes signature = signature_bytes(7);
  Bytes buffer(200, 0);
  // 100 data bytes and a block of 5 + 71 = 76 need 176, so 170 is six short.
  int size = 170;
  EXPECT_EQ(cr_buf_put_sign_struct(context_, buffer.data(), 100, &size, signature.data(), 64, "abcde", 5),
            CR_ERR_BUFFER);
  EXPECT_EQ(size, 176);
  EXPECT_EQ(buffer, Bytes(200, 0));  // nothing written
  size = 0;
  EXPECT_EQ(cr_buf_put_sign_struct(context_, nullptr, 100, &size, signature.data(), 64, "abcde", 5),
            CR_ERR_BUFFER);
  EXPECT_EQ(size, 176);
  size = 176;
  EXPECT_EQ(cr_buf_put_sign_struct(context_, buffer.data(), 100, &size, signature.data(), 64, "abcde", 5), CR_OK);
  EXPECT_EQ(size, 176);
  // The data and block fill bytes 0 to 175, which makes this the first one behind them.
  EXPECT_EQ(buffer[176], 0);  // not a byte beyond the block

  // The identifier is its bytes up to the first zero, at most the length given.
  size = 200;
  EXPECT_EQ(cr_buf_put_sign_struct(context_, buffer.data(), 100, &size, signature.data(), 64, "ab\0cde", 6), CR_OK);
  // The zero after "ab" ends the identifier although 6 bytes were given: 100 + 2 + 71 = 173. In
  // the next call the given length 4 ends it first, making 175.
  EXPECT_EQ(size, 173);
  size = 200;
  EXPECT_EQ(cr_buf_put_sign_struct(context_, buffer.data(), 100, &size, signature.data(), 64, "abcdef", 4), CR_OK);
  EXPECT_EQ(size, 175);

  // Each row spoils one argument of a call that would otherwise succeed. Length 33 is refused
  // although only three bytes come before the zero: the export tests the length as given, while
  // signature_block_make would cut such a limit to 32.
  struct Case {
    const char* what;
    int data_length;
    const void* signature;
    int signature_length;
    const char* id;
    int id_length;
  } refused[] = {
      {"identifier starting with a zero byte", 100, signature.data(), 64, "\0abc", 4},
      {"empty identifier", 100, signature.data(), 64, "", 1},
      {"identifier length 0", 100, signature.data(), 64, "abc", 0},
      {"identifier length 33", 100, signature.data(), 64, "abc", 33},
      {"signature length 63", 100, signature.data(), 63, "abc", 3},
      {"no signature", 100, nullptr, 64, "abc", 3},
      {"no identifier", 100, signature.data(), 64, nullptr, 3},
      {"negative data length", -1, signature.data(), 64, "abc", 3},
  };
  for (const Case& c : refused) {
    // Set again for each row because the export may write to it. Finding 200 afterwards shows that
    // a bad argument is refused before any needed size is answered.
    size = 200;
    EXPECT_EQ(cr_buf_put_sign_struct(context_, buffer.data(), c.data_length, &size, c.signature,
                                     c.signature_length, c.id, c.id_length),
              CR_ERR_PARAM)
        << c.what;
    EXPECT_EQ(size, 200) << c.what;
  }
  EXPECT_EQ(cr_buf_put_sign_struct(context_, buffer.data(), 100, nullptr, signature.data(), 64, "abc", 3),
            CR_ERR_PARAM);
}

}  // namespace
