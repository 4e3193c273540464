// Messages through files: the same bytes as through buffers, the header in
// place or moved in front of the body, progress and cancel, and outputs
// that stay as they were on any failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/netcrypt/message_buffers.h"
#include "core/netcrypt/message_files.h"
#include "core/netcrypt/tests/message_inputs.h"
#include "core/netcrypt/tests/test_net_key.h"
#include "core/progress.h"
#include "core/result_codes.h"
#include "testing/file_fault_table.h"
#include "testing/progress_log.h"
#include "testing/test_folder.h"

namespace {

using namespace netcrypt_testing;
namespace fs = std::filesystem;
using core::netcrypt::decode_file;
using core::netcrypt::encode_file;

void write_file(const fs::path& path, const bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A file that cannot be opened reads as empty, so a missing output fails a comparison with
// non-empty data instead of throwing.
bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives the same fields at each call, filled with 0x31, 0x32 and so on, which lets two separate
// encipherments be compared byte for byte.
std::vector<key32> fields(int count) {
  std::vector<key32> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out[static_cast<std::size_t>(i)].fill(static_cast<std::uint8_t>(0x31 + i));
  return out;
}

// The reference message for round_trip: the same data enciphered in memory with the same key
// fields as the file version.
bytes buffer_message(core::netcrypt::NetKeyAccess& key, std::int32_t recipient, const bytes& data) {
  FixedKeyFields fixed(fields(3));
  // Room for the header and the chunk overhead: 40001 bytes of data get a buffer of 40601. The
  // call takes the capacity in size and leaves the message's length there.
  std::int32_t size = static_cast<std::int32_t>(data.size() + data.size() / 100 + 200);
  bytes out(static_cast<std::size_t>(size));
  // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal form.
  EXPECT_EQ(core::netcrypt::encode_buffer(key, recipient, data.data(), static_cast<std::int32_t>(data.size()),
                                          out.data(), &size),
            CR_OK);
  out.resize(static_cast<std::size_t>(size));
  return out;
}

// GoogleTest builds a new fixture for each test, so folder and keys are not shared between them.
// The two sending keys differ only in the compression flag, and one receiving key reads the
// messages of both.
class MessageFiles : public ::testing::Test {
 protected:
  std::wstring path(const std::string& name) const { return (folder_ / name).wstring(); }
  // Directory order is unspecified, hence the sort. Comparing the whole list is how the tests
  // notice a work file left behind.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder_.path())) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // The input through a file and back; the file equals the buffer's message.
  void round_trip(core::netcrypt::NetKeyAccess& sender, core::netcrypt::NetKeyAccess& receiver, const bytes& data) {
    write_file(folder_ / "plain", data);
    {
      // This scope closes before buffer_message sets up its own fields, so both encipherments
      // begin with the first one.
      FixedKeyFields fixed(fields(3));
      // A fatal failure here leaves only this helper; the calling test carries on with its next
      // line.
      ASSERT_EQ(encode_file(sender, 2, path("plain"), path("plain.CRY"), {}), CR_OK);
    }
    EXPECT_TRUE(read_file(folder_ / "plain.CRY") == buffer_message(sender, 2, data));
    ASSERT_EQ(decode_file(receiver, path("plain.CRY"), path("back"), {}), CR_OK);
    EXPECT_TRUE(read_file(folder_ / "back") == data);
    // Holds for repeated calls in one test as well, since each call replaces the same three files.
    EXPECT_EQ(names(), (std::vector<std::string>{"back", "plain", "plain.CRY"}));
  }

  testing_support::TestFolder folder_{"netcrypt"};
  std::unique_ptr<TestNetKey> sender_ = TestNetKey::made_up(5, 20, 1);
  std::unique_ptr<TestNetKey> compressing_ = TestNetKey::made_up(5, 20, 1, true);
  std::unique_ptr<TestNetKey> receiver_ = TestNetKey::made_up(5, 20, 2);
};

// The 40001 bytes take three reads and end in a tail of one byte beyond a multiple of 8, so the
// handling of a partial block is exercised too.
TEST_F(MessageFiles, SameBytesAsBuffersWithProgress) {
  const bytes data = random_bytes(5, 40001);
  round_trip(*sender_, *receiver_, data);
  round_trip(*compressing_, *receiver_, message_input("text 6 30000"));

  // Progress: after every piece read, the bytes read of the input's length.
  write_file(folder_ / "plain", data);
  ProgressLog log;
  ASSERT_EQ(encode_file(*sender_, 2, path("plain"), path("plain.CRY"), {log_progress, &log}), CR_OK);
  // Two full reads of 16392 bytes and a rest of 7217. The empty read that ends the loop makes no
  // callback.
  EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{16392, 40001}, {32784, 40001}, {40001, 40001}}));
  ProgressLog back_log;
  ASSERT_EQ(decode_file(*receiver_, path("plain.CRY"), path("back"), {log_progress, &back_log}), CR_OK);
  // The length is now that of the message, 40001 bytes and a 48-byte header, and the steps are
  // DECODE_READ, 90 * 182 = 16380.
  EXPECT_EQ(back_log.calls,
            (std::vector<std::pair<int, int>>{{16380, 40049}, {32760, 40049}, {40049, 40049}}));
}

