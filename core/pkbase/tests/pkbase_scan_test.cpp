// Reading bases: finding a key by identifier, walking the entries, the
// administrators' signature blocks after them, damaged records, memory
// images and the read window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/api/call_frame.h"
#include "core/cr_api.h"
#include "core/pkbase/pkbase.h"
#include "core/pkbase/pkbase_object.h"
#include "core/pkbase/tests/pkbase_fixture.h"
#include "core/result_codes.h"

namespace {

using namespace pkbase_testing;
using Ids = std::vector<std::string>;

enum class Source { file, memory };

// Opens the same bytes from a file or from memory, so a test can loop over both sources and expect
// equal answers.
class BaseScan : public BaseTest {
 protected:
  // A read-only base over `bytes`, from a file or from memory.
  cr_handle open(Source source, const Bytes& bytes, int extra_size) {
    cr_handle base = 0;
    if (source == Source::memory) {
      EXPECT_EQ(cr_pkbase_open_membuf(bytes.data(), static_cast<int>(bytes.size()), extra_size, &base), CR_OK);
    } else {
      // File bases share the name base.db and write_file truncates it, so close one such base
      // before opening the next.
      write_file(path("base.db"), bytes);
      EXPECT_EQ(cr_pkbase_open(path("base.db").c_str(), extra_size, 0, &base), CR_OK);
    }
    return base;
  }
};

// A free entry sits between used ones, so finding the later two also shows that a search goes past
// it.
TEST_F(BaseScan, FindGivesTheRecordAndExtraData) {
  for (Source source : {Source::file, Source::memory}) {
    for (int extra_size : {0, 576}) {
      SCOPED_TRACE(testing::Message() << (source == Source::file ? "file" : "memory") << " E=" << extra_size);
      Bytes bytes = entry(1, "first", extra_size);
      append(bytes, free_entry(extra_size));
      append(bytes, entry(2, "0123456789abcdefghijklmnopqrstuv", extra_size));  // 32 characters, no zero
      append(bytes, entry(3, "third", extra_size));
      cr_handle base = open(source, bytes, extra_size);

      // An identifier is compared in its first 32 characters.
      Bytes extra(600, 0xEE);
      // The buffer is longer than either extra size, so the call must change size from 600 to E
      // and leave the filler byte at index E alone.
      int size = static_cast<int>(extra.size());
      cr_handle key = 0;
      ASSERT_EQ(cr_pkbase_find(base, "0123456789abcdefghijklmnopqrstuvWXYZ", extra.data(), &size, &key), CR_OK);
      EXPECT_EQ(size, extra_size);
      // Only the bytes from 288 on are compared, so the empty identifier makes no difference; seed
      // 2 gives extra bytes 2, 3, 4 and so on.
      Bytes expected = entry(2, "", extra_size);
      EXPECT_TRUE(std::equal(expected.begin() + 288, expected.end(), extra.begin()));
      EXPECT_EQ(extra[static_cast<std::size_t>(extra_size)], 0xEE);  // nothing past E
      std::uint8_t record[256];
      char id[40];
      int id_size = sizeof id;
      int record_size = sizeof record;
      ASSERT_EQ(cr_pkey_getinfo(key, id, &id_size, record, &record_size), CR_OK);
      EXPECT_EQ(std::string(id), "0123456789abcdefghijklmnopqrstuv");
      EXPECT_EQ(Bytes(record, record + 256), record_for(2));
      cr_pkey_close(key);

      ASSERT_EQ(cr_pkbase_find(base, "third", nullptr, nullptr, &key), CR_OK);
      cr_pkey_close(key);
      // The whole zero-padded field has to match, so a prefix is not enough.
      EXPECT_EQ(cr_pkbase_find(base, "thir", nullptr, nullptr, &key), CR_ERR_KEY_NOT_IN_BASE);
      EXPECT_EQ(cr_pkbase_find(base, "", nullptr, nullptr, &key), CR_ERR_KEY_NOT_IN_BASE);  // free entries never match
      // key still held the closed handle of "third" before the failed searches, so 0 here shows
      // that a failure clears it.
      EXPECT_EQ(key, 0);
      EXPECT_EQ(cr_pkbase_find(base, nullptr, nullptr, nullptr, &key), CR_ERR_PARAM);
      EXPECT_EQ(cr_pkbase_find(base, "third", nullptr, nullptr, nullptr), CR_ERR_PARAM);
      EXPECT_EQ(cr_pkbase_find(base, "third", extra.data(), nullptr, &key), CR_ERR_PARAM);
      if (extra_size > 0) {
        // One byte short: 575 is refused and size comes back as 576. With E = 0 there is no
        // smaller size to try, hence the condition.
        size = extra_size - 1;
        EXPECT_EQ(cr_pkbase_find(base, "third", extra.data(), &size, &key), CR_ERR_BUFFER);
        EXPECT_EQ(size, extra_size);
      }
      EXPECT_EQ(cr_pkbase_close(base), CR_OK);
      EXPECT_EQ(cr_pkbase_close(base), CR_ERR_HANDLE);
    }
  }
}

TEST_F(BaseScan, WalkSkipsFreeEntriesAndStartsAgainFromTheFirst) {
  Bytes bytes = free_entry(0);
  append(bytes, entry(1, "a", 0));
  append(bytes, free_entry(0));
  append(bytes, entry(2, "b", 0));
  append(bytes, entry(3, "c", 0));
  cr_handle base = open(Source::file, bytes, 0);
  EXPECT_EQ(walk(base), (Ids{"a", "b", "c"}));
  cr_handle key = 0;
  // The end of a walk is stable: another findnext gives the same answer instead of wrapping round
  // to "a".
  EXPECT_EQ(cr_pkbase_findnext(base, &key, nullptr, nullptr), CR_ERR_KEY_NOT_IN_BASE);
  EXPECT_EQ(walk(base), (Ids{"a", "b", "c"}));  // findfirst starts over

  // A find in the middle of a walk does not move it.
  ASSERT_EQ(cr_pkbase_findfirst(base, &key, nullptr, nullptr), CR_OK);
  cr_pkey_close(key);
  ASSERT_EQ(cr_pkbase_find(base, "c", nullptr, nullptr, &key), CR_OK);
  cr_pkey_close(key);
  ASSERT_EQ(cr_pkbase_findnext(base, &key, nullptr, nullptr), CR_OK);
  char id[8];
  int size = sizeof id;
  ASSERT_EQ(cr_pkey_getid(key, id, &size), CR_OK);
  EXPECT_EQ(std::string(id), "b");
  cr_pkey_close(key);

  EXPECT_EQ(cr_pkbase_findfirst(base, nullptr, nullptr, nullptr), CR_ERR_PARAM);
  cr_pkbase_close(base);

  // This is one byte less than an entry of 288, so the base holds none. The bytes are nonzero so
  // that they could not pass for a free entry.
  cr_handle empty = open(Source::memory, Bytes(287, 1), 0);
  EXPECT_EQ(cr_pkbase_findfirst(empty, &key, nullptr, nullptr), CR_ERR_KEY_NOT_IN_BASE);
  cr_pkbase_close(empty);
}

// A block takes 71 bytes plus its identifier (2 check, 64 data, 1 length, 4 marker), so 32
// characters make 103. Blocks of 288 bytes or more would add an entry if the count were simply
// size divided by entry size: 2 entries and 309 bytes are 885, which is 3 entries and a rest.
TEST_F(BaseScan, SignatureBlocksAfterTheEntriesAreNotRead) {
  struct Case {
    int entries;
    std::vector<int> id_lengths;  // of the stacked blocks, oldest first
  } cases[] = {
      {2, {32, 32, 32}},  // 309 bytes of blocks
      {3, {30, 31, 32}},  // 306
      {2, {1, 32, 32, 32}},
      {3, {32, 32}},  // 206: less than an entry, read right before too
  };
  for (Source source : {Source::file, Source::memory}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.entries << " entries, " << c.id_lengths.size() << " blocks");
      Bytes bytes;
      Ids ids;
      for (int i = 0; i < c.entries; ++i) {
        ids.push_back("key" + std::to_string(i));
        append(bytes, entry(i, ids.back(), 0));
      }
      std::size_t blocks_start = bytes.size();
      for (std::size_t k = 0; k < c.id_lengths.size(); ++k)
        append(bytes, signature_block(static_cast<int>(k), c.id_lengths[k]));
      cr_handle base = open(source, bytes, 0);
      EXPECT_EQ(walk(base), ids);
      if (bytes.size() - blocks_start >= 288) {
        // The blocks are long enough to pass for an entry with this name.
        ASSERT_NE(bytes[blocks_start + 256], 0) << "the blocks would read as a used entry";
        std::string bogus(reinterpret_cast<const char*>(&bytes[blocks_start + 256]), 32);
        cr_handle key = 0;
        EXPECT_EQ(cr_pkbase_find(base, bogus.c_str(), nullptr, nullptr, &key), CR_ERR_KEY_NOT_IN_BASE);
      }
      cr_pkbase_close(base);
    }
  }

  // A base of whole entries is all entries: a certificate-of-key record (758
  // bytes and its own signature block) read as a one-entry base.
  for (Source source : {Source::file, Source::memory}) {
    // The 758 bytes and a block of 71 + 8 = 79 make 837, so E is 549 and the base is exactly one
    // entry. The block at its end belongs to that entry's extra bytes and must not be cut off.
    Bytes record = entry(3, "ABCD0001", 758 - 288);
    append(record, signature_block(4, 8));
    cr_handle one = open(source, record, static_cast<int>(record.size()) - 288);
    EXPECT_EQ(walk(one), Ids{"ABCD0001"});
    cr_pkbase_close(one);
  }

  // Blocks whose check words do not fit end the chain: what lies before
  // the intact ones is read as entries again (here a bogus, damaged one).
  Bytes bytes = entry(1, "only", 0);
  for (int k = 0; k < 3; ++k) {
    Bytes broken = signature_block(5 + k, 32);
    // Byte 10 is among the 64 data bytes under the check word, so the block keeps its length and
    // marker but no longer fits its word.
    broken[10] ^= 1;
    append(bytes, broken);
  }
  append(bytes, signature_block(8, 32));
  append(bytes, signature_block(9, 32));
  cr_handle base = open(Source::memory, bytes, 0);
  // Of 803 bytes the two intact blocks (206) are dropped and 597 remain: two entries of 288 and a
  // rest. The second lies over the damaged blocks; its letter byte is nonzero, so its integrity
  // value is checked and fails.
  EXPECT_EQ(walk(base), (Ids{"only", "<40>"}));
  cr_pkbase_close(base);
}

