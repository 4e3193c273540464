// Compression through the exports: block streams per context, the checks
// of the call frame, and compressed files with their refusals, progress
// and cancel. A failed or cancelled file operation leaves an existing
// destination as it was and no new file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/result_codes.h"
#include "testing/file_fault_table.h"
#include "testing/progress_log.h"
#include "testing/test_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The most plain bytes one block may hold. A stored block is larger than its input by the two
// bytes of its header, so packed buffers are BLOCK + 2 long.
constexpr int BLOCK = 8704;

// Makes repeatable test data: the same length, seed and kind give the same bytes. Text is built
// from eight words and packs well; the other kind is noise, which the compressor ends up storing.
Bytes sample(std::size_t length, std::uint32_t seed, bool text) {
  static const char* const words[] = {"payment ", "order ", "of ", "the ", "bank ", "signed ", "key ", "file. "};
  Bytes out;
  while (out.size() < length) {
    // A linear congruential step that wraps at 32 bits. The choice is taken from bit 16 upwards,
    // because the low bits of such a generator repeat after short cycles.
    seed = seed * 1103515245u + 12345u;
    if (text) {
      const std::string word = words[(seed >> 16) % 8];
      out.insert(out.end(), word.begin(), word.end());
    } else {
      out.push_back(static_cast<std::uint8_t>(seed >> 16));
    }
  }
  // Text grows by a whole word at a time and can overshoot: for length 10, "payment " and "order "
  // make 14 bytes, and the last 4 are cut off.
  out.resize(length);
  return out;
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives each test a folder and a context of its own. The context is closed in TearDown, before
// folder_ goes away with the fixture object.
class Compression : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::library_startup());
    context_ = open_context();
  }

  void TearDown() override {
    if (context_ != 0) cr_uninit(context_);
  }

  static cr_handle open_context() {
    int flags = 0;
    cr_handle context = 0;
    EXPECT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context), CR_OK);
    return context;
  }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  // The names in the test's folder: nothing else may stay behind.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder_.path())) out.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before tests compare them
    // with a list.
    std::sort(out.begin(), out.end());
    return out;
  }

  testing_support::TestFolder folder_{"compress"};
  cr_handle context_ = 0;
};

// Packs one block on the context's stream and checks the result code. Each accepted call moves the
// stream on, so blocks must be unpacked in the order they were packed. On an expected failure the
// result is empty.
Bytes compress_block(cr_handle context, const Bytes& input, cr_result expected = CR_OK) {
  Bytes block(BLOCK + 2);
  int size = static_cast<int>(block.size());
  EXPECT_EQ(cr_compress_block(context, input.data(), static_cast<int>(input.size()), block.data(), &size), expected);
  block.resize(expected == CR_OK ? static_cast<std::size_t>(size) : 0);
  return block;
}

// The context keeps its packing and unpacking streams apart, so both can be in use at once on one
// context.
Bytes uncompress_block(cr_handle context, const Bytes& block, cr_result expected = CR_OK) {
  Bytes out(BLOCK);
  int size = BLOCK;
  EXPECT_EQ(cr_uncompress_block(context, block.data(), static_cast<int>(block.size()), out.data(), &size), expected);
  out.resize(expected == CR_OK ? static_cast<std::size_t>(size) : 0);
  return out;
}

TEST_F(Compression, BlocksOfAStreamComeBackInOrder) {
  const Bytes text = sample(3 * BLOCK, 1, true);
  ASSERT_EQ(cr_start_compress(context_), CR_OK);
  ASSERT_EQ(cr_start_uncompress(context_), CR_OK);
  for (int i = 0; i < 3; ++i) {
    const Bytes input(text.begin() + i * BLOCK, text.begin() + (i + 1) * BLOCK);
    const Bytes block = compress_block(context_, input);
    EXPECT_LT(block.size(), input.size() / 2);
    EXPECT_EQ(uncompress_block(context_, block), input);
  }
  // 8704 equal bytes: the model's 107-byte block.
  ASSERT_EQ(cr_start_compress(context_), CR_OK);
  // With the text still in the history the size could differ, so the stream is started again
  // first.
  EXPECT_EQ(compress_block(context_, Bytes(BLOCK, 'A')).size(), 107u);
}

