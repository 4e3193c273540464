#include "core/api/hash_object.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "testing/test_vectors.h"

// This program replaces the global allocation functions, to fail the hash
// objects' nothrow allocations on demand and to look at an object's storage
// as it is handed back.
namespace {

bool fail_allocation = false;
const void* watched = nullptr;  // storage to inspect when it is deleted
bool watched_was_zero = false;

void inspect(void* p) {
  if (p == nullptr || p != watched) return;
  const auto* bytes = static_cast<const unsigned char*>(p);
  watched_was_zero = true;
  for (std::size_t i = 0; i < sizeof(hash_object); ++i) watched_was_zero &= bytes[i] == 0;
  watched = nullptr;
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (fail_allocation) return nullptr;
  return std::malloc(size != 0 ? size : 1);
}

void operator delete(void* p) noexcept {
  inspect(p);
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  inspect(p);
  std::free(p);
}

namespace {

const char kAbc[] = "b285056dbf18d7392d7677369524dd14747459ed8143997e163b2986f92fd42c";
const char kEmpty[] = "3f25bc1fbbce27ca10fb1958f319473ae7e17482c3b53ecf47a7e2de8aabe4c8";

std::string finish_hex(hash_object* object) {
  std::uint8_t digest[GOST_HASH_SIZE] = {};
  EXPECT_EQ(hash_object_finish(object, digest), CR_OK);
  return to_hex(digest, sizeof digest);
}

class HashObject : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(hash_object_create(&object_), CR_OK);
    ASSERT_NE(object_, nullptr);
  }
  void TearDown() override {
    if (object_ != nullptr) {
      EXPECT_EQ(hash_object_free(object_), CR_OK);
    }
  }
  hash_object* object_ = nullptr;
};

TEST_F(HashObject, FreshObject) {
  EXPECT_EQ(object_->marker, CR_OBJECT_VALID);
  EXPECT_EQ(object_->finished, 0u);
  EXPECT_EQ(object_->owner(), nullptr);
  EXPECT_EQ(finish_hex(object_), kEmpty);
}

TEST_F(HashObject, FinishedObjectKeepsItsDigest) {
  EXPECT_EQ(hash_object_update(object_, "a", 1), CR_OK);
  EXPECT_EQ(hash_object_update(object_, "bc", 2), CR_OK);
  EXPECT_EQ(hash_object_update(object_, "", 0), CR_OK);
  EXPECT_EQ(finish_hex(object_), kAbc);

  EXPECT_EQ(hash_object_update(object_, "d", 1), CR_ERR_USER_NUMBER);
  EXPECT_EQ(hash_object_update(object_, "d", 0), CR_OK);
  EXPECT_EQ(hash_object_finish(object_, nullptr), CR_OK);
  EXPECT_EQ(finish_hex(object_), kAbc);
}

TEST_F(HashObject, SetStoresDigestOfExactlyThirtyTwoBytes) {
  std::uint8_t given[33];
  for (int i = 0; i < 33; ++i) given[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(hash_object_update(object_, "abc", 3), CR_OK);
  EXPECT_EQ(hash_object_set(object_, given, 31), CR_ERR_LENGTH);
  EXPECT_EQ(hash_object_set(object_, given, 33), CR_ERR_LENGTH);
  EXPECT_EQ(hash_object_set(object_, given, 0), CR_ERR_LENGTH);
  EXPECT_EQ(object_->finished, 0u);

  EXPECT_EQ(hash_object_set(object_, given, 32), CR_OK);
  EXPECT_EQ(finish_hex(object_), to_hex(given, 32));
  EXPECT_EQ(hash_object_update(object_, "d", 1), CR_ERR_USER_NUMBER);

  // Either form overwrites a finished digest.
  EXPECT_EQ(hash_object_set_digest(object_, given + 1), CR_OK);
  EXPECT_EQ(finish_hex(object_), to_hex(given + 1, 32));
}

// A copy continues exactly where the source stands and is independent of it.
TEST_F(HashObject, DupContinuesIdentically) {
  const std::string text = "Suppose the original message has length = 50 bytes";
  const std::string expected = "c3730c5cbccacf915ac292676f21e8bd4ef75331d9405e5f1a61dc3130a65011";
  ASSERT_EQ(hash_object_update(object_, text.data(), 45), CR_OK);  // a block and 13 bytes
  hash_object* copy = nullptr;
  ASSERT_EQ(hash_object_dup(object_, &copy), CR_OK);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->marker, CR_OBJECT_VALID);

  EXPECT_EQ(hash_object_update(object_, "xyz", 3), CR_OK);
  EXPECT_EQ(hash_object_update(copy, text.data() + 45, 5), CR_OK);
  EXPECT_EQ(finish_hex(copy), expected);
  EXPECT_NE(finish_hex(object_), expected);

  // A finished copy of a finished source has its digest and state rules.
  hash_object* second = nullptr;
  ASSERT_EQ(hash_object_dup(copy, &second), CR_OK);
  EXPECT_EQ(hash_object_update(second, "d", 1), CR_ERR_USER_NUMBER);
  EXPECT_EQ(finish_hex(second), expected);
  EXPECT_EQ(hash_object_free(second), CR_OK);
  EXPECT_EQ(hash_object_free(copy), CR_OK);
}