TEST_F(BaseScan, DamagedRecordGives40AndTheWalkGoesOn) {
  Bytes damaged = entry(2, "damaged", 0);
  // Byte 3 lies in X, which the integrity value covers, and the letter is kept, so the record is
  // refused when it is read.
  damaged[3] ^= 0x40;
  Bytes letterless = entry(4, "letterless", 0);
  letterless[254] = 0;
  letterless[7] ^= 0xFF;  // no integrity value to fail
  Bytes bytes = entry(1, "good", 0);
  append(bytes, damaged);
  append(bytes, letterless);
  for (Source source : {Source::file, Source::memory}) {
    cr_handle base = open(source, bytes, 0);
    // The damaged entry yields one error, and the next findnext moves on to the entry after it.
    EXPECT_EQ(walk(base), (Ids{"good", "<40>", "letterless"}));
    cr_handle key = 0;
    EXPECT_EQ(cr_pkbase_find(base, "damaged", nullptr, nullptr, &key), CR_ERR_LOAD_KEY);
    EXPECT_EQ(key, 0);
    // Signature checks read the record themselves.
    {
      core::CallFrame frame;
      ASSERT_EQ(frame.find(base, CR_HANDLE_PKBASE).result(), CR_OK);
      std::uint8_t record[256];
      // This returns the stored bytes without judging them, so a caller has to check the integrity
      // value itself.
      EXPECT_EQ(core::pkbase_find_record(frame.object<cr_pkbase>(), "damaged", record, nullptr), CR_OK);
      EXPECT_EQ(std::memcmp(record, damaged.data(), 256), 0);
    }
    cr_pkbase_close(base);
  }
}