TEST_F(Compression, ArgumentsAndSizes) {
  const Bytes big(BLOCK + 11, 0x20);
  Bytes out(BLOCK + 2);
  int size = static_cast<int>(out.size());
  EXPECT_EQ(cr_compress_block(context_, big.data(), BLOCK + 1, out.data(), &size), CR_ERR_PARAM);
  EXPECT_EQ(cr_uncompress_block(context_, big.data(), BLOCK + 11, out.data(), &size), CR_ERR_PARAM);
  EXPECT_EQ(cr_compress_block(context_, nullptr, 10, out.data(), &size), CR_ERR_PARAM);
  EXPECT_EQ(cr_compress_block(context_, big.data(), 10, nullptr, &size), CR_ERR_PARAM);
  EXPECT_EQ(cr_uncompress_block(context_, big.data(), 10, out.data(), nullptr), CR_ERR_PARAM);
  EXPECT_EQ(cr_compress_block(0, big.data(), 10, out.data(), &size), CR_ERR_HANDLE);
  EXPECT_EQ(cr_start_uncompress(0), CR_ERR_HANDLE);
  // A valid handle of the wrong kind gives CR_ERR_OBJECT, while 0 gives CR_ERR_HANDLE. The files a
  // and b need not exist, as the wrong object is reported before a missing file would be.
  cr_handle hash = 0;
  ASSERT_EQ(cr_hash_open(&hash), CR_OK);
  EXPECT_EQ(cr_start_compress(hash), CR_ERR_OBJECT);
  EXPECT_EQ(cr_file_compressW(hash, L"a", L"b"), CR_ERR_OBJECT);
  cr_hash_close(hash);
  EXPECT_EQ(cr_file_compress(context_, nullptr, "b"), CR_ERR_PARAM);
  EXPECT_EQ(cr_file_uncompressW(context_, L"a", nullptr), CR_ERR_PARAM);
}

// A 49 in either direction leaves the stream as it was: the same block,
// given again with room, comes out and decodes.
TEST_F(Compression, TooSmallBufferThenTheSameBlockOnRetry) {
  const Bytes text = sample(2 * BLOCK, 2, true);
  const Bytes first(text.begin(), text.begin() + BLOCK), second(text.begin() + BLOCK, text.end());
  // The context has just been opened and needs no cr_start_compress before its first block.
  const Bytes first_block = compress_block(context_, first);
  Bytes out(BLOCK + 2);
  int size = 10;
  // 10 bytes cannot hold the block, so the call fails and puts the needed length in size. The
  // retry must give exactly that many bytes, which it might not if the failed try had already
  // added the block to the history.
  ASSERT_EQ(cr_compress_block(context_, second.data(), BLOCK, out.data(), &size), CR_ERR_BUFFER);
  const int needed = size;
  const Bytes second_block = compress_block(context_, second);
  EXPECT_EQ(static_cast<int>(second_block.size()), needed);

  // One byte short of 8704. The decoder must also stay where it was, or first_block, given again,
  // and second_block after it would not come out right.
  size = BLOCK - 1;
  ASSERT_EQ(cr_uncompress_block(context_, first_block.data(), static_cast<int>(first_block.size()), out.data(),
                                &size),
            CR_ERR_BUFFER);
  EXPECT_EQ(size, BLOCK);
  EXPECT_EQ(uncompress_block(context_, first_block), first);
  EXPECT_EQ(uncompress_block(context_, second_block), second);
}

TEST_F(Compression, ARefusedBlockAnswers48UntilTheStreamStartsAgain) {
  const Bytes input = sample(BLOCK, 3, true);
  const Bytes block = compress_block(context_, input);
  // The header 05 80 reads as 0x8005, low byte first: the top bit marks a stored block and the
  // rest announces 5 plain bytes, but only one follows.
  uncompress_block(context_, Bytes{0x05, 0x80, 'a'}, CR_ERR_COMPRESS);  // stored, short
  // This block is good, but after a refusal the stream stays refused until cr_start_uncompress.
  uncompress_block(context_, block, CR_ERR_COMPRESS);
  ASSERT_EQ(cr_start_uncompress(context_), CR_OK);
  EXPECT_EQ(uncompress_block(context_, block), input);
}