TEST_F(HashObject, BadArguments) {
  std::uint8_t digest[GOST_HASH_SIZE] = {};
  EXPECT_EQ(hash_object_create(nullptr), CR_ERR_PARAM);
  EXPECT_EQ(hash_object_update(nullptr, "a", 1), CR_ERR_PARAM);
  EXPECT_EQ(hash_object_update(object_, nullptr, 0), CR_ERR_PARAM);
  EXPECT_EQ(hash_object_update(object_, nullptr, 1), CR_ERR_PARAM);
  EXPECT_EQ(hash_object_update(object_, "a", -1), CR_ERR_PARAM);
  EXPECT_EQ(hash_object_finish(nullptr, digest), CR_ERR_PARAM);
  EXPECT_EQ(hash_object_set(nullptr, digest, 32), CR_ERR_PARAM);
  EXPECT_EQ(hash_object_set_digest(nullptr, digest), CR_ERR_PARAM);
  EXPECT_EQ(hash_object_set_digest(object_, nullptr), CR_ERR_PARAM);
  EXPECT_EQ(hash_object_free(nullptr), CR_ERR_PARAM);
  hash_object* copy = object_;
  EXPECT_EQ(hash_object_dup(nullptr, &copy), CR_ERR_PARAM);
  EXPECT_EQ(hash_object_dup(object_, nullptr), CR_ERR_PARAM);
  // None of the refused calls touched the object.
  EXPECT_EQ(object_->finished, 0u);
  EXPECT_EQ(finish_hex(object_), kEmpty);
}

// An object whose marker is gone (freed, or not an object) is refused with 39
// and left alone. The marker is changed on a live object, to read no freed memory.
TEST_F(HashObject, WrongMarkerIsRefused) {
  std::uint8_t digest[GOST_HASH_SIZE] = {};
  for (const std::uint32_t marker : {0u, CR_OBJECT_VALID ^ 1u}) {
    object_->marker = marker;
    EXPECT_EQ(hash_object_update(object_, "a", 1), CR_ERR_NOT_INIT);
    EXPECT_EQ(hash_object_update(object_, "a", 0), CR_ERR_NOT_INIT);
    EXPECT_EQ(hash_object_finish(object_, digest), CR_ERR_NOT_INIT);
    EXPECT_EQ(hash_object_set(object_, digest, 32), CR_ERR_NOT_INIT);
    EXPECT_EQ(hash_object_set(object_, digest, 31), CR_ERR_NOT_INIT);
    EXPECT_EQ(hash_object_set_digest(object_, digest), CR_ERR_NOT_INIT);
    EXPECT_EQ(hash_object_free(object_), CR_ERR_NOT_INIT);

    // Dup looks at no marker (its handle is resolved before) and copies it.
    hash_object* copy = nullptr;
    ASSERT_EQ(hash_object_dup(object_, &copy), CR_OK);
    EXPECT_EQ(copy->marker, marker);
    copy->marker = CR_OBJECT_VALID;
    EXPECT_EQ(hash_object_free(copy), CR_OK);
  }
  object_->marker = CR_OBJECT_VALID;
  EXPECT_EQ(object_->finished, 0u);
  EXPECT_EQ(finish_hex(object_), kEmpty);
}

// The whole object, marker and digest included, is zeros when its storage is
// handed back.
TEST(HashObjectMemory, FreeWipesWholeObject) {
  for (const bool finished : {false, true}) {
    hash_object* object = nullptr;
    ASSERT_EQ(hash_object_create(&object), CR_OK);
    ASSERT_EQ(hash_object_update(object, "some secret text", 16), CR_OK);
    if (finished) {
      ASSERT_EQ(hash_object_finish(object, nullptr), CR_OK);
    }
    watched = object;
    watched_was_zero = false;
    EXPECT_EQ(hash_object_free(object), CR_OK);
    EXPECT_EQ(watched, nullptr) << "the object's storage was not released";
    EXPECT_TRUE(watched_was_zero) << "finished " << finished;
  }
}

TEST(HashObjectMemory, AllocationFailureGivesNoObject) {
  hash_object* object = reinterpret_cast<hash_object*>(&fail_allocation);  // any non-null value
  fail_allocation = true;
  EXPECT_EQ(hash_object_create(&object), CR_ERR_NO_MEMORY);
  fail_allocation = false;
  EXPECT_EQ(object, nullptr);

  ASSERT_EQ(hash_object_create(&object), CR_OK);
  hash_object* copy = object;
  fail_allocation = true;
  EXPECT_EQ(hash_object_dup(object, &copy), CR_ERR_NO_MEMORY);
  fail_allocation = false;
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(hash_object_free(object), CR_OK);
}

}  // namespace
