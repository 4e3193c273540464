// Extension lists in their slots: standalone, and inside a structure that
// holds the list under an EXPLICIT tag; adding, finding, reading, removing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/extensions/extension_list.h"
#include "asn1/tests/asn1_test_support.h"

using namespace asn1_test;

namespace {

// 2.5.29.15 keyUsage, 2.5.29.19 basicConstraints, 2.5.29.14 subjectKeyIdentifier
const std::vector<uint8_t> kKeyUsage = bytes("03 55 1D 0F");
// The first byte, 03, counts the type bytes that follow, which is how the calls below can take a
// bare pointer without a size. It is not a DER tag; the encoder puts 06 in front of it.
const std::vector<uint8_t> kBasic = bytes("03 55 1D 13");
const std::vector<uint8_t> kSki = bytes("03 55 1D 0E");
// Each value is a complete DER element, which the encoder wraps in an OCTET STRING: these four
// bytes appear in the list as 04 04 03 02 05 A0.
const std::vector<uint8_t> kUsageValue = bytes("03 02 05 A0");
const std::vector<uint8_t> kBasicValue = bytes("30 00");
const std::vector<uint8_t> kSkiValue = bytes("04 02 AB CD");

// Owns one slot for the length of a test. A slot is a pointer to a list pointer, so the slot can
// exist while the list in it is null. Copying is deleted because two owners would free the same
// slot.
class Slot {
 public:
  Slot() { EXPECT_EQ(CreateX509Extensions(&slot_), 0); }
  // Keeps the decode result instead of asserting it, so the test can check it itself. After a
  // failed decode the slot stays null, and the destructor then frees null, which answers 0.
  explicit Slot(const std::vector<uint8_t>& der) : result_(decode(der)) {}
  ~Slot() { FreeX509Extensions(slot_); }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  X509Extensions* get() const { return slot_; }
  int result() const { return result_; }

