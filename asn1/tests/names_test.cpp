// Distinguished names and GeneralNames: entries added, read, deleted and
// compared; the string type chosen for a text; every GeneralName
// alternative decoded, handed out and encoded back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/tests/asn1_test_support.h"

using namespace asn1_test;

namespace {

// Exercises the name and GeneralNames functions on small hand-written values, with exact DER and
// exact error codes as the expected results. Names are either built through add() or decoded from
// hex text, then changed or queried, and encoded() or encoded_general() turns the outcome into a
// hex string to compare. Refused calls are mixed in with accepted ones, and a later count or
// encoding shows that they left nothing behind. Outputs of variable size follow one pattern
// throughout: ask for the size with a null buffer, then call again with room for it. This helper
// supplies the empty name that the building tests start from.
Name new_name() {
  X509Name* name = nullptr;
  EXPECT_EQ(CreateX509Name(&name), 0);
  return Name(name);
}

// Hands back the result code unchecked, so the same helper serves both entries that must be
// accepted and entries that must be refused.
int add(X509Name* name, const std::string& text, int string_type, const std::vector<uint8_t>& type, int new_rdn) {
  return AddX509NameEntry(name, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                          string_type, type.data(), new_rdn);
}

// A failed size query becomes the text "error", which matches no expected hex, so the failure
// shows up in the caller's comparison.
std::string encoded(const X509Name* name) {
  uint32_t size = 0;
  if (EncodeX509Name(name, nullptr, &size) != 0) return "error";
  std::vector<uint8_t> out(size);
  EXPECT_EQ(EncodeX509Name(name, out.data(), &size), 0);
  return hex(out.data(), size);
}

// Works like encoded(), but puts the result code in the text so that a mismatch also tells which
// error came back.
std::string encoded_general(const X509GeneralNames* list) {
  uint32_t size = 0;
  const int result = EncodeX509GeneralNames(list, nullptr, &size);
  if (result != 0) return "error " + std::to_string(result);
  std::vector<uint8_t> out(size);
  EXPECT_EQ(EncodeX509GeneralNames(list, out.data(), &size), 0);
  return hex(out.data(), size);
}

uint32_t entry_count(const X509Name* name, uint32_t rdn) {
  // Starts at a count no test expects, so a call that succeeds without writing it cannot pass
  // unnoticed.
  uint32_t count = 99;
  EXPECT_EQ(GetX509NameEntryCount(name, rdn, &count), 0);
  return count;
}

TEST(X509Names, EntriesJoinTheLastRdnAndLeaveItOneByOne) {
  Name name = new_name();
  // Joining needs an existing RDN. The refusal adds nothing: after the next two calls there is one
  // RDN with two entries.
  EXPECT_EQ(add(name.get(), "B", 19, kOrganization, 0), ASN1_ERR_PARAM);  // no RDN to join
  ASSERT_EQ(add(name.get(), "A", 19, kCommonName, 1), 0);
  ASSERT_EQ(add(name.get(), "B", 19, kOrganization, 0), 0);
  uint32_t rdns = 0;
  ASSERT_EQ(GetX509NameRdnCount(name.get(), &rdns), 0);
  EXPECT_EQ(rdns, 1u);
  EXPECT_EQ(entry_count(name.get(), 0), 2u);
  // The RDN is a SET OF, written in the order of its entries' encodings.
  EXPECT_EQ(encoded(name.get()), unspaced("30 16 31 14 30 08 06 03 55 04 03 13 01 41 30 08 06 03 55 04 0A 13 01 42"));

  // Indexes count from zero, so entry 2 of two and RDN 1 of one are each just past the end.
  EXPECT_EQ(DeleteX509NameEntry(name.get(), 0, 2), ASN1_ERR_PARAM);
  EXPECT_EQ(DeleteX509NameEntry(name.get(), 1, 0), ASN1_ERR_PARAM);
  ASSERT_EQ(DeleteX509NameEntry(name.get(), 0, 1), 0);
  EXPECT_EQ(encoded(name.get()), unspaced("30 0C 31 0A 30 08 06 03 55 04 03 13 01 41"));
  ASSERT_EQ(DeleteX509NameEntry(name.get(), 0, 0), 0);
  // Removing the last entry removes its RDN as well; an empty SET left behind would have given 30
  // 02 31 00.
  EXPECT_EQ(encoded(name.get()), "3000");
  EXPECT_EQ(DeleteX509NameEntry(name.get(), 0, 0), ASN1_ERR_PARAM);
}

TEST(X509Names, DeletingFromTheFirstRdnLeavesTheLastAlone) {
  Name name = new_name();
  ASSERT_EQ(add(name.get(), "A", 19, kCommonName, 1), 0);
  ASSERT_EQ(add(name.get(), "B", 19, kOrganization, 0), 0);
  // String type 12 ends up as tag 0C in the expected bytes, next to the 13 that 19 gives.
  ASSERT_EQ(add(name.get(), "C", 12, kCommonName, 1), 0);
  ASSERT_EQ(DeleteX509NameEntry(name.get(), 0, 1), 0);
  EXPECT_EQ(entry_count(name.get(), 0), 1u);
  EXPECT_EQ(entry_count(name.get(), 1), 1u);
  // Two RDNs of 12 bytes each make the 24 (0x18) of the outer length. The second one keeps its
  // place and its content.
  EXPECT_EQ(encoded(name.get()),
            unspaced("30 18 31 0A 30 08 06 03 55 04 03 13 01 41 31 0A 30 08 06 03 55 04 03 0C 01 43"));
  ASSERT_EQ(ClearX509Name(name.get()), 0);
  EXPECT_EQ(encoded(name.get()), "3000");
  // A cleared name can be used again, and its first new RDN gets index 0.
  ASSERT_EQ(add(name.get(), "D", 19, kCommonName, 1), 0);
  EXPECT_EQ(entry_count(name.get(), 0), 1u);
}

TEST(X509Names, EntryOutputsFollowTheSizeQuery) {
  Name name = new_name();
  ASSERT_EQ(add(name.get(), "Ivanov", 19, kCommonName, 1), 0);
  uint8_t value[16] = {};
  uint8_t type[8] = {};
  // The zero shows below whether a failed call touched this output.
  uint8_t string_type = 0;

  uint32_t value_size = sizeof value;
  // The value buffer is large enough, but with no type buffer and no type size the call still ends
  // in ASN1_ERR_BUFFER. The value's size is reported even so, and the string type is left as it
  // was.
  EXPECT_EQ(GetX509NameEntry(name.get(), 0, 0, value, &value_size, &string_type, nullptr, nullptr), ASN1_ERR_BUFFER);
  EXPECT_EQ(value_size, 6u);
  EXPECT_EQ(string_type, 0);

  value_size = 0;
  uint32_t type_size = 0;
  // With both buffers null the call is a pure size query and succeeds. The type needs 4 bytes: a
  // length byte and the three content bytes 55 04 03.
  EXPECT_EQ(GetX509NameEntry(name.get(), 0, 0, nullptr, &value_size, &string_type, nullptr, &type_size), 0);
  EXPECT_EQ(value_size, 6u);
  EXPECT_EQ(type_size, 4u);

  // Even though the type's 2 bytes are too few, both sizes come back with what is needed, so a
  // caller can correct them in one step.
  type_size = 2;  // the type's failure comes first
  value_size = sizeof value;
  EXPECT_EQ(GetX509NameEntry(name.get(), 0, 0, value, &value_size, &string_type, type, &type_size),
            ASN1_ERR_BUFFER);
  EXPECT_EQ(value_size, 6u);
  EXPECT_EQ(type_size, 4u);

  // One byte short of the six in "Ivanov", while the type has enough room.
  value_size = 5;
  type_size = sizeof type;
  EXPECT_EQ(GetX509NameEntry(name.get(), 0, 0, value, &value_size, &string_type, type, &type_size),
            ASN1_ERR_BUFFER);
  EXPECT_EQ(value_size, 6u);

  // An exact fit is accepted, so no room is needed for a terminating zero; the text below is
  // therefore built from pointer and size.
  value_size = 6;
  ASSERT_EQ(GetX509NameEntry(name.get(), 0, 0, value, &value_size, &string_type, type, &type_size), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(value), value_size), "Ivanov");
  EXPECT_EQ(string_type, 19);
  EXPECT_EQ(hex(type, type_size), hex(kCommonName));

