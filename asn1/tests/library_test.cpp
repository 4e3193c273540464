// The shared library as a caller sees it: descriptors a caller builds byte
// by byte from the documented layout (field order and widths, natural
// alignment) work through the exports found by ordinal.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/tests/asn1_test_support.h"
#include "platform/library.h"
#include "platform/process_heap.h"

using namespace asn1_test;

namespace {

// Drives a dynamically loaded ASN.1 library as a foreign caller would, with type descriptors laid
// out by hand instead of through the header's struct. The offsets computed here are first checked
// against the real structs at compile time, then raw() uses them to fill plain byte blocks. The
// one test resolves five functions by ordinal and passes the same record descriptor to each of
// them. Values they allocate go back through the library's own release call, so the library must
// stay loaded until the last one is gone.
constexpr std::size_t kPointer = sizeof(void*);
constexpr std::size_t align(std::size_t offset, std::size_t to) { return (offset + to - 1) / to * to; }

// class u8, constructed u8, flags u8, kind u8, tag i32, recordSize i32,
// members pointer, memberCount u32, defaultValue pointer.
constexpr std::size_t kMembersAt = align(12, kPointer);
// With 8-byte pointers, members sits at align(12, 8) = 16, memberCount at 24, defaultValue at
// align(28, 8) = 32, and the size is 40. With 4-byte pointers the same formulas give 12, 16, 20
// and 24.
constexpr std::size_t kCountAt = kMembersAt + kPointer;
constexpr std::size_t kDefaultAt = align(kCountAt + 4, kPointer);
constexpr std::size_t kDescriptorSize = align(kDefaultAt + kPointer, kPointer);

static_assert(offsetof(Asn1TypeDescriptor, members) == kMembersAt, "members");
static_assert(offsetof(Asn1TypeDescriptor, memberCount) == kCountAt, "memberCount");
static_assert(offsetof(Asn1TypeDescriptor, defaultValue) == kDefaultAt, "defaultValue");
static_assert(sizeof(Asn1TypeDescriptor) == kDescriptorSize, "size");
static_assert(offsetof(Asn1ScalarValue, length) == 4 && offsetof(Asn1ScalarValue, bytes) == 8, "scalar");
static_assert(offsetof(Asn1BitStringValue, length) == 4 && offsetof(Asn1BitStringValue, bytes) == 8, "bits");
static_assert(offsetof(Asn1List, items) == kPointer && offsetof(Asn1List, capacity) == 2 * kPointer, "list");

// The alignment matters because the library reads this block as a structure holding pointers,
// while a bare byte array could start at any address.
struct alignas(8) RawDescriptor {
  uint8_t bytes[kDescriptorSize] = {};
};

// Writes each field in native byte order at its offset. The default value is not a parameter: its
// bytes, like the padding, stay zero from the initializer, so the pointer is null. Only the
// address of the members array is stored, so that array and the descriptors it points to must
// outlive every call that uses the result.
RawDescriptor raw(uint8_t cls, uint8_t constructed, uint8_t flags, uint8_t kind, int32_t tag, int32_t record_size,
                  const void* members, uint32_t member_count) {
  RawDescriptor d;
  d.bytes[0] = cls;
  d.bytes[1] = constructed;
  d.bytes[2] = flags;
  d.bytes[3] = kind;
  std::memcpy(d.bytes + 4, &tag, 4);
  std::memcpy(d.bytes + 8, &record_size, 4);
  std::memcpy(d.bytes + kMembersAt, &members, kPointer);
  std::memcpy(d.bytes + kCountAt, &member_count, 4);
  return d;
}

using create_fn = int (*)(const void*, void**, int);
using encode_fn = int (*)(const void*, const void*, uint8_t**, uint32_t*);
using decode_fn = int (*)(const uint8_t*, uint32_t, const void*, void**, uint32_t*);
using compare_fn = int (*)(const void*, const void*, const void*, int*);
using free_fn = int (*)(const void*, void*);

TEST(Asn1Library, CallerBuiltDescriptorsRoundTripThroughOrdinals) {
  platform::LibraryHandle library = platform::load_library(ASN1_DLL_NAME);
  ASSERT_NE(library, nullptr);
  auto create = reinterpret_cast<create_fn>(platform::library_symbol(library, 700));
  auto encode = reinterpret_cast<encode_fn>(platform::library_symbol(library, 10));
  auto decode = reinterpret_cast<decode_fn>(platform::library_symbol(library, 11));
  auto compare = reinterpret_cast<compare_fn>(platform::library_symbol(library, 702));
  auto release = reinterpret_cast<free_fn>(platform::library_symbol(library, 701));
  ASSERT_TRUE(create && encode && decode && compare && release);

  // SEQUENCE { INTEGER, [0] IMPLICIT OCTET STRING OPTIONAL, SET OF INTEGER }
  const int32_t scalar_size = static_cast<int32_t>(sizeof(Asn1ScalarValue));
  const RawDescriptor integer = raw(0x00, 0x00, 0, 2, -1, scalar_size, nullptr, 0);
  const RawDescriptor octets = raw(0x80, 0x00, 0x02, 4, 0, scalar_size, nullptr, 0);
  // A SET OF has a single member, the descriptor of its element, however many elements a value
  // holds.
  const void* element[] = {&integer};
  const RawDescriptor set = raw(0x00, 0x20, 0, 0x91, -1, static_cast<int32_t>(sizeof(Asn1List)), element, 1);
  const void* members[] = {&integer, &octets, &set};
  // The record's value is an array of three pointers, one slot per member in declaration order,
  // which is why its size is 3 * kPointer.
  const RawDescriptor record = raw(0x00, 0x20, 0, 16, -1, static_cast<int32_t>(3 * kPointer), members, 3);

  const std::vector<uint8_t> der = bytes("30 0F 02 01 05 80 02 AA BB 31 06 02 01 09 02 01 03");
  void* decoded = nullptr;
  uint32_t consumed = 0;
  ASSERT_EQ(decode(der.data(), static_cast<uint32_t>(der.size()), &record, &decoded, &consumed), 0);
  EXPECT_EQ(consumed, der.size());
  uint8_t* out = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(encode(decoded, &record, &out, &length), 0);
  EXPECT_EQ(hex(out, length), unspaced("30 0F 02 01 05 80 02 AA BB 31 06 02 01 03 02 01 09"));  // SET OF sorted
  platform::process_heap_free(out);  // as the interface header says

  void* again = nullptr;
  ASSERT_EQ(decode(der.data(), static_cast<uint32_t>(der.size()), &record, &again, &consumed), 0);
  // Starts at a value that is neither 0 nor 1, so a compare that succeeds without writing its
  // answer would be noticed.
  int equal = -1;
  ASSERT_EQ(compare(&record, decoded, again, &equal), 0);
  EXPECT_EQ(equal, 1);

  void* created = nullptr;
  ASSERT_EQ(create(&record, &created, 1), 0);
  // A created value follows the same slot layout: the required INTEGER exists, the OPTIONAL octets
  // are null, and the list exists with no items.
  void** slots = static_cast<void**>(created);
  EXPECT_NE(slots[0], nullptr);
  EXPECT_EQ(slots[1], nullptr);
  EXPECT_EQ(static_cast<Asn1List*>(slots[2])->count, 0u);
  ASSERT_EQ(compare(&record, decoded, created, &equal), 0);
  EXPECT_EQ(equal, 0);
  // A null output pointer asks for the length alone, so there is no buffer to free here.
  ASSERT_EQ(encode(created, &record, nullptr, &length), 0);
  EXPECT_EQ(length, 6u);  // 30 04 02 00 31 00

  release(&record, decoded);
  release(&record, again);
  release(&record, created);
  // Comes last because release points into the library and cannot be called once it is unloaded.
  platform::free_library(library);
}

}  // namespace
