// Decoded trees live in their decode's arena: they are edited like any
// other tree, parts moved out of them outlive them, and under
// AddressSanitizer what was freed stays caught.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/test_descriptors.h"
#include "asn1/values/list_slot.h"

#if defined(__SANITIZE_ADDRESS__)
#define NODE_ARENA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NODE_ARENA_TEST_ASAN 1
#endif
#endif
#ifdef NODE_ARENA_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

using namespace asn1_test;

namespace {

// SEQUENCE OF INTEGER 256, 257, ... (two content bytes each, fewer than
// 32,768 of them): large enough for the arena to take several chunks.
std::vector<uint8_t> integers(uint32_t count) {
  std::vector<uint8_t> data = {0x30, 0x82, static_cast<uint8_t>(4 * count >> 8), static_cast<uint8_t>(4 * count)};
  for (uint32_t value = 256; value < 256 + count; ++value)
    data.insert(data.end(), {0x02, 0x02, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
  return data;
}

int integer_at(const Asn1List* list, uint32_t index) {
  int value = -1;
  EXPECT_EQ(GetAsn1Int32(static_cast<const Asn1ScalarValue*>(list->items[index]), &value), 0);
  return value;
}

TEST(NodeArena, DecodedTreesAreEditedAndPartsMovedOutOutliveThem) {
  const uint32_t count = 3000;
  Tree tree(kIntegers);
  ASSERT_EQ(tree.decode(integers(count)), 0);
  auto* list = tree.as<Asn1List>();
  ASSERT_EQ(list->count, count);
  EXPECT_EQ(list->capacity, count);  // made once, at its exact size

  // Bytes replaced, an item removed, items appended past the decoded array.
  ASSERT_EQ(SetAsn1Int32(static_cast<Asn1ScalarValue*>(list->items[7]), 0x123456), 0);
  asn1::remove_list_item(&kIntegers, list, 8);
  for (int value : {70000, 70001}) ASSERT_TRUE(asn1::list_append(list, AllocAsn1Integer(value)));
  EXPECT_EQ(integer_at(list, 7), 0x123456);
  EXPECT_EQ(integer_at(list, 8), 256 + 9);
  EXPECT_EQ(integer_at(list, count), 70001);

  // An item taken out of the tree stays readable after the tree is freed.
  auto* moved = static_cast<Asn1ScalarValue*>(list->items[2000]);
  list->items[2000] = AllocAsn1Integer(-1);
  const std::vector<uint8_t> edited = bytes(tree.encode());
  ASSERT_EQ(tree.decode(integers(1)), 0);  // the first tree is freed
  int value = 0;
  EXPECT_EQ(GetAsn1Int32(moved, &value), 0);
  EXPECT_EQ(value, 256 + 2001);
  Tree again(kIntegers);
  ASSERT_EQ(again.decode(edited), 0);
  list = again.as<Asn1List>();
  ASSERT_EQ(list->count, count + 1);
  EXPECT_EQ(integer_at(list, 7), 0x123456);
  EXPECT_EQ(integer_at(list, 2000), -1);
  EXPECT_EQ(integer_at(list, count), 70001);
  ASSERT_EQ(SetAsn1Int32(moved, 5), 0);
  EXPECT_EQ(FreeAsn1Object(&kInteger, moved), 0);
}

TEST(NodeArena, FreedNodesStayPoisonedForTheSanitizer) {
#ifndef NODE_ARENA_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer builds only";
#else
  void* value = nullptr;
  uint32_t consumed = 0;
  const std::vector<uint8_t> data = integers(50);
  ASSERT_EQ(Asn1DecodeItem(data.data(), static_cast<uint32_t>(data.size()), &kIntegers, &value, &consumed), 0);
  auto* list = static_cast<Asn1List*>(value);
  const auto* removed = static_cast<const Asn1ScalarValue*>(list->items[3]);
  const uint8_t* removed_bytes = removed->bytes;
  const auto* kept = static_cast<const Asn1ScalarValue*>(list->items[4]);
  asn1::remove_list_item(&kIntegers, list, 3);
  // A node freed while its tree lives: poisoned, its neighbour not.
  EXPECT_TRUE(__asan_address_is_poisoned(removed));
  EXPECT_TRUE(__asan_address_is_poisoned(removed_bytes));
  EXPECT_FALSE(__asan_address_is_poisoned(kept));
  EXPECT_FALSE(__asan_address_is_poisoned(kept->bytes));
  // The whole tree freed: its chunks are the sanitizer's freed memory.
  FreeAsn1Object(&kIntegers, value);
  EXPECT_TRUE(__asan_address_is_poisoned(kept));
  EXPECT_TRUE(__asan_address_is_poisoned(list));
#endif
}

}  // namespace