TEST_F(MessageFiles, RekeyedHeadersInPlaceAndMoved) {
  // Plain: one key change known from the length, the 88-byte header in its
  // place. Compressed and incompressible: the table shows at the end and
  // the body moves behind the longer header.
  const bytes plain = random_bytes(8, 4000001);
  round_trip(*sender_, *receiver_, plain);
  // 0xAA + 2: plain, with a re-keying table.
  EXPECT_EQ(read_file(folder_ / "plain.CRY")[0], 0xAC);
  round_trip(*compressing_, *receiver_, random_bytes(9, 4010000));
  // 0xAB + 2: compressed, with a table. The reserved header had no room for one, so this message
  // went through move_behind_header, and round_trip has already compared it with the buffer's.
  EXPECT_EQ(read_file(folder_ / "plain.CRY")[0], 0xAD);
}

// Each case aims at an existing file named "out" and must give its own code, leave the old three
// bytes there and add nothing to the folder.
TEST_F(MessageFiles, FailuresAndCancelsLeaveTheOutputAsItWas) {
  const bytes old_output{'o', 'l', 'd'};
  const bytes data = message_input("text 10 40000");
  write_file(folder_ / "plain", data);
  write_file(folder_ / "out", old_output);
  write_file(folder_ / "empty", {});
  ASSERT_EQ(encode_file(*sender_, 2, path("plain"), path("good.CRY"), {}), CR_OK);
  bytes damaged = read_file(folder_ / "good.CRY");
  // Flips one bit well behind the 48-byte header, so the file's length and header stay valid and
  // only the body is wrong.
  damaged[30000] ^= 4;
  write_file(folder_ / "damaged.CRY", damaged);
  // In sorted order, as names() returns them; a case that leaves a work file makes the list
  // longer.
  const std::vector<std::string> all{"damaged.CRY", "empty", "good.CRY", "out", "plain"};

  ProgressLog cancel_encode;
  // Counted from zero: the log cancels at its second call, as the sizes checked at the end show.
  cancel_encode.cancel_at = 1;
  ProgressLog cancel_decode;
  cancel_decode.cancel_at = 1;
  // The lambdas capture by reference and run in the loop below, so keys and logs have to stay
  // alive until then.
  const struct {
    const char* name;
    std::function<int()> run;
    cr_result code;
  } cases[] = {
      {"an empty input", [&] { return encode_file(*sender_, 2, path("empty"), path("out"), {}); }, CR_ERR_PARAM},
      {"a missing input", [&] { return encode_file(*sender_, 2, path("none"), path("out"), {}); }, CR_ERR_READ_FILE},
      {"a recipient of another", [&] { return encode_file(*receiver_, 3, path("plain"), path("out"), {}); },
       CR_ERR_USER_NUMBER},
      {"a cancelled encipherment",
       [&] { return encode_file(*sender_, 2, path("plain"), path("out"), {log_progress, &cancel_encode}); },
       CR_ERR_CANCELLED},
      {"a damaged message", [&] { return decode_file(*receiver_, path("damaged.CRY"), path("out"), {}); },
       CR_ERR_DECRYPT},
      {"a message for another", [&] { return decode_file(*sender_, path("good.CRY"), path("out"), {}); },
       CR_ERR_USER_NUMBER},
      {"an empty message", [&] { return decode_file(*receiver_, path("empty"), path("out"), {}); }, CR_ERR_LENGTH},
      {"a missing message", [&] { return decode_file(*receiver_, path("none"), path("out"), {}); },
       CR_ERR_READ_FILE},
      {"a cancelled decipherment",
       [&] { return decode_file(*receiver_, path("good.CRY"), path("out"), {log_progress, &cancel_decode}); },
       CR_ERR_CANCELLED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), c.code);
    EXPECT_EQ(read_file(folder_ / "out"), old_output);
    EXPECT_EQ(names(), all);
  }
  // The input takes three reads, so two calls show that the work stopped at the cancel and not at
  // the end of the file.
  EXPECT_EQ(cancel_encode.calls.size(), 2u);
  EXPECT_EQ(cancel_decode.calls.size(), 2u);
}