TEST_F(BaseScan, MemoryBaseReadsWholeEntriesOnlyFromItsOwnCopy) {
  const int extra_size = 576;
  Bytes two = entry(1, "one", extra_size);
  append(two, entry(2, "two", extra_size));
  Bytes third = entry(3, "three", extra_size);
  const std::size_t whole = third.size();
  // An entry here is 864 bytes. A tail of 288 has a full record and identifier but no extra bytes,
  // and one of 863 lacks a single byte; only the full 864 counts as a third entry.
  for (std::size_t tail : {std::size_t{0}, std::size_t{1}, std::size_t{287}, std::size_t{288}, whole - 1, whole}) {
    SCOPED_TRACE(tail);
    Bytes bytes = two;
    bytes.insert(bytes.end(), third.begin(), third.begin() + static_cast<std::ptrdiff_t>(tail));
    cr_handle base = open(Source::memory, bytes, extra_size);
    std::fill(bytes.begin(), bytes.end(), 0);  // the base keeps its own copy
    Ids expected{"one", "two"};
    if (tail == whole) expected.push_back("three");
    EXPECT_EQ(walk(base), expected);
    cr_pkbase_close(base);
  }
}

TEST_F(BaseScan, EntriesAcrossTheReadWindow) {
  // 864-byte entries: the 29th crosses the first 24576-byte window.
  for (int extra_size : {576, 32000}) {
    SCOPED_TRACE(extra_size);
    // 70 entries of 864 bytes make 60480 and 3 of 32288 make 96864, both past two windows of
    // 24576. In the second case a single entry is longer than a window.
    const int count = extra_size == 576 ? 70 : 3;
    Bytes bytes;
    Ids ids;
    for (int i = 0; i < count; ++i) {
      ids.push_back("k" + std::to_string(i));
      append(bytes, entry(i, ids.back(), extra_size));
    }
    ASSERT_GT(bytes.size(), 2u * PKBASE_WINDOW_SIZE);
    cr_handle base = open(Source::file, bytes, extra_size);
    EXPECT_EQ(walk(base), ids);

    Bytes extra(static_cast<std::size_t>(extra_size));
    // Entry 28 covers bytes 24192 to 25055 and entry 56 covers 48384 to 49247, so each crosses a
    // window edge, while 27 and 57 lie just beside them. The order jumps back and forth, so a
    // search cannot count on the window left by the one before. With 3 entries only 2 and 0 apply.
    for (int i : {count - 1, 28, 0, 56, 27, 57}) {
      if (i >= count) continue;
      int size = extra_size;
      cr_handle key = 0;
      ASSERT_EQ(cr_pkbase_find(base, ids[static_cast<std::size_t>(i)].c_str(), extra.data(), &size, &key), CR_OK) << i;
      Bytes expected = entry(i, "", extra_size);
      EXPECT_TRUE(std::equal(expected.begin() + 288, expected.end(), extra.begin())) << i;
      std::uint8_t record[256];
      int record_size = sizeof record;
      ASSERT_EQ(cr_pkey_getinfo(key, nullptr, nullptr, record, &record_size), CR_OK);
      EXPECT_EQ(Bytes(record, record + 256), record_for(i)) << i;
      cr_pkey_close(key);
    }
    cr_pkbase_close(base);
  }
}

