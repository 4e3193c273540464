/*
 * Checks the table that gives objects their cr_handle values, finds them again and releases a
 * context together with the objects it owns. Each test builds its own HandleTable, so the
 * capacities and counts start from an empty table. Adding fills the table in blocks of 256
 * entries, removing leaves room that later additions take up again, and handles already given out
 * must survive both. release_context goes by an object's owner: objects owned by the context go
 * with it, while those without an owner or with another one stay.
 */
#include "core/api/handle_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "core/api/tests/test_objects.h"
#include "core/result_codes.h"

using core::HandleTable;
using core_test::LooseObject;
using core_test::OwnedObject;

// 600 live objects force the table to grow twice past its first 256 entries, so the checks cover
// handles given out before and after growth.
TEST(HandleTable, HandlesAreNonZeroDistinctAndFound) {
  HandleTable table;
  std::vector<LooseObject*> objects(600);
  std::set<cr_handle> seen;
  for (auto*& object : objects) {
    object = new LooseObject;
    cr_handle handle = table.add(object, CR_HANDLE_HASH);
    ASSERT_NE(handle, 0);
    // A 32-bit value, sign-extended in the 64-bit build.
    EXPECT_EQ(handle, static_cast<cr_handle>(static_cast<std::int32_t>(handle)));
    // The set refuses a value it already holds, so a repeated handle fails here.
    EXPECT_TRUE(seen.insert(handle).second);
    std::uint32_t tag = 0;
    EXPECT_EQ(table.find(handle, &tag), object);
    EXPECT_EQ(tag, CR_HANDLE_HASH);
  }
  // 600 entries do not fit in 2 * 256 = 512, so a third block makes 768.
  EXPECT_EQ(table.capacity(), 768u);
  EXPECT_EQ(table.add(nullptr, CR_HANDLE_HASH), 0);
  EXPECT_EQ(table.find(0), nullptr);
  for (cr_handle handle : seen) EXPECT_TRUE(table.remove(handle));
  for (cr_handle handle : seen) EXPECT_EQ(table.find(handle), nullptr);
  // A second removal of the same handle reports false and does no more.
  EXPECT_FALSE(table.remove(*seen.begin()));
  // remove only forgets the handle; the objects are still alive and are released here.
  for (auto* object : objects) object->release();
}

// Without reuse of removed entries the 300 rounds would pass 256 and the further 2000 would need
// 2300 entries. The bound of 512 holds only if the room is taken up again.
TEST(HandleTable, OpeningAndClosingManyObjectsKeepsTheTableSmall) {
  HandleTable table;
  LooseObject object;
  for (int i = 0; i < 300; ++i) {
    cr_handle handle = table.add(&object, CR_HANDLE_HASH);
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(table.remove(handle));
  }
  EXPECT_LE(table.capacity(), 512u);
  EXPECT_EQ(table.used(), 0u);
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(table.remove(table.add(&object, CR_HANDLE_HASH)));
  EXPECT_LE(table.capacity(), 512u);
}

// Even rounds keep their handle and odd ones give it back at once, which leaves 256 live entries
// and 256 free ones in a table of 512. The next addition must use that room instead of growing,
// giving 257 used.
TEST(HandleTable, CompactionKeepsEntriesAndOrder) {
  HandleTable table;
  LooseObject object;
  std::vector<cr_handle> kept;
  for (int i = 0; i < 512; ++i) {
    cr_handle handle = table.add(&object, CR_HANDLE_PUBKEY);
    if (i % 2 == 0) kept.push_back(handle);
    else table.remove(handle);
  }
  EXPECT_EQ(table.capacity(), 512u);
  cr_handle extra = table.add(&object, CR_HANDLE_PUBKEY);  // full, 256 free: compacts
  EXPECT_EQ(table.capacity(), 512u);
  EXPECT_EQ(table.used(), 257u);
  // Compaction may move entries, so a handle must not depend on where its entry stood.
  for (cr_handle handle : kept) EXPECT_EQ(table.find(handle), &object);
  EXPECT_EQ(table.find(extra), &object);
}

// The 257th addition fails with handle 0, the same answer as for a null object.
TEST(HandleTable, AFullTableThatCannotGrowGivesHandleZero) {
  HandleTable table;
  table.set_capacity_limit(256);
  LooseObject object;
  for (int i = 0; i < 256; ++i) ASSERT_NE(table.add(&object, CR_HANDLE_HASH), 0);
  EXPECT_EQ(table.add(&object, CR_HANDLE_HASH), 0);
}

// The result is CR_OPEN_OBJECTS plus the number of owned objects that were still open: two keys
// and a base make 3. Each OwnedObject adds to the shared counter when it is released, which shows
// that the table released them and did not just drop their handles.
TEST(HandleTable, ReleasingAContextTakesItsKeysAndLeavesTheRest) {
  HandleTable table;
  auto* context = new cr_context;
  auto* other_context = new cr_context;
  int released = 0;
  table.add(context, CR_HANDLE_CONTEXT);
  cr_handle other = table.add(other_context, CR_HANDLE_CONTEXT);
  cr_handle key1 = table.add(new OwnedObject(context, &released), CR_HANDLE_ELGKEY);
  cr_handle key2 = table.add(new OwnedObject(context, &released), CR_HANDLE_ELGKEY);
  cr_handle base = table.add(new OwnedObject(context, &released), CR_HANDLE_PKBASE);
  cr_handle foreign_key = table.add(new OwnedObject(other_context, &released), CR_HANDLE_NETKEY);
  LooseObject hash, pubkey;
  cr_handle hash_handle = table.add(&hash, CR_HANDLE_HASH);
  cr_handle pubkey_handle = table.add(&pubkey, CR_HANDLE_PUBKEY);

  EXPECT_EQ(table.release_context(context), CR_OPEN_OBJECTS + 3);
  EXPECT_EQ(released, 3);
  for (cr_handle gone : {key1, key2, base}) EXPECT_EQ(table.find(gone), nullptr);
  EXPECT_EQ(table.find(hash_handle), &hash);
  EXPECT_EQ(table.find(pubkey_handle), &pubkey);
  EXPECT_EQ(table.find(other), other_context);
  EXPECT_NE(table.find(foreign_key), nullptr);

  EXPECT_EQ(table.release_context(other_context), CR_OPEN_OBJECTS + 1);
  // Only the hash and the public key are left, as no context owns them.
  EXPECT_EQ(table.used(), 2u);
}

// With the last entry gone the table gives up its storage too, so the capacity falls to 0.
TEST(HandleTable, ALoneContextLeavesAnEmptyTable) {
  HandleTable table;
  auto* context = new cr_context;
  table.add(context, CR_HANDLE_CONTEXT);
  EXPECT_EQ(table.release_context(context), CR_OK);
  EXPECT_EQ(table.capacity(), 0u);
  EXPECT_EQ(table.used(), 0u);
}

TEST(HandleTable, ReleaseAnswers39UnlessExactlyOneContextIsCounted) {
  HandleTable table;
  auto* absent = new cr_context;  // never registered
  EXPECT_EQ(table.release_context(absent), CR_ERR_NOT_INIT);
  // A refused release leaves the context alive, so the test has to release it.
  absent->release();

  auto* context = new cr_context;
  LooseObject strange;
  table.add(context, CR_HANDLE_CONTEXT);
  table.add(&strange, 0x12345678u);  // a tag outside the six counts as two contexts
  EXPECT_EQ(table.release_context(context), CR_ERR_NOT_INIT);
}