// Every context has streams of its own: two threads, each on its context,
// interleave freely.
TEST_F(Compression, TwoContextsOnTwoThreadsEachKeepTheirStream) {
  const cr_handle other = open_context();
  std::vector<bool> ok(2, false);
  auto run = [&ok](cr_handle context, int index) {
    // The seeds 10 and 11 give the threads different text, so blocks mixed between the contexts
    // would not match their input.
    const Bytes text = sample(40 * BLOCK, 10 + static_cast<std::uint32_t>(index), true);
    bool all = true;
    for (int i = 0; i < 40; ++i) {
      const Bytes input(text.begin() + i * BLOCK, text.begin() + (i + 1) * BLOCK);
      Bytes block(BLOCK + 2), back(BLOCK);
      int size = static_cast<int>(block.size()), back_size = BLOCK;
      // After the first failure the && chain makes no further calls, and the thread's result stays
      // false.
      all = all && cr_compress_block(context, input.data(), BLOCK, block.data(), &size) == CR_OK &&
            cr_uncompress_block(context, block.data(), size, back.data(), &back_size) == CR_OK && back == input;
    }
    ok[static_cast<std::size_t>(index)] = all;
  };
  std::thread first(run, context_, 0), second(run, other, 1);
  first.join();
  second.join();
  EXPECT_TRUE(ok[0]);
  EXPECT_TRUE(ok[1]);
  EXPECT_EQ(cr_uninit(other), CR_OK);
}

TEST_F(Compression, FilesRoundTrip) {
  Bytes data = sample(5 * BLOCK + 100, 4, true);
  const Bytes noise = sample(BLOCK, 5, false);
  // The noise goes in exactly at a block boundary, so it fills the third piece alone: two blocks
  // of text, one of noise, three of text and a last piece of 100 bytes make seven.
  data.insert(data.begin() + 2 * BLOCK, noise.begin(), noise.end());
  write_file(path("plain"), data);
  ASSERT_EQ(cr_file_compress(context_, path("plain").c_str(), path("packed").c_str()), CR_OK);
  const Bytes packed = read_file(path("packed"));
  ASSERT_FALSE(packed.empty());
  EXPECT_EQ(packed[0], 0xB0);
  // Seven pieces: a length and a block each, the random one stored.
  std::size_t at = 1;
  int pieces = 0, stored = 0;
  while (at + 2 <= packed.size()) {
    // Each piece is a two-byte length, low byte first, and then the block. The block's own header
    // starts at at + 2, so at + 3 is its high byte, whose top bit marks a stored block.
    const std::size_t length = packed[at] | packed[at + 1] << 8;
    stored += (packed[at + 3] & 0x80) != 0 ? 1 : 0;
    at += 2 + length;
    ++pieces;
  }
  EXPECT_EQ(at, packed.size());
  EXPECT_EQ(pieces, 7);
  EXPECT_EQ(stored, 1);
  ASSERT_EQ(cr_file_uncompress(context_, path("packed").c_str(), path("back").c_str()), CR_OK);
  EXPECT_EQ(read_file(path("back")), data);
}

TEST_F(Compression, EmptyFileIsTheByteB0AndBack) {
  write_file(path("empty"), {});
  ASSERT_EQ(cr_file_compress(context_, path("empty").c_str(), path("packed").c_str()), CR_OK);
  EXPECT_EQ(read_file(path("packed")), Bytes{0xB0});
  // The old three bytes show that an empty result replaces the destination rather than leaving it
  // alone.
  write_file(path("back"), Bytes{1, 2, 3});
  ASSERT_EQ(cr_file_uncompress(context_, path("packed").c_str(), path("back").c_str()), CR_OK);
  EXPECT_TRUE(read_file(path("back")).empty());
}