// Each write, the sync and the rename failing in turn: 47, the old output
// as it was and no work file beside it.
TEST_F(MessageFiles, FailedWritesLeaveTheOutputAsItWas) {
  const bytes data = message_input("text 12 40000");
  write_file(folder_ / "plain", data);
  ASSERT_EQ(encode_file(*sender_, 2, path("plain"), path("good.CRY"), {}), CR_OK);
  // Random data long enough to need a key change when compressed; used only for the moved header
  // at the end.
  write_file(folder_ / "big", random_bytes(13, 4010000));
  const bytes old_output{'o', 'l', 'd'};
  const struct {
    const char* name;
    std::function<int()> run;
  } operations[] = {
      {"encode", [&] { return encode_file(*sender_, 2, path("plain"), path("kept"), {}); }},
      {"decode", [&] { return decode_file(*receiver_, path("good.CRY"), path("kept"), {}); }},
  };
  for (const auto& operation : operations) {
    SCOPED_TRACE(operation.name);
    // Takes the steps to fail, a lambda that puts the old output back, the operation, and the
    // checks for each fault. The old output is written through std::ofstream, not through the work
    // file code under test.
    file_faults::run_table(
        {platform::FileStep::write, platform::FileStep::sync, platform::FileStep::rename},
        [&] { write_file(folder_ / "kept", old_output); }, operation.run,
        [&](const file_faults::Fault& fault, int result) {
          // The same code is expected whichever step fails, so the fault's description is needed
          // to tell the cases apart.
          EXPECT_EQ(result, CR_ERR_WRITE_FILE) << file_faults::describe(fault);
          EXPECT_EQ(read_file(folder_ / "kept"), old_output) << file_faults::describe(fault);
          EXPECT_EQ(names(), (std::vector<std::string>{"big", "good.CRY", "kept", "plain"}))
              << file_faults::describe(fault);
        });
  }
  // The moved header's second work file failing its sync: the first and
  // the second both gone.
  write_file(folder_ / "kept", old_output);
  // The second sync is the one to fail, so the first work file is already complete and encode_file
  // is inside move_behind_header.
  platform::file_fault_arm(platform::FileStep::sync, 2);
  EXPECT_EQ(encode_file(*compressing_, 2, path("big"), path("kept"), {}), CR_ERR_WRITE_FILE);
  // Shows that the armed sync was reached, since other write failures give the same code.
  EXPECT_TRUE(platform::file_fault_fired());
  // Disarmed before the remaining checks, so that the fault cannot carry over into later tests.
  platform::file_fault_disarm();
  EXPECT_EQ(read_file(folder_ / "kept"), old_output);
  EXPECT_EQ(names(), (std::vector<std::string>{"big", "good.CRY", "kept", "plain"}));
}

}  // namespace