 private:
  int decode(const std::vector<uint8_t>& der) {
    return DecodeX509Extensions(der.data(), static_cast<uint32_t>(der.size()), &slot_);
  }
  // Must stay declared before result_. Members are initialized in declaration order, so slot_ is
  // null before decode() stores into it; the other way round, this initializer would overwrite the
  // decoded slot with null and the list would leak.
  X509Extensions* slot_ = nullptr;
  int result_ = 0;
};

int add(X509Extensions* slot, const std::vector<uint8_t>& type, int critical, const std::vector<uint8_t>& value) {
  return AddX509ExtensionsExtension(slot, type.data(), critical, value.data(), static_cast<uint32_t>(value.size()));
}

// Asks for the size with a null buffer, then encodes into exactly that many bytes. A failed size
// query comes back as text such as "error 32", so a comparison shows the code.
std::string encoded(const X509Extensions* slot) {
  uint32_t size = 0;
  const int result = EncodeX509Extensions(slot, nullptr, &size);
  if (result != 0) return "error " + std::to_string(result);
  std::vector<uint8_t> out(size);
  EXPECT_EQ(EncodeX509Extensions(slot, out.data(), &size), 0);
  return hex(out.data(), size);
}

uint32_t count(const X509Extensions* slot) {
  // Starts at a number no test here expects, so a call that answers 0 without storing a count is
  // noticed.
  uint32_t n = 99;
  EXPECT_EQ(GetX509ExtensionsExtensionsCount(slot, &n), 0);
  return n;
}

// Type (without its length byte), critical flag and value of one extension.
std::string extension_at(const X509Extensions* slot, uint32_t index) {
  uint8_t type[32], value[64];
  uint32_t type_size = sizeof type, value_size = sizeof value;
  int critical = -1;
  const int result = GetX509ExtensionsExtension(slot, index, type, &type_size, &critical, value, &value_size);
  if (result != 0) return "error " + std::to_string(result);
  // Skips the length byte at type[0]. The critical flag starts at -1 and only an exact 1 prints
  // "critical", so any other stored number reads as not critical.
  return hex(type + 1, type_size - 1) + (critical == 1 ? " critical " : " ") + hex(value, value_size);
}

// Only the first extension carries 01 01 FF; the other two leave the flag out. The entries take
// 16, 11 and 13 bytes, together 40, which is the outer length 28.
const char kThree[] =
    "30 28 30 0E 06 03 55 1D 0F 01 01 FF 04 04 03 02 05 A0"
    " 30 09 06 03 55 1D 13 04 02 30 00"
    " 30 0B 06 03 55 1D 0E 04 04 04 02 AB CD";

TEST(ExtensionLists, AddedInOrderWithTheCriticalFlagOnlyWhenTrue) {
  Slot slot;
  EXPECT_EQ(count(slot.get()), 0u);
  EXPECT_EQ(encoded(slot.get()), "3000");
  ASSERT_EQ(add(slot.get(), kKeyUsage, 1, kUsageValue), 0);
  ASSERT_EQ(add(slot.get(), kBasic, 7, kBasicValue), 0);  // only 1 is TRUE
  ASSERT_EQ(add(slot.get(), kSki, 0, kSkiValue), 0);
  EXPECT_EQ(count(slot.get()), 3u);
  EXPECT_EQ(encoded(slot.get()), unspaced(kThree));
  EXPECT_EQ(extension_at(slot.get(), 0), "551D0F critical 030205A0");
  EXPECT_EQ(extension_at(slot.get(), 1), "551D13 3000");
  EXPECT_EQ(extension_at(slot.get(), 2), "551D0E 0402ABCD");
  // Three extensions occupy indices 0 to 2, so 3 is the first index out of range.
  EXPECT_EQ(extension_at(slot.get(), 3), "error 32");
}

TEST(ExtensionLists, DecodedListReadsItsFlagsAndEncodesBack) {
  // The second extension says FALSE outright: read as FALSE, left out when
  // written (DER's DEFAULT rule). Bytes after the list are not looked at.
  Slot slot(bytes("30 1E 30 0E 06 03 55 1D 0F 01 01 FF 04 04 03 02 05 A0"
                  " 30 0C 06 03 55 1D 13 01 01 00 04 02 30 00 FF FF"));
  ASSERT_EQ(slot.result(), 0);
  ASSERT_EQ(count(slot.get()), 2u);
  EXPECT_EQ(extension_at(slot.get(), 0), "551D0F critical 030205A0");
  EXPECT_EQ(extension_at(slot.get(), 1), "551D13 3000");
  // Dropping the three bytes 01 01 00 shortens the second extension from 0C to 09 and the whole
  // list from 1E to 1B.
  EXPECT_EQ(encoded(slot.get()), unspaced("30 1B 30 0E 06 03 55 1D 0F 01 01 FF 04 04 03 02 05 A0"
                                          " 30 09 06 03 55 1D 13 04 02 30 00"));

  X509Extensions* bad = nullptr;
  // An OCTET STRING in place of the list, an extension with a type but no value, and one whose
  // BOOLEAN holds 01, neither 00 nor FF, and which has no value either. Nothing releases bad
  // afterwards, so each failure has to leave it null.
  for (const char* der : {"04 00", "30 05 30 03 06 01 2A", "30 08 30 06 06 01 2A 01 01 01"}) {
    const std::vector<uint8_t> data = bytes(der);
    EXPECT_NE(DecodeX509Extensions(data.data(), static_cast<uint32_t>(data.size()), &bad), 0) << der;
    EXPECT_EQ(bad, nullptr);
  }
}

TEST(ExtensionLists, SameTypeTwiceIsKeptFoundFirstAndRemovedWhole) {
  Slot slot;
  ASSERT_EQ(add(slot.get(), kBasic, 0, kBasicValue), 0);
  ASSERT_EQ(add(slot.get(), kKeyUsage, 0, bytes("03 02 07 80")), 0);
  ASSERT_EQ(add(slot.get(), kKeyUsage, 1, kUsageValue), 0);  // no duplicate check
  ASSERT_EQ(add(slot.get(), kSki, 0, kSkiValue), 0);
  ASSERT_EQ(add(slot.get(), kKeyUsage, 0, kUsageValue), 0);
  // keyUsage now sits at indices 1, 2 and 4, with different values at 1 and 2, so the lookups
  // below can tell which entry was picked.
  EXPECT_EQ(count(slot.get()), 5u);

  uint32_t index = 99;
  ASSERT_EQ(FindX509Extension(slot.get(), kKeyUsage.data(), &index), 0);
  EXPECT_EQ(index, 1u);
  uint8_t value[8];
  uint32_t size = 2;
  // Two bytes are too few for the four-byte value. The call stores the needed size, which lets the
  // next call reuse the variable as its capacity.
  EXPECT_EQ(GetX509ExtensionsExtensionValue(slot.get(), kKeyUsage.data(), value, &size), ASN1_ERR_BUFFER);
  EXPECT_EQ(size, 4u);
  ASSERT_EQ(GetX509ExtensionsExtensionValue(slot.get(), kKeyUsage.data(), value, &size), 0);
  EXPECT_EQ(hex(value, size), "03020780");
  const std::vector<uint8_t> other = bytes("03 55 1D 11");
  EXPECT_EQ(FindX509Extension(slot.get(), other.data(), &index), ASN1_ERR_NOT_FOUND);
  EXPECT_EQ(GetX509ExtensionsExtensionValue(slot.get(), other.data(), value, &size), ASN1_ERR_NOT_FOUND);
  // A type that is a prefix of another is another type.
  const std::vector<uint8_t> prefix = bytes("02 55 1D");
  EXPECT_EQ(FindX509Extension(slot.get(), prefix.data(), &index), ASN1_ERR_NOT_FOUND);

  // Takes out indices 1, 2 and 4 in one call. The two entries left keep their order and close up
  // to indices 0 and 1.
  ASSERT_EQ(RemoveX509ExtensionsExtension2(slot.get(), kKeyUsage.data()), 0);
  EXPECT_EQ(count(slot.get()), 2u);
  EXPECT_EQ(extension_at(slot.get(), 0), "551D13 3000");
  EXPECT_EQ(extension_at(slot.get(), 1), "551D0E 0402ABCD");
  // Removing a type that is not in the list succeeds and changes nothing, whereas finding it
  // answers ASN1_ERR_NOT_FOUND.
  ASSERT_EQ(RemoveX509ExtensionsExtension2(slot.get(), other.data()), 0);
  EXPECT_EQ(count(slot.get()), 2u);

  // Removal by index is stricter than removal by type: with two entries left, index 2 is an error.
  EXPECT_EQ(RemoveX509ExtensionsExtension(slot.get(), 2), ASN1_ERR_PARAM);
  ASSERT_EQ(RemoveX509ExtensionsExtension(slot.get(), 0), 0);
  EXPECT_EQ(extension_at(slot.get(), 0), "551D0E 0402ABCD");
}

TEST(ExtensionLists, ClearKeepsTheListRemoveEmptiesTheSlot) {
  Slot slot;
  ASSERT_EQ(add(slot.get(), kBasic, 0, kBasicValue), 0);
  ASSERT_EQ(ClearX509Extensions(slot.get()), 0);
  // Clearing leaves an empty list in the slot, while RemoveX509Extensions below leaves null there.
  // Both count 0 and encode as 3000.
  EXPECT_NE(*slot.get(), nullptr);
  EXPECT_EQ(count(slot.get()), 0u);
  EXPECT_EQ(extension_at(slot.get(), 0), "error 32");

  ASSERT_EQ(add(slot.get(), kBasic, 0, kBasicValue), 0);
  ASSERT_EQ(RemoveX509Extensions(slot.get()), 0);
  EXPECT_EQ(*slot.get(), nullptr);
  EXPECT_EQ(count(slot.get()), 0u);
  EXPECT_EQ(encoded(slot.get()), "3000");
  // Reading an entry is what tells the two states apart: 32 for an index outside an existing list,
  // 311 when the slot has no list.
  EXPECT_EQ(extension_at(slot.get(), 0), "error 311");
  uint32_t index = 0, size = 0;
  EXPECT_EQ(FindX509Extension(slot.get(), kBasic.data(), &index), ASN1_ERR_NOT_FOUND);
  EXPECT_EQ(GetX509ExtensionsExtensionValue(slot.get(), kBasic.data(), nullptr, &size), ASN1_ERR_NOT_FOUND);
  EXPECT_EQ(RemoveX509ExtensionsExtension2(slot.get(), kBasic.data()), 0);
  EXPECT_EQ(RemoveX509ExtensionsExtension(slot.get(), 0), ASN1_ERR_PARAM);

  // Adding makes the list again; so does clearing.
  ASSERT_EQ(add(slot.get(), kSki, 0, kSkiValue), 0);
  EXPECT_EQ(count(slot.get()), 1u);
  ASSERT_EQ(RemoveX509Extensions(slot.get()), 0);
  ASSERT_EQ(ClearX509Extensions(slot.get()), 0);
  EXPECT_NE(*slot.get(), nullptr);
}

TEST(ExtensionLists, ArgumentsAndSizeQueries) {
  Slot slot;
  ASSERT_EQ(add(slot.get(), kKeyUsage, 1, kUsageValue), 0);
  uint8_t type[8], value[8];
  uint32_t type_size = 0, value_size = 0;
  int critical = -1;
  EXPECT_EQ(GetX509ExtensionsExtension(nullptr, 0, type, &type_size, &critical, value, &value_size), 32);
  EXPECT_EQ(GetX509ExtensionsExtension(slot.get(), 0, type, nullptr, &critical, value, &value_size), 32);
  EXPECT_EQ(GetX509ExtensionsExtension(slot.get(), 0, type, &type_size, nullptr, value, &value_size), 32);
  EXPECT_EQ(GetX509ExtensionsExtension(slot.get(), 0, type, &type_size, &critical, value, nullptr), 32);
  // Sizes only; then a short type buffer: its 49 comes before the value's 0.
  ASSERT_EQ(GetX509ExtensionsExtension(slot.get(), 0, nullptr, &type_size, &critical, nullptr, &value_size), 0);
  EXPECT_EQ(type_size, 4u);
  EXPECT_EQ(value_size, 4u);
  EXPECT_EQ(critical, 1);
  type_size = 3;
  EXPECT_EQ(GetX509ExtensionsExtension(slot.get(), 0, type, &type_size, &critical, value, &value_size), 49);
  EXPECT_EQ(type_size, 4u);
  // The short type buffer does not stop the value from being written: value_size still holds 4
  // from the size query, which is enough for it.
  EXPECT_EQ(hex(value, value_size), "030205A0");

  const uint8_t data[] = {0x30, 0x00};
  EXPECT_EQ(AddX509ExtensionsExtension(nullptr, kBasic.data(), 0, data, 2), 32);
  EXPECT_EQ(AddX509ExtensionsExtension(slot.get(), nullptr, 0, data, 2), 32);
  // A null value is refused even with size 0, so an extension without a value cannot be added.
  EXPECT_EQ(AddX509ExtensionsExtension(slot.get(), kBasic.data(), 0, nullptr, 0), 32);
  EXPECT_EQ(CreateX509Extensions(nullptr), 32);
  EXPECT_EQ(GetX509ExtensionsExtensionsCount(nullptr, &type_size), 32);
  EXPECT_EQ(FindX509Extension(slot.get(), nullptr, &type_size), 32);
  EXPECT_EQ(EncodeX509Extensions(nullptr, nullptr, &type_size), 32);
  EXPECT_EQ(FreeX509Extensions(nullptr), 0);
}

// A structure holding the list under [3] EXPLICIT, OPTIONAL, as a
// certificate does: its slot is the record's member.
const Asn1TypeDescriptor kVersion = {0, 0, 0, ASN1_KIND_INTEGER, -1, sizeof(Asn1ScalarValue), nullptr, 0, nullptr};
const Asn1TypeDescriptor kTaggedExtensions = asn1::explicit_extensions(3);
// The order here is both the order of encoding and the order of the pointers in the record, so the
// extensions are member 1.
const Asn1TypeDescriptor* const kHolderMembers[] = {&kVersion, &kTaggedExtensions};
// The record is two pointers, one for each member; its size and the member count have to change
// together with kHolderMembers.
const Asn1TypeDescriptor kHolder = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE, -1, 2 * sizeof(void*),
                                    kHolderMembers, 2, nullptr};