// Compressed files that are not what they claim: the code, an existing
// destination untouched, no new file beside it.
TEST_F(Compression, BadCompressedFilesAreRefusedAndLeaveNoFile) {
  const Bytes data = sample(2 * BLOCK, 6, true);
  write_file(path("plain"), data);
  ASSERT_EQ(cr_file_compress(context_, path("plain").c_str(), path("packed").c_str()), CR_OK);
  const Bytes good = read_file(path("packed"));
  const Bytes old_destination{'o', 'l', 'd'};

  // Index 4 is the high byte of the first block's plain size: 0x2200 is 8704, and 0x23 there makes
  // it 0x2300, or 8960, which is over the limit.
  auto with = [&good](std::size_t at, std::uint8_t value) {
    Bytes bytes = good;
    bytes[at] = value;
    return bytes;
  };
  // One byte cannot hold the two-byte length of another piece, so the file ends in the middle of
  // it.
  const Bytes stray = [&] { Bytes b = good; b.push_back(0x01); return b; }();
  const Bytes short_block(good.begin(), good.end() - 1);
  const Bytes too_long{0xB0, 0x0B, 0x22, 0, 0};  // length 8715
  // A match that reaches before the 254 spaces of a fresh stream.
  const Bytes bad_block{0xB0, 0x05, 0x00, 0x03, 0x00, 0xC4, 0x63, 0xC0};
  const struct {
    const char* name;
    Bytes bytes;
    cr_result expected;
  } cases[] = {
      {"first byte not B0", with(0, 0xB1), CR_ERR_COMPRESS},
      {"no first byte", Bytes{}, CR_ERR_READ_FILE},
      {"one stray byte", stray, CR_ERR_READ_FILE},
      {"length 8715", too_long, CR_ERR_COMPRESS},
      {"short block", short_block, CR_ERR_READ_FILE},
      {"a match before the history", bad_block, CR_ERR_COMPRESS},
      {"n over 8704", with(4, 0x23), CR_ERR_COMPRESS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path("bad"), c.bytes);
    fs::remove(path("fresh"));
    EXPECT_EQ(cr_file_uncompress(context_, path("bad").c_str(), path("fresh").c_str()), c.expected);
    EXPECT_FALSE(fs::exists(path("fresh")));
    write_file(path("kept"), old_destination);
    EXPECT_EQ(cr_file_uncompress(context_, path("bad").c_str(), path("kept").c_str()), c.expected);
    EXPECT_EQ(read_file(path("kept")), old_destination);
    // The exact list also catches a temporary file left under another name.
    EXPECT_EQ(names(), (std::vector<std::string>{"bad", "kept", "packed", "plain"}));
  }
}

TEST_F(Compression, MissingSourceOrDestinationFolderGives12) {
  write_file(path("plain"), Bytes{1, 2, 3});
  EXPECT_EQ(cr_file_compress(context_, path("none").c_str(), path("packed").c_str()), CR_ERR_OPEN_FILE);
  EXPECT_EQ(cr_file_uncompress(context_, path("none").c_str(), path("back").c_str()), CR_ERR_OPEN_FILE);
  EXPECT_EQ(cr_file_compress(context_, path("plain").c_str(), path("no/packed").c_str()), CR_ERR_OPEN_FILE);
  EXPECT_EQ(names(), std::vector<std::string>{"plain"});
}

TEST_F(Compression, ProgressAfterEveryPiece) {
  // 17413 bytes make pieces of 8704, 8704 and 5, so the reports are 8704, 17408 and 17413.
  const int length = 2 * BLOCK + 5;
  write_file(path("plain"), sample(length, 7, true));
  ProgressLog log;
  ASSERT_EQ(cr_set_procent_callback(context_, log_progress, &log), CR_OK);
  ASSERT_EQ(cr_file_compress(context_, path("plain").c_str(), path("packed").c_str()), CR_OK);
  EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{BLOCK, length}, {2 * BLOCK, length}, {length, length}}));

  const Bytes packed = read_file(path("packed"));
  const int packed_length = static_cast<int>(packed.size());
  log.calls.clear();
  ASSERT_EQ(cr_file_uncompress(context_, path("packed").c_str(), path("back").c_str()), CR_OK);
  // The compressed bytes taken: lengths and blocks, the first byte not counted.
  ASSERT_EQ(log.calls.size(), 3u);
  const int first = 2 + (packed[1] | packed[2] << 8);
  EXPECT_EQ(log.calls[0], std::make_pair(first, packed_length));
  // The last report stays one below the total, because the leading B0 is part of the file's length
  // but not of the bytes counted.
  EXPECT_EQ(log.calls[2], std::make_pair(packed_length - 1, packed_length));
}