  // A value buffer without a size to bound it is a parameter error, not a size query.
  EXPECT_EQ(GetX509NameEntry(name.get(), 0, 0, value, nullptr, &string_type, type, &type_size), ASN1_ERR_PARAM);
  // With one entry in one RDN, entry 1 and RDN 1 are the first indexes out of range.
  EXPECT_EQ(GetX509NameEntry(name.get(), 0, 1, value, &value_size, &string_type, type, &type_size),
            ASN1_ERR_PARAM);
  EXPECT_EQ(GetX509NameEntry(name.get(), 1, 0, value, &value_size, &string_type, type, &type_size),
            ASN1_ERR_PARAM);
  uint32_t count = 0;
  EXPECT_EQ(GetX509NameEntryCount(name.get(), 1, &count), ASN1_ERR_PARAM);
  EXPECT_EQ(GetX509NameRdnCount(nullptr, &count), ASN1_ERR_PARAM);
}

TEST(X509Names, StringTypesFromTheLowByteOnly) {
  Name name = new_name();
  // 0x10C has the low byte 0x0C, which is 12, and the higher bits are dropped.
  EXPECT_EQ(add(name.get(), "x", 0x10C, kCommonName, 1), 0);   // 12: UTF8String
  EXPECT_EQ(add(name.get(), "x", 0x80, kCommonName, 1), ASN1_ERR_PARAM);  // no one-octet tag to read back
  // Null data is refused even when its size is 0.
  EXPECT_EQ(AddX509NameEntry(name.get(), nullptr, 0, 19, kCommonName.data(), 1), ASN1_ERR_PARAM);
  // Only the first of the three calls left an entry.
  EXPECT_EQ(encoded(name.get()), unspaced("30 0C 31 0A 30 08 06 03 55 04 03 0C 01 78"));
}