TEST_F(BaseScan, OpeningChecksItsArguments) {
  Bytes bytes = entry(1, "a", 0);
  write_file(path("base.db"), bytes);
  const std::string file = path("base.db");
  cr_handle base = 0;
  // 32000 is the largest extra size accepted, as the successful open further down shows.
  EXPECT_EQ(cr_pkbase_open(file.c_str(), 32001, 0, &base), CR_ERR_PARAM);
  EXPECT_EQ(cr_pkbase_open(file.c_str(), -1, 0, &base), CR_ERR_PARAM);
  EXPECT_EQ(cr_pkbase_open(file.c_str(), 0, 0, nullptr), CR_ERR_PARAM);
  EXPECT_EQ(cr_pkbase_open(nullptr, 0, 0, &base), CR_ERR_PARAM);  // only a writable base may start empty
  EXPECT_EQ(cr_pkbase_open(path("missing.db").c_str(), 0, 0, &base), CR_ERR_OPEN_BASE);
  EXPECT_EQ(cr_pkbase_open(path("missing.db").c_str(), 0, 1, &base), CR_ERR_OPEN_BASE);
  EXPECT_EQ(cr_pkbase_open_membuf(bytes.data(), 288, 32001, &base), CR_ERR_PARAM);
  EXPECT_EQ(cr_pkbase_open_membuf(nullptr, 288, 0, &base), CR_ERR_PARAM);
  EXPECT_EQ(cr_pkbase_open_membuf(bytes.data(), -1, 0, &base), CR_ERR_PARAM);
  EXPECT_EQ(cr_pkbase_load(context_, file.c_str(), 32001, 0, &base), CR_ERR_PARAM);
  EXPECT_EQ(cr_pkbase_load(0, file.c_str(), 0, 0, &base), CR_ERR_HANDLE);

  ASSERT_EQ(cr_pkbase_open(file.c_str(), 32000, 0, &base), CR_OK);
  int tag = 0;
  ASSERT_EQ(cr_get_handle_type(base, &tag), CR_OK);
  EXPECT_EQ(static_cast<std::uint32_t>(tag), CR_HANDLE_PKBASE);
  EXPECT_EQ(walk(base), Ids{});  // 288 bytes hold no entry of 32288

  // Changes to a read-only base, from a file or from memory: 32.
  cr_handle membuf = 0;
  ASSERT_EQ(cr_pkbase_open_membuf(bytes.data(), 288, 0, &membuf), CR_OK);
  cr_handle key = 0;
  // The key serves twice: as a valid argument to cr_pkbase_add, so that the refusal comes from the
  // read-only base, and later as a handle of the wrong kind.
  ASSERT_EQ(cr_pkbase_find(membuf, "a", nullptr, nullptr, &key), CR_OK);
  for (cr_handle read_only : {base, membuf}) {
    EXPECT_EQ(cr_pkbase_add(read_only, key, nullptr, 0), CR_ERR_PARAM);
    EXPECT_EQ(cr_pkbase_remove(read_only, "a"), CR_ERR_PARAM);
    EXPECT_EQ(cr_pkbase_save(read_only, path("out.db").c_str()), CR_ERR_PARAM);
  }
  EXPECT_FALSE(fs::exists(path("out.db")));
  // Another kind of handle where a base is expected.
  EXPECT_EQ(cr_pkbase_findfirst(key, &key, nullptr, nullptr), CR_ERR_OBJECT);
  EXPECT_EQ(cr_pkbase_close(context_), CR_ERR_OBJECT);
  cr_pkey_close(key);

  // Without a last context: the file form answers 39, the buffer form 33.
  EXPECT_EQ(cr_uninit(context_), CR_OPEN_OBJECTS + 2);
  // Keeps TearDown from giving back the same context a second time.
  context_ = 0;
  EXPECT_EQ(cr_pkbase_close(base), CR_ERR_HANDLE);  // released with its context
  EXPECT_EQ(cr_pkbase_open(file.c_str(), 0, 0, &base), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_pkbase_open_membuf(bytes.data(), 288, 0, &base), CR_ERR_HANDLE);
}