TEST(ExtensionLists, SlotInsideAStructure) {
  Tree holder(kHolder);
  ASSERT_EQ(holder.decode(bytes("30 03 02 01 02")), 0);
  // Views the record as an array of list pointers and takes the address of the second. This slot
  // is part of the holder's record and not an allocation of its own, so it is not passed to
  // FreeX509Extensions.
  auto* slot = &holder.as<X509Extensions>()[1];
  EXPECT_EQ(*slot, nullptr);
  EXPECT_EQ(count(slot), 0u);
  ASSERT_EQ(add(slot, kBasic, 0, kBasicValue), 0);
  // Built from the inside: the extension takes 11 bytes, so the list is 30 0B; that makes 13, so
  // the tag is A3 0D; with three bytes for the version the total is 18, or 12 in hex.
  EXPECT_EQ(holder.encode(), unspaced("30 12 02 01 02 A3 0D 30 0B 30 09 06 03 55 1D 13 04 02 30 00"));

  ASSERT_EQ(holder.decode(bytes("30 12 02 01 02 A3 0D 30 0B 30 09 06 03 55 1D 13 04 02 30 00")), 0);
  // Taken again because the second decode can put a new record in the holder, which would leave
  // the earlier address stale.
  slot = &holder.as<X509Extensions>()[1];
  EXPECT_EQ(extension_at(slot, 0), "551D13 3000");
  const asn1::ExtensionMember member = asn1::kExtensionValue;
  EXPECT_EQ(hex(asn1::find_extension_value(slot, kBasic.data())->bytes, 2), "3000");
  EXPECT_EQ(asn1::find_extension_value(slot, kSki.data()), nullptr);
  EXPECT_EQ(asn1::extension_member((*slot)->items[0], member)->length, 2u);
  asn1::remove_extensions_of_type(slot, kBasic.data());
  // Removing the last extension leaves an empty list, and that is still written under its tag as
  // A3 02 30 00. Only a null slot, as after the next call, makes the optional member disappear.
  EXPECT_EQ(holder.encode(), unspaced("30 07 02 01 02 A3 02 30 00"));
  ASSERT_EQ(RemoveX509Extensions(slot), 0);
  EXPECT_EQ(holder.encode(), unspaced("30 03 02 01 02"));
}

}  // namespace