// Two names as DER in hex and the code their comparison must return. A difference carries no
// order, so the one result holds for both a against b and b against a.
struct CompareCase {
  const char* a;
  const char* b;
  int result;
};

// The attribute type and the string type play no part: CN=Test equals O=Test. The value bytes must
// match exactly, letter case and trailing spaces included, and so must the number of RDNs and of
// entries in each.
TEST(X509Names, ComparedOnValuesOnly) {
  const CompareCase cases[] = {
      // PrintableString Test against UTF8String Test
      {"30 0F 31 0D 30 0B 06 03 55 04 03 13 04 54 65 73 74", "30 0F 31 0D 30 0B 06 03 55 04 03 0C 04 54 65 73 74", 0},
      // CN=Test against O=Test
      {"30 0F 31 0D 30 0B 06 03 55 04 03 13 04 54 65 73 74", "30 0F 31 0D 30 0B 06 03 55 04 0A 13 04 54 65 73 74", 0},
      // Test against test
      {"30 0F 31 0D 30 0B 06 03 55 04 03 13 04 54 65 73 74", "30 0F 31 0D 30 0B 06 03 55 04 03 13 04 74 65 73 74",
       320},
      // Test against Test with a trailing space
      {"30 0F 31 0D 30 0B 06 03 55 04 03 13 04 54 65 73 74",
       "30 10 31 0E 30 0C 06 03 55 04 03 13 05 54 65 73 74 20", 320},
      // one RDN against two
      {"30 0C 31 0A 30 08 06 03 55 04 03 13 01 41", "30 18 31 0A 30 08 06 03 55 04 03 13 01 41 31 0A 30 08 06 03 55 04 03 13 01 41", 320},
      // one entry against two in the RDN
      {"30 0C 31 0A 30 08 06 03 55 04 03 13 01 41", "30 16 31 14 30 08 06 03 55 04 03 13 01 41 30 08 06 03 55 04 0A 13 01 41", 320},
      // a name without RDN array
      {"30 00", "30 00", 311},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    X509Name* a = nullptr;
    X509Name* b = nullptr;
    const std::vector<uint8_t> da = bytes(c.a), db = bytes(c.b);
    ASSERT_EQ(DecodeX509Name(da.data(), static_cast<uint32_t>(da.size()), &a), 0);
    ASSERT_EQ(DecodeX509Name(db.data(), static_cast<uint32_t>(db.size()), &b), 0);
    EXPECT_EQ(CompareX509Names(a, b), c.result);
    // Swapping the names must not change the code, so 320 means different and cannot be used for
    // sorting.
    EXPECT_EQ(CompareX509Names(b, a), c.result);
    EXPECT_EQ(encoded(a), unspaced(c.a));  // what decodes re-encodes
    FreeX509Name(a);
    FreeX509Name(b);
  }
  // Two null names are a parameter error, not two equal names.
  EXPECT_EQ(CompareX509Names(nullptr, nullptr), ASN1_ERR_PARAM);
}