TEST_F(BaseScan, FindRecordWorksUnderTheContextsBusyFlag) {
  Bytes bytes = entry(1, "signer", 576);
  append(bytes, entry(2, "other", 576));
  cr_handle base = open(Source::memory, bytes, 576);
  // With this parameter set, the export below answers CR_ERR_BUSY while the frame holds the
  // context.
  ASSERT_EQ(cr_set_param(context_, CR_PARAM_NOWAIT, 1), CR_OK);
  core::CallFrame frame;
  ASSERT_EQ(frame.take_context(context_).result(), CR_OK);
  cr_handle key = 0;
  EXPECT_EQ(cr_pkbase_find(base, "other", nullptr, nullptr, &key), CR_ERR_BUSY);  // the exports take the flag
  ASSERT_EQ(frame.find(base, CR_HANDLE_PKBASE).result(), CR_OK);
  // The frame took the context first, so the base is object 1. A frame that looked up only a base
  // uses the default index, as in the damaged-record test.
  cr_pkbase* object = &frame.object<cr_pkbase>(1);
  std::uint8_t record[256];
  // pkbase_find_record is given no buffer size, so the caller must provide room for all E bytes,
  // or pass null to leave them out.
  Bytes extra(576);
  ASSERT_EQ(core::pkbase_find_record(*object, "other", record, extra.data()), CR_OK);
  EXPECT_EQ(Bytes(record, record + 256), record_for(2));
  Bytes expected = entry(2, "", 576);
  EXPECT_TRUE(std::equal(expected.begin() + 288, expected.end(), extra.begin()));
  EXPECT_EQ(core::pkbase_find_record(*object, "nobody", record, nullptr), CR_ERR_KEY_NOT_IN_BASE);
}

}  // namespace