TEST_F(Compression, CancelLeavesTheDestinationAsItWas) {
  write_file(path("plain"), sample(3 * BLOCK, 8, true));
  ASSERT_EQ(cr_file_compress(context_, path("plain").c_str(), path("packed").c_str()), CR_OK);
  const Bytes old_destination{'o', 'l', 'd'};
  write_file(path("kept"), old_destination);
  ProgressLog log;
  // Cancels at the second report, as the log counts from 0, so the last of the three pieces is not
  // reported.
  log.cancel_at = 1;
  ASSERT_EQ(cr_set_procent_callback(context_, log_progress, &log), CR_OK);
  EXPECT_EQ(cr_file_compress(context_, path("plain").c_str(), path("kept").c_str()), CR_ERR_CANCELLED);
  EXPECT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(read_file(path("kept")), old_destination);
  log.calls.clear();
  EXPECT_EQ(cr_file_uncompress(context_, path("packed").c_str(), path("kept").c_str()), CR_ERR_CANCELLED);
  EXPECT_EQ(read_file(path("kept")), old_destination);
  log.calls.clear();
  EXPECT_EQ(cr_file_uncompress(context_, path("packed").c_str(), path("fresh").c_str()), CR_ERR_CANCELLED);
  EXPECT_EQ(names(), (std::vector<std::string>{"kept", "packed", "plain"}));
}

// Each write, the sync and the rename of the new destination failing in
// turn: 47, the old destination as it was and no new file beside it.
TEST_F(Compression, FailedWritesLeaveTheDestinationAsItWas) {
  const Bytes data = sample(3 * BLOCK, 11, true);
  write_file(path("plain"), data);
  ASSERT_EQ(cr_file_compress(context_, path("plain").c_str(), path("packed").c_str()), CR_OK);
  const Bytes packed = read_file(path("packed"));
  const Bytes old_destination{'o', 'l', 'd'};
  const struct {
    const char* name;
    std::function<int()> operation;
    const Bytes& result;
  } operations[] = {
      {"compress", [&] { return cr_file_compress(context_, path("plain").c_str(), path("kept").c_str()); }, packed},
      {"uncompress", [&] { return cr_file_uncompress(context_, path("packed").c_str(), path("kept").c_str()); },
       data},
  };
  for (const auto& operation : operations) {
    SCOPED_TRACE(operation.name);
    // The arguments after the steps are the preparation, the operation and the check of its
    // result. The preparation writes the old destination again, so a fault is judged against known
    // content.
    file_faults::run_table(
        {platform::FileStep::write, platform::FileStep::sync, platform::FileStep::rename},
        [&] { write_file(path("kept"), old_destination); }, operation.operation,
        [&](const file_faults::Fault& fault, int result) {
          EXPECT_EQ(result, CR_ERR_WRITE_FILE) << file_faults::describe(fault);
          EXPECT_EQ(read_file(path("kept")), old_destination) << file_faults::describe(fault);
          EXPECT_EQ(names(), (std::vector<std::string>{"kept", "packed", "plain"})) << file_faults::describe(fault);
        });
    // By the end of the table a run has gone through without a fault, so the destination now holds
    // the full result.
    EXPECT_EQ(read_file(path("kept")), operation.result);
  }
}

TEST_F(Compression, CyrillicWidePaths) {
  // Built by hand: the test's locale may not convert wide names.
  const std::wstring wide_plain = folder_.wide() + L"/\u043f\u043b\u0430\u0442\u0451\u0436.txt";
  const std::wstring wide_packed = folder_.wide() + L"/\u0441\u0436\u0430\u0442\u043e.dat";
  // The same name as wide_plain, built through UTF-8, so the test writes the source by one route
  // and the export opens it by another.
  const fs::path plain = fs::u8path(folder_.path().u8string() + u8"/\u043f\u043b\u0430\u0442\u0451\u0436.txt");
  const fs::path back = folder_ / "back";
  const Bytes data = sample(BLOCK + 7, 9, true);
  write_file(plain, data);
  ASSERT_EQ(cr_file_compressW(context_, wide_plain.c_str(), wide_packed.c_str()), CR_OK);
  ASSERT_EQ(cr_file_uncompressW(context_, wide_packed.c_str(), back.wstring().c_str()), CR_OK);
  EXPECT_EQ(read_file(back), data);
}

}  // namespace