// The narrowest type that fits wins: 19 while all characters belong to PrintableString, 22 for
// other printable ASCII such as * or @, and 12 for the rest. Tab and NUL also lead to 12, although
// IA5String could hold them. An empty text gives 19.
TEST(X509Names, SuitableStringType) {
  const struct {
    std::string text;
    int type;
  } cases[] = {
      {"Ivanov", 19},
      {"A-Z a.z 0/9 '()+,:=?", 19},
      {"", 19},
      {"a*b", 22},
      {"user@example.test", 22},
      {"a*b\xC0", 12},
      {"\xD0\x98\xD0\xB2", 12},
      {std::string("a\tb"), 12},
      {std::string("a\0b", 3), 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int type = 0;
    ASSERT_EQ(DetermineSuitableStringType(reinterpret_cast<const uint8_t*>(c.text.data()),
                                          static_cast<uint32_t>(c.text.size()), &type),
              0);
    EXPECT_EQ(type, c.type);
  }
  int type;
  // A null pointer is refused, unlike the empty text above, which has a valid pointer and size 0.
  EXPECT_EQ(DetermineSuitableStringType(nullptr, 0, &type), ASN1_ERR_PARAM);
}

TEST(X509Names, DecodeRefusesWhatIsNoName) {
  // In order: no data at all, a SET where the SEQUENCE belongs, an RDN whose content is a lone tag
  // byte, and an entry whose content is one. An empty SEQUENCE is not among them, because 30 00
  // decodes.
  for (const char* text : {"", "31 00", "30 03 31 01 05", "30 05 31 03 30 01 06"}) {
    SCOPED_TRACE(text);
    const std::vector<uint8_t> data = bytes(text);
    X509Name* name = nullptr;
    EXPECT_NE(DecodeX509Name(data.data(), static_cast<uint32_t>(data.size()), &name), 0);
    // A failed decode must leave the caller's pointer null, so there is nothing to free.
    EXPECT_EQ(name, nullptr);
  }
}

// Each alternative as it arrives, what GetX509GeneralName hands out, and the
// list re-encoded to the same bytes.
struct GeneralNameCase {
  // A single element without the list's outer SEQUENCE, which the test adds itself.
  const char* element;
  int alternative;
  const char* kept;
};

TEST(X509GeneralNames, EveryAlternativeKeptAndWrittenBack) {
  // What is handed out depends on the alternative: bare content for 1, 2, 6 and 7, the whole
  // element with its tag for 0, 3 and 5, the inner Name without its [4] wrapper for 4, and the
  // length byte with the contents for 8.
  const GeneralNameCase cases[] = {
      {"A0 0A 06 03 2A 03 04 A0 03 0C 01 41", 0, "A0 0A 06 03 2A 03 04 A0 03 0C 01 41"},
      {"81 05 61 40 62 2E 63", 1, "61 40 62 2E 63"},
      {"82 03 61 2E 62", 2, "61 2E 62"},
      {"A3 04 30 02 05 00", 3, "A3 04 30 02 05 00"},  // an ORAddress as RFC 5280 has it
      {"83 02 AA BB", 3, "83 02 AA BB"},              // and a primitive one
      {"A4 0E 30 0C 31 0A 30 08 06 03 55 04 03 13 01 41", 4, "30 0C 31 0A 30 08 06 03 55 04 03 13 01 41"},
      {"A5 05 A1 03 0C 01 42", 5, "A5 05 A1 03 0C 01 42"},
      {"86 03 61 3A 62", 6, "61 3A 62"},
      {"87 04 C0 00 02 01", 7, "C0 00 02 01"},
      {"88 03 2A 03 04", 8, "03 2A 03 04"},
  };
  for (const GeneralNameCase& c : cases) {
    SCOPED_TRACE(c.element);
    const std::vector<uint8_t> element = bytes(c.element);
    // One length byte is enough only below 128, and the longest element here has 16 bytes. For 82
    // 03 61 2E 62 the list becomes 30 05 82 03 61 2E 62.
    std::vector<uint8_t> data = {0x30, static_cast<uint8_t>(element.size())};
    data.insert(data.end(), element.begin(), element.end());
    X509GeneralNames* decoded = nullptr;
    ASSERT_EQ(DecodeX509GeneralNames(data.data(), static_cast<uint32_t>(data.size()), &decoded), 0);
    GeneralNames list(decoded);
    int alternative = -1;
    uint32_t size = 0;
    ASSERT_EQ(GetX509GeneralName(list.get(), 0, &alternative, nullptr, &size), 0);
    std::vector<uint8_t> kept(size);
    ASSERT_EQ(GetX509GeneralName(list.get(), 0, &alternative, kept.data(), &size), 0);
    EXPECT_EQ(alternative, c.alternative);
    EXPECT_EQ(hex(kept), unspaced(c.kept));
    EXPECT_EQ(encoded_general(list.get()), hex(data));

    // What is handed out is what Add takes back.
    X509GeneralNames* built = nullptr;
    ASSERT_EQ(CreateX509GeneralNames(&built), 0);
    GeneralNames rebuilt(built);
    ASSERT_EQ(AddX509GeneralName(rebuilt.get(), alternative, kept.data(), static_cast<uint32_t>(kept.size())), 0);
    EXPECT_EQ(encoded_general(rebuilt.get()), hex(data));
  }
}

TEST(X509GeneralNames, AddedUriAndRefusedAlternatives) {
  X509GeneralNames* created = nullptr;
  ASSERT_EQ(CreateX509GeneralNames(&created), 0);
  GeneralNames list(created);
  const std::string uri = "http://example.test/ca.crl";
  ASSERT_EQ(AddX509GeneralName(list.get(), 6, reinterpret_cast<const uint8_t*>(uri.data()),
                               static_cast<uint32_t>(uri.size())),
            0);
  // The URI has 26 characters, hence 86 1A, and with those two bytes the list's content is 28, or
  // 1C.
  EXPECT_EQ(encoded_general(list.get()), "301C861A" + hex(reinterpret_cast<const uint8_t*>(uri.data()), uri.size()));

  const std::vector<uint8_t> name = bytes("30 0C 31 0A 30 08 06 03 55 04 03 13 01 41");
  // The alternatives run from 0 to 8, so 9 and -1 lie just outside. A bad number gives
  // ASN1_ERR_CHOICE, while bad data under a good number gives ASN1_ERR_PARAM.
  EXPECT_EQ(AddX509GeneralName(list.get(), 9, name.data(), 14), ASN1_ERR_CHOICE);
  EXPECT_EQ(AddX509GeneralName(list.get(), -1, name.data(), 14), ASN1_ERR_CHOICE);
  // The complete Name takes 14 bytes, two of header and 0C of content, so 13 cuts off its last
  // one.
  EXPECT_EQ(AddX509GeneralName(list.get(), 4, name.data(), 13), ASN1_ERR_PARAM);  // cut short
  EXPECT_EQ(AddX509GeneralName(list.get(), 0, name.data(), 14), ASN1_ERR_PARAM);  // not its [0]
  // Tag 85 is the primitive form of [5], while the element accepted in the test above is the
  // constructed A5.
  EXPECT_EQ(AddX509GeneralName(list.get(), 5, bytes("85 00").data(), 2), ASN1_ERR_PARAM);
  EXPECT_EQ(AddX509GeneralName(list.get(), 4, nullptr, 0), ASN1_ERR_PARAM);
  uint32_t count = 0;
  ASSERT_EQ(GetX509GeneralNameCount(list.get(), &count), 0);
  // Only the URI is there, so none of the refused calls added an item.
  EXPECT_EQ(count, 1u);

  int alternative;
  uint32_t size = 0;
  EXPECT_EQ(GetX509GeneralName(list.get(), 1, &alternative, nullptr, &size), ASN1_ERR_PARAM);
  // The alternative is a required output even when only the size is wanted.
  EXPECT_EQ(GetX509GeneralName(list.get(), 0, nullptr, nullptr, &size), ASN1_ERR_PARAM);
  uint8_t small[4];
  size = sizeof small;
  // Four bytes cannot hold the 26 of the URI; the call fails but still replaces size with the
  // length needed.
  EXPECT_EQ(GetX509GeneralName(list.get(), 0, &alternative, small, &size), ASN1_ERR_BUFFER);
  EXPECT_EQ(size, uri.size());
}

TEST(X509GeneralNames, FirstDirectoryNameThatDecodes) {
  // a dNSName, a directoryName whose Name is cut inside, then two that decode
  const std::vector<uint8_t> data = bytes(
      "30 2A 82 01 61 A4 05 30 03 31 01 30"
      " A4 0E 30 0C 31 0A 30 08 06 03 55 04 03 13 01 41"
      " A4 0E 30 0C 31 0A 30 08 06 03 55 04 03 13 01 42");
  X509GeneralNames* decoded = nullptr;
  // The list decodes in spite of the damaged Name inside it, so the damage comes to light only
  // when a name is asked for.
  ASSERT_EQ(DecodeX509GeneralNames(data.data(), static_cast<uint32_t>(data.size()), &decoded), 0);
  GeneralNames list(decoded);
  X509Name* found = nullptr;
  ASSERT_EQ(GetX509NameFromGeneralNames(list.get(), &found), 0);
  Name name(found);
  // The value 41 is that of the first Name that decodes; the damaged one before it is skipped
  // without an error, and the later 42 is not reached.
  EXPECT_EQ(encoded(name.get()), unspaced("30 0C 31 0A 30 08 06 03 55 04 03 13 01 41"));

  const std::vector<uint8_t> none = bytes("30 03 82 01 61");
  ASSERT_EQ(DecodeX509GeneralNames(none.data(), static_cast<uint32_t>(none.size()), &decoded), 0);
  GeneralNames without(decoded);
  // A list without a directoryName and a list with no items at all give the same
  // ASN1_ERR_NOT_FOUND.
  EXPECT_EQ(GetX509NameFromGeneralNames(without.get(), &found), ASN1_ERR_NOT_FOUND);
  X509GeneralNames* empty = nullptr;
  ASSERT_EQ(CreateX509GeneralNames(&empty), 0);
  GeneralNames empty_list(empty);
  EXPECT_EQ(GetX509NameFromGeneralNames(empty_list.get(), &found), ASN1_ERR_NOT_FOUND);
}

}  // namespace
