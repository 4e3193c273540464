/*
 * Drives the hash exports as a caller would, from cr_hash_open through cr_hash_calc and
 * cr_hash_return to cr_hash_close, and compares digests in hex. The exports share one handle table
 * and one initialised flag for the whole process, so a test that lowers the capacity limit or
 * turns the flag off has to put it back. Tests that reach into the table themselves hold
 * table_lock while they do so and call no export under it. Error cases tell apart a bad argument,
 * an unknown handle, a handle of another kind and a library that is not started.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/hex.h"
#include "core/api/context.h"
#include "core/api/handle_table.h"
#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/result_codes.h"
#include "platform/lock.h"

namespace {

class HashExports : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(core::library_startup()); }
  // The flag is turned on again here as well, for a test that stopped while it was off.
  void TearDown() override { core::set_library_initialised_for_tests(true); }

  // Digest of `message` fed through the exports in pieces of the given sizes
  // (repeated until the message is used up).
  static std::string digest(const std::string& message, const std::vector<int>& pieces) {
    cr_handle hash = 0;
    EXPECT_EQ(cr_hash_open(&hash), CR_OK);
    std::size_t at = 0;
    // The piece sizes are used in turn and the last piece is cut to what is left: {31, 1} splits
    // 50 bytes into 31, 1 and 18. An empty message makes no cr_hash_calc call at all. A piece of 0
    // does not advance, so a list needs at least one size above 0 for the loop to end.
    for (std::size_t i = 0; at < message.size(); ++i) {
      // An empty list stands for the whole message in one call.
      int piece = pieces.empty() ? static_cast<int>(message.size()) : pieces[i % pieces.size()];
      piece = static_cast<int>(std::min<std::size_t>(piece, message.size() - at));
      EXPECT_EQ(cr_hash_calc(hash, message.data() + at, piece), CR_OK);
      at += piece;
    }
    std::uint8_t out[32];
    // The size goes in as the room in the buffer and comes back as the digest's length.
    int size = 32;
    EXPECT_EQ(cr_hash_return(hash, out, &size), CR_OK);
    EXPECT_EQ(size, 32);
    EXPECT_EQ(cr_hash_close(hash), CR_OK);
    return hex_encode(out, 32);
  }
};

TEST_F(HashExports, KnownDigestsInEverySplit) {
  struct Case {
    std::string message, digest;
  } cases[] = {
      {"", "3f25bc1fbbce27ca10fb1958f319473ae7e17482c3b53ecf47a7e2de8aabe4c8"},
      {"This is message, length=32 bytes", "2cefc2f7b7bdc514e18ea57fa74ff357e7fa17d652c75f69cb1be7893ede48eb"},
      {"Suppose the original message has length = 50 bytes",
       "c3730c5cbccacf915ac292676f21e8bd4ef75331d9405e5f1a61dc3130a65011"},
      {"abc", "b285056dbf18d7392d7677369524dd14747459ed8143997e163b2986f92fd42c"},
  };
  // The sizes sit around the 32-byte block: {31, 1} fills a block in two calls, {33} runs one byte
  // over, {7, 64, 3} brings a long piece while a block is partly filled, and {0, 5} mixes in calls
  // without data.
  const std::vector<std::vector<int>> splits = {{}, {1}, {31, 1}, {33}, {7, 64, 3}, {0, 5}};
  for (const Case& c : cases)
    for (const auto& split : splits) EXPECT_EQ(digest(c.message, split), c.digest) << '"' << c.message << '"';
}

TEST_F(HashExports, LongMessagesAgreeAcrossSplits) {
  std::string message(100000, '\0');
  // i * 131 alone would repeat every 256 bytes; adding i >> 8 shifts each run of 256 by one, so
  // blocks that are lost or swapped change the digest.
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>(i * 131 + (i >> 8));
  std::string whole = digest(message, {});
  // 65536 checks a length that does not fit in 16 bits; the second call then takes the remaining
  // 34464 bytes.
  for (const auto& split : std::vector<std::vector<int>>{{1}, {31}, {32}, {33}, {4096, 1}, {65536}})
    EXPECT_EQ(digest(message, split), whole);
}

TEST_F(HashExports, FinishedObjectRules) {
  cr_handle hash = 0;
  ASSERT_EQ(cr_hash_open(&hash), CR_OK);
  ASSERT_EQ(cr_hash_calc(hash, "abc", 3), CR_OK);
  std::uint8_t first[64] = {}, again[64] = {};
  // One byte too few: the call fails, reports the 32 it needs and leaves the object able to give
  // its digest to the next call.
  int size = 31;
  EXPECT_EQ(cr_hash_return(hash, first, &size), CR_ERR_BUFFER);
  EXPECT_EQ(size, 32);
  size = 64;
  EXPECT_EQ(cr_hash_return(hash, first, &size), CR_OK);
  EXPECT_EQ(size, 32);
  // Once the digest has been returned the object is finished: adding no bytes is still accepted,
  // adding one is refused, and the digest can be fetched again unchanged.
  EXPECT_EQ(cr_hash_calc(hash, "x", 0), CR_OK);
  EXPECT_EQ(cr_hash_calc(hash, "x", 1), CR_ERR_USER_NUMBER);
  size = 32;
  EXPECT_EQ(cr_hash_return(hash, again, &size), CR_OK);
  EXPECT_EQ(hex_encode(first, 32), hex_encode(again, 32));
  EXPECT_EQ(hex_encode(first, 32), "b285056dbf18d7392d7677369524dd14747459ed8143997e163b2986f92fd42c");
  EXPECT_EQ(cr_hash_close(hash), CR_OK);
}

TEST_F(HashExports, ArgumentErrors) {
  cr_handle hash = 0;
  ASSERT_EQ(cr_hash_open(&hash), CR_OK);
  int size = 32;
  std::uint8_t out[32];
  EXPECT_EQ(cr_hash_open(nullptr), CR_ERR_PARAM);
  // A null pointer is refused even with length 0, although an empty piece with a real pointer is
  // fine.
  EXPECT_EQ(cr_hash_calc(hash, nullptr, 0), CR_ERR_PARAM);
  EXPECT_EQ(cr_hash_calc(hash, "abc", -1), CR_ERR_PARAM);
  EXPECT_EQ(cr_hash_return(hash, nullptr, &size), CR_ERR_PARAM);
  EXPECT_EQ(cr_hash_return(hash, out, nullptr), CR_ERR_PARAM);
  EXPECT_EQ(cr_hash_set(hash, nullptr), CR_ERR_PARAM);
  EXPECT_EQ(cr_hash_dup(hash, nullptr), CR_ERR_PARAM);
  // Closing here turns hash into the stale handle that the loop below tries next to handle 0.
  EXPECT_EQ(cr_hash_close(hash), CR_OK);

  // Handle 0 and a closed handle are unknown.
  for (cr_handle unknown : {cr_handle{0}, hash}) {
    cr_handle copy;
    int tag;
    EXPECT_EQ(cr_hash_calc(unknown, "a", 1), CR_ERR_HANDLE);
    EXPECT_EQ(cr_hash_return(unknown, out, &size), CR_ERR_HANDLE);
    EXPECT_EQ(cr_hash_set(unknown, out), CR_ERR_HANDLE);
    EXPECT_EQ(cr_hash_dup(unknown, &copy), CR_ERR_HANDLE);
    EXPECT_EQ(cr_hash_close(unknown), CR_ERR_HANDLE);
    EXPECT_EQ(cr_get_handle_type(unknown, &tag), CR_ERR_HANDLE);
  }
}

// A live handle of the wrong kind gives CR_ERR_OBJECT, not the CR_ERR_HANDLE of an unknown one.
// cr_hash_set is the exception and answers CR_ERR_NOT_INIT.
TEST_F(HashExports, AHandleOfAnotherKind) {
  auto* context = new cr_context;
  cr_handle handle;
  {
    platform::LockGuard guard(core::table_lock());
    handle = core::handle_table().add(context, CR_HANDLE_CONTEXT);
  }
  std::uint8_t out[32] = {};
  int size = 32, tag = 0;
  cr_handle copy;
  EXPECT_EQ(cr_hash_calc(handle, "a", 1), CR_ERR_OBJECT);
  EXPECT_EQ(cr_hash_return(handle, out, &size), CR_ERR_OBJECT);
  EXPECT_EQ(cr_hash_dup(handle, &copy), CR_ERR_OBJECT);
  EXPECT_EQ(cr_hash_close(handle), CR_ERR_OBJECT);
  EXPECT_EQ(cr_hash_set(handle, out), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_get_handle_type(handle, &tag), CR_OK);
  EXPECT_EQ(static_cast<std::uint32_t>(tag), CR_HANDLE_CONTEXT);
  // The type pointer may be null; the call then just tells that the handle is known.
  EXPECT_EQ(cr_get_handle_type(handle, nullptr), CR_OK);
  // The lock is taken only after the last export call and held to the end of the test. Releasing
  // the context keeps it out of the shared table for later tests.
  platform::LockGuard guard(core::table_lock());
  EXPECT_EQ(core::handle_table().release_context(context), CR_OK);
}

TEST_F(HashExports, SetAndDuplicate) {
  cr_handle hash = 0, copy = 0;
  ASSERT_EQ(cr_hash_open(&hash), CR_OK);
  // 17 bytes leave a block partly filled, so the copy must take over the waiting bytes as well as
  // the hash state; 15 more complete the 32-byte message in both objects.
  ASSERT_EQ(cr_hash_calc(hash, "This is message, ", 17), CR_OK);
  ASSERT_EQ(cr_hash_dup(hash, &copy), CR_OK);
  ASSERT_NE(copy, 0);
  ASSERT_NE(copy, hash);
  int tag = 0;
  EXPECT_EQ(cr_get_handle_type(copy, &tag), CR_OK);
  EXPECT_EQ(static_cast<std::uint32_t>(tag), CR_HANDLE_HASH);
  for (cr_handle h : {hash, copy}) ASSERT_EQ(cr_hash_calc(h, "length=32 bytes", 15), CR_OK);
  std::uint8_t a[32], b[32];
  int size = 32;
  ASSERT_EQ(cr_hash_return(hash, a, &size), CR_OK);
  ASSERT_EQ(cr_hash_return(copy, b, &size), CR_OK);
  EXPECT_EQ(hex_encode(a, 32), "2cefc2f7b7bdc514e18ea57fa74ff357e7fa17d652c75f69cb1be7893ede48eb");
  EXPECT_EQ(hex_encode(b, 32), hex_encode(a, 32));

  std::uint8_t given[32];
  for (int i = 0; i < 32; ++i) given[i] = static_cast<std::uint8_t>(i);
  // The stored value replaces whatever the copy had computed, and cr_hash_return then gives back
  // these bytes unhashed.
  EXPECT_EQ(cr_hash_set(copy, given), CR_OK);
  EXPECT_EQ(cr_hash_calc(copy, "a", 1), CR_ERR_USER_NUMBER);  // set finishes the object
  ASSERT_EQ(cr_hash_return(copy, b, &size), CR_OK);
  EXPECT_EQ(hex_encode(b, 32), hex_encode(given, 32));
  EXPECT_EQ(cr_hash_close(copy), CR_OK);
  EXPECT_EQ(cr_hash_close(hash), CR_OK);
}

TEST_F(HashExports, AFullTableFailsTheOpenAndKeepsNothing) {
  std::vector<cr_handle> open;
  {
    platform::LockGuard guard(core::table_lock());
    // The shared table may already have grown in earlier tests, so the limit is its present
    // capacity but at least 256, which leaves an empty table some room before it fills.
    core::handle_table().set_capacity_limit(std::max<std::size_t>(core::handle_table().capacity(), 256));
  }
  cr_result result = CR_OK;
  cr_handle handle = 0;
  while ((result = cr_hash_open(&handle)) == CR_OK) open.push_back(handle);
  EXPECT_EQ(result, CR_ERR_NO_MEMORY);
  EXPECT_EQ(handle, 0);
  ASSERT_FALSE(open.empty());
  // A non-zero start value shows that the failed duplicate sets its output to 0.
  cr_handle copy = 12345;
  EXPECT_EQ(cr_hash_dup(open.front(), &copy), CR_ERR_NO_MEMORY);
  EXPECT_EQ(copy, 0);
  {
    platform::LockGuard guard(core::table_lock());
    // Lifting the limit lets the table grow again for the tests that follow.
    core::handle_table().set_capacity_limit(SIZE_MAX);
  }
  for (cr_handle h : open) EXPECT_EQ(cr_hash_close(h), CR_OK);
}

// The object is opened while the library is on, so CR_ERR_NOT_INIT comes from the flag and not
// from a bad handle. The refused close must leave the object open, which the successful close at
// the end proves.
TEST_F(HashExports, EveryExportAnswers39BeforeStartUp) {
  cr_handle hash = 0;
  ASSERT_EQ(cr_hash_open(&hash), CR_OK);
  core::set_library_initialised_for_tests(false);
  std::uint8_t out[32] = {};
  int size = 32, tag;
  cr_handle copy, fresh;
  EXPECT_EQ(cr_hash_open(&fresh), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_hash_calc(hash, "a", 1), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_hash_return(hash, out, &size), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_hash_set(hash, out), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_hash_dup(hash, &copy), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_get_handle_type(hash, &tag), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_hash_close(hash), CR_ERR_NOT_INIT);
  core::set_library_initialised_for_tests(true);
  EXPECT_EQ(cr_hash_close(hash), CR_OK);
}

}  // namespace
