// The DER engine: headers, decoding (with BER's forms), encoding, and the
// walks over value trees, on the test descriptors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/engine.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/test_descriptors.h"

using namespace asn1_test;

namespace {

// Feeds hand-written byte strings to the DER engine and checks result codes, decoded values and
// the bytes written back. Hex text becomes input through bytes(), a Tree decodes it under one type
// descriptor, and its encoding is compared with expected hex, so a single table row covers both
// directions. Other tests reach into the decoded value: a scalar, a list, a CHOICE with an index,
// or a record read as an array of void* slots in member order. The remaining tests build values
// through the API or by hand to reach states that decoding does not give, such as a CHOICE without
// a value. Objects and encodings obtained straight from the API are released explicitly by the
// test that asked for them.
struct HeaderCase {
  const char* input;
  int result;
  uint8_t cls, constructed;
  uint32_t tag, content_length;
  int indefinite;
  uint32_t header_length;
};

TEST(Asn1Header, ReadsIdentifierAndLength) {
  // The header length counts identifier and length octets together, so 9F 28 00 gives 3. For an
  // indefinite length the content length is whatever follows the header: A0 80 02 01 05 00 00 has
  // 7 bytes, 2 of them header, which leaves 5 with the end marker included. In failing rows the
  // zeros are fillers.
  const HeaderCase cases[] = {
      {"02 01 05", 0, 0x00, 0x00, 2, 1, 0, 2},
      {"30 82 01 00", 0, 0x00, 0x20, 16, 256, 0, 4},      // contents not checked here
      {"30 81 05 00", 0, 0x00, 0x20, 16, 5, 0, 3},        // a longer length field than needed
      {"A0 80 02 01 05 00 00", 0, 0x80, 0x20, 0, 5, 1, 2},  // indefinite: the rest
      {"9F 28 00", 0, 0x80, 0x00, 40, 0, 0, 3},           // tag number 40
      {"04 84 FF FF FF FF", 0, 0x00, 0x00, 4, 0xFFFFFFFF, 0, 6},
      {"02 85 01 02 03 04 05", ASN1_ERR_LENGTH_FIELD, 0, 0, 0, 0, 0, 0},
      {"02 FF", ASN1_ERR_LENGTH_FIELD, 0, 0, 0, 0, 0, 0},
      {"04 84 00 00 01", ASN1_ERR_DECODE, 0, 0, 0, 0, 0, 0},  // 0x84 with three bytes after it
      {"30", ASN1_ERR_DECODE, 0, 0, 0, 0, 0, 0},
      {"1F 80 01 00", ASN1_ERR_DECODE, 0, 0, 0, 0, 0, 0},  // a tag number of 128 or more
      {"1F 05", ASN1_ERR_DECODE, 0, 0, 0, 0, 0, 0},        // no length octet
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.input);
    const std::vector<uint8_t> data = bytes(c.input);
    // The start values 0xEE and -1 match no expected result, so a class, constructed flag or
    // indefinite flag that the call fails to set shows up as a mismatch.
    uint8_t cls = 0xEE, constructed = 0xEE;
    uint32_t tag = 0, content_length = 0, header_length = 0;
    int indefinite = -1;
    ASSERT_EQ(GetAsn1ObjectInfo(data.data(), static_cast<uint32_t>(data.size()), &cls, &constructed, &tag,
                                &content_length, &indefinite, &header_length),
              c.result);
    // On failure only the result code is checked; the outputs carry no promise here.
    if (c.result != 0) continue;
    EXPECT_EQ(cls, c.cls);
    EXPECT_EQ(constructed, c.constructed);
    EXPECT_EQ(tag, c.tag);
    EXPECT_EQ(content_length, c.content_length);
    EXPECT_EQ(indefinite, c.indefinite);
    EXPECT_EQ(header_length, c.header_length);
  }
  uint8_t b;
  uint32_t u;
  int i;
  // The length is 2 and the outputs are all valid pointers, so the null input is the only reason
  // for the refusal.
  EXPECT_EQ(GetAsn1ObjectInfo(nullptr, 2, &b, &b, &u, &u, &i, &u), ASN1_ERR_PARAM);
}

// One row of the decode table. The encoding may differ from the input, because BER forms are read
// but DER is written. In rows with an error result, encoding and consumed are not compared.
struct DecodeCase {
  const char* name;
  const Asn1TypeDescriptor* d;
  const char* input;
  int result;
  const char* encoding;  // DER written back from the decoded tree
  uint32_t consumed;
};

TEST(Asn1Decode, CasesAndTheirEncodingBack) {
  // Consumed counts the whole outer value, including end markers and skipped garbage, but nothing
  // after it. An indefinite SEQUENCE with 7 content bytes takes 2 + 7 + 2 = 11. With the version
  // equal to its DEFAULT, the 5 bytes A0 03 02 01 00 are read but not written, so the content
  // length falls from 0x10 to 0x0B. INTEGER 00 7F is refused because the leading 00 is redundant,
  // while 00 80 needs it: 80 alone would be -128. An ANY is the exception to rewriting: its
  // indefinite form comes back byte for byte.
  const DecodeCase cases[] = {
      {"minimal record", &kRecord, "30 0B 02 01 05 02 01 07 30 00 03 01 00", 0,
       "30 0B 02 01 05 02 01 07 30 00 03 01 00", 13},
      {"version equal to its DEFAULT is left out", &kRecord, "30 10 A0 03 02 01 00 02 01 05 02 01 07 30 00 03 01 00 ",
       0, "30 0B 02 01 05 02 01 07 30 00 03 01 00", 18},
      {"every member", &kRecord,
       "30 2C A0 03 02 01 02 02 01 05 A0 03 04 01 AA 30 05 05 00 02 01 01 03 02 04 F0 81 01 BB A2 05 31 03 04 01 CC "
       "A3 08 30 06 30 04 06 02 2A 03",
       ASN1_ERR_DECODE, "", 0},  // the extension lacks its value
      {"every member", &kRecord,
       "30 2E A0 03 02 01 02 02 01 05 A0 03 04 01 AA 30 05 05 00 02 01 01 03 02 04 F0 81 01 BB A2 05 31 03 04 01 CC "
       "A3 0A 30 08 30 06 06 02 2A 03 04 00",
       0,
       "30 2E A0 03 02 01 02 02 01 05 A0 03 04 01 AA 30 05 05 00 02 01 01 03 02 04 F0 81 01 BB A2 05 31 03 04 01 CC "
       "A3 0A 30 08 30 06 06 02 2A 03 04 00",
       48},
      {"garbage inside a SEQUENCE after its last member", &kExtension, "30 0A 06 03 55 1D 13 04 00 FF FF FF", 0,
       "30 07 06 03 55 1D 13 04 00", 12},
      {"critical FALSE is written without it", &kExtension, "30 0A 06 03 55 1D 13 01 01 00 04 00", 0,
       "30 07 06 03 55 1D 13 04 00", 12},
      {"critical TRUE stays", &kExtension, "30 0A 06 03 55 1D 13 01 01 FF 04 00", 0,
       "30 0A 06 03 55 1D 13 01 01 FF 04 00", 12},
      {"bytes after the value are not looked at", &kInteger, "02 01 05 AA BB", 0, "02 01 05", 3},
      {"indefinite SEQUENCE", &kExtension, "30 80 06 03 55 1D 13 04 00 00 00", 0, "30 07 06 03 55 1D 13 04 00", 11},
      {"indefinite SEQUENCE without its end", &kExtension, "30 80 06 03 55 1D 13 04 00 05 00", ASN1_ERR_END_OF_CONTENTS,
       "", 0},
      {"indefinite SET OF", &kAnySet, "31 80 02 01 01 00 00", 0, "31 03 02 01 01", 7},
      {"indefinite SET OF cut short", &kAnySet, "31 80 02 01 01 00", ASN1_ERR_END_OF_CONTENTS, "", 0},
      {"indefinite primitive", &kInteger, "02 80 01 00 00", ASN1_ERR_END_OF_CONTENTS, "", 0},
      {"OCTET STRING in segments", &kOctetString, "24 80 04 02 AA BB 04 01 CC 00 00", 0, "04 03 AA BB CC", 11},
      {"segments in segments", &kOctetString, "24 80 24 80 04 01 AA 00 00 04 01 BB 00 00", 0, "04 02 AA BB", 14},
      {"implicitly tagged OCTET STRING in segments", &kTag40, "BF 28 80 04 02 AA BB 04 01 CC 00 00", 0,
       "9F 28 03 AA BB CC", 12},
      {"a segment of another tag", &kOctetString, "24 80 04 02 AA BB 05 01 CC 00 00", ASN1_ERR_SEGMENT, "", 0},
      {"constructed BIT STRING", &kBitString, "23 80 03 02 00 AA 00 00", ASN1_ERR_PARAM, "", 0},
      {"SET OF is written sorted, read as it came", &kAnySet, "31 08 31 01 05 04 00 02 01 01", 0,
       "31 08 02 01 01 04 00 31 01 05", 10},
      {"tag number 40", &kTag40, "9F 28 01 AA", 0, "9F 28 01 AA", 4},
      {"INTEGER 00 7F", &kInteger, "02 02 00 7F", ASN1_ERR_VALUE, "", 0},
      {"INTEGER 00 80", &kInteger, "02 02 00 80", 0, "02 02 00 80", 4},
      {"INTEGER FF 80", &kInteger, "02 02 FF 80", ASN1_ERR_VALUE, "", 0},
      {"INTEGER FF 7F", &kInteger, "02 02 FF 7F", 0, "02 02 FF 7F", 4},
      {"empty INTEGER", &kInteger, "02 00", ASN1_ERR_VALUE, "", 0},
      {"BOOLEAN 01", &kBoolean, "01 01 01", ASN1_ERR_VALUE, "", 0},
      {"BOOLEAN of two bytes", &kBoolean, "01 02 00 00", ASN1_ERR_VALUE, "", 0},
      {"BOOLEAN TRUE", &kBoolean, "01 01 FF", 0, "01 01 FF", 3},
      {"BIT STRING without its prefix", &kBitString, "03 00", ASN1_ERR_DECODE, "", 0},
      {"BIT STRING with 8 unused bits", &kBitString, "03 02 08 00", ASN1_ERR_DECODE, "", 0},
      {"unused bits are cleared", &kBitString, "03 02 04 FF", 0, "03 02 04 F0", 4},
      {"NULL is no kind of the engine", &kNull, "05 00", ASN1_ERR_KIND, "", 0},
      {"long-form length", &kOctetString, "04 81 01 AA", 0, "04 01 AA", 4},
      {"CHOICE INTEGER", &kChoice, "02 01 05", 0, "02 01 05", 3},
      {"CHOICE [0] EXPLICIT", &kChoice, "A0 03 04 01 AA", 0, "A0 03 04 01 AA", 5},
      {"CHOICE [1] IMPLICIT", &kChoice, "81 01 FF", 0, "81 01 FF", 3},
      {"CHOICE UTF8String", &kChoice, "0C 01 41", 0, "0C 01 41", 3},
      {"CHOICE without a match", &kChoice, "04 01 AA", ASN1_ERR_DECODE, "", 0},
      {"EXPLICIT, indefinite", &kExplicitInteger, "A0 80 02 01 05 00 00", 0, "A0 03 02 01 05", 7},
      {"EXPLICIT, indefinite, no end", &kExplicitInteger, "A0 80 02 01 05 01 00", ASN1_ERR_END_OF_CONTENTS, "", 0},
      {"EXPLICIT, another tag", &kExplicitInteger, "A1 03 02 01 05", ASN1_ERR_DECODE, "", 0},
      {"ANY, indefinite", &kAny, "30 80 04 01 AA 30 80 00 00 00 00 FF", 0, "30 80 04 01 AA 30 80 00 00 00 00", 11},
      {"ANY, indefinite, running out", &kAny, "30 80 04 01 AA 30 80 00 00", ASN1_ERR_END_OF_CONTENTS, "", 0},
      {"length past the end", &kOctetString, "04 84 FF FF FF FF 00", ASN1_ERR_DECODE, "", 0},
      {"length past the end, inside", &kExtension, "30 0B 06 03 55 1D 13 04 84 FF FF FF FF", ASN1_ERR_DECODE, "", 0},
      {"length field of 5 bytes", &kOctetString, "04 85 00 00 00 00 01 AA", ASN1_ERR_LENGTH_FIELD, "", 0},
      {"tag 1F 80", &kAny, "1F 80 01 00", ASN1_ERR_DECODE, "", 0},
      {"one byte", &kInteger, "02", ASN1_ERR_DECODE, "", 0},
      {"list remainder of one byte", &kIntegers, "30 04 02 01 05 02", ASN1_ERR_DECODE, "", 0},
  };
  for (const DecodeCase& c : cases) {
    // ASSERT_EQ leaves the whole test at the first wrong result, so later rows do not run; the
    // trace tells which row it was.
    SCOPED_TRACE(c.name);
    Tree tree(*c.d);
    uint32_t consumed = 0;
    ASSERT_EQ(tree.decode(bytes(c.input), &consumed), c.result);
    if (c.result != 0) {
      // A failed decode must not hand out a partly built tree, even when the error comes after
      // some members were read.
      EXPECT_EQ(tree.value(), nullptr);
      continue;
    }
    EXPECT_EQ(consumed, c.consumed);
    // Both sides are hex text without spaces, so rows can be spaced for reading and a stray
    // trailing space does no harm.
    EXPECT_EQ(tree.encode(), unspaced(c.encoding));
  }
}

TEST(Asn1Decode, ValuesLandInTheirRecords) {
  Tree segments(kOctetString);
  ASSERT_EQ(segments.decode(bytes("24 80 04 02 AA BB 04 01 CC 00 00")), 0);
  EXPECT_EQ(segments.as<Asn1ScalarValue>()->kind, ASN1_KIND_OCTET_STRING);
  // The segments are joined into one buffer of 2 + 1 bytes, with none of their headers left in it.
  EXPECT_EQ(hex(segments.as<Asn1ScalarValue>()->bytes, segments.as<Asn1ScalarValue>()->length), "AABBCC");

  Tree set(kAnySet);
  ASSERT_EQ(set.decode(bytes("31 08 31 01 05 04 00 02 01 01")), 0);
  const Asn1List* list = set.as<Asn1List>();
  // The count must hold before the loop indexes items, hence ASSERT rather than EXPECT.
  ASSERT_EQ(list->count, 3u);
  // The identifier 0x31 has 17 in its low five bits, which is where the first kind comes from.
  // Sorting happens on encoding only, so the list still starts with the SET here.
  const int kinds[] = {17, 4, 2};  // in the order read; an ANY's kind is its tag number
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<Asn1ScalarValue*>(list->items[i])->kind, kinds[i]);

  Tree choice(kChoice);
  ASSERT_EQ(choice.decode(bytes("81 01 FF")), 0);
  // The index counts alternatives from 0 in descriptor order: INTEGER is 0, [0] EXPLICIT is 1 and
  // [1] IMPLICIT is 2.
  EXPECT_EQ(choice.as<Asn1ChoiceValue>()->index, 2u);
  EXPECT_EQ(static_cast<Asn1ScalarValue*>(choice.as<Asn1ChoiceValue>()->value)->bytes[0], 0xFF);

  // An absent member with a DEFAULT reads as a copy of it; one without is null.
  Tree record(kRecord);
  ASSERT_EQ(record.decode(bytes("30 0B 02 01 05 02 01 07 30 00 03 01 00")), 0);
  // A record is laid out as one pointer per member, so absent members keep their slot and the
  // numbers below do not shift.
  void** slots = record.as<void*>();
  ASSERT_NE(slots[0], nullptr);
  // The slot must not point at the shared default itself, or changing or freeing this tree would
  // reach the constant that other records use.
  EXPECT_NE(slots[0], &kZero);
  EXPECT_EQ(static_cast<Asn1ScalarValue*>(slots[0])->bytes[0], 0x00);
  EXPECT_EQ(slots[5], nullptr);
  EXPECT_EQ(slots[7], nullptr);
}

namespace {

// A header with the length in its shortest long form, as DER writes it
// for lengths from 64 KiB to 16 MiB.
std::vector<uint8_t> long_header(uint8_t identifier, std::size_t length) {
  // Holds only for lengths of three bytes: a larger one would lose its top bits, and one below
  // 0x10000 would not be the shortest form. The 3145733 bytes used below are 0x300005, so the
  // header is 04 83 30 00 05.
  return {identifier, 0x83, static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(length)};
}

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

}  // namespace

// Contents of MiBs (taken from the system's pages, not the arena) read
// whole, in one piece or in segments, and encode back as they were.
TEST(Asn1Decode, LargeContentsReadWhole) {
  std::vector<uint8_t> content(3 * 1024 * 1024 + 5);
  // The first term repeats every 256 bytes; the second adds one every 2048 bytes, so bytes 2048
  // apart differ.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
  std::vector<uint8_t> primitive = long_header(0x04, content.size());
  append(primitive, content);

  Tree octets(kOctetString);
  ASSERT_EQ(octets.decode(primitive), 0);
  const auto* scalar = octets.as<Asn1ScalarValue>();
  // The length has to match first, because the three-iterator std::equal below reads as many bytes
  // from the decoded buffer as content holds.
  ASSERT_EQ(scalar->length, content.size());
  EXPECT_TRUE(std::equal(content.begin(), content.end(), scalar->bytes));

  Tree any(kAny);
  ASSERT_EQ(any.decode(primitive), 0);
  // An ANY keeps the complete encoding, so its length includes the 5 header bytes that the OCTET
  // STRING above leaves out.
  ASSERT_EQ(any.as<Asn1ScalarValue>()->length, primitive.size());
  EXPECT_TRUE(std::equal(primitive.begin(), primitive.end(), any.as<Asn1ScalarValue>()->bytes));

  // Two large segments, the second inside a constructed one, then a small
  // one and an empty one: joined in order.
  const std::size_t first = 1536 * 1024, second = content.size() - first - 3;
  std::vector<uint8_t> segmented = {0x24, 0x80};
  append(segmented, long_header(0x04, first));
  segmented.insert(segmented.end(), content.begin(), content.begin() + first);
  append(segmented, {0x24, 0x80});
  append(segmented, long_header(0x04, second));
  segmented.insert(segmented.end(), content.begin() + first, content.begin() + first + second);
  // 00 00 closes the inner constructed segment only; 04 03 then opens the small segment at the
  // outer level.
  append(segmented, {0x00, 0x00, 0x04, 0x03});
  segmented.insert(segmented.end(), content.end() - 3, content.end());
  // An empty segment, the end marker of the outer string, and one byte FF that lies beyond the
  // value. That FF is why consumed must be one less than the input size.
  append(segmented, {0x04, 0x00, 0x00, 0x00, 0xFF});
  uint32_t consumed = 0;
  ASSERT_EQ(octets.decode(segmented, &consumed), 0);
  EXPECT_EQ(consumed, segmented.size() - 1);
  scalar = octets.as<Asn1ScalarValue>();
  ASSERT_EQ(scalar->length, content.size());
  EXPECT_TRUE(std::equal(content.begin(), content.end(), scalar->bytes));
  uint8_t* out = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(Asn1Encode(octets.value(), &kOctetString, &out, &length), 0);
  // The segmented input is written as a single primitive string, so it must equal the first
  // encoding. The four-iterator form compares the lengths as well.
  EXPECT_TRUE(std::equal(primitive.begin(), primitive.end(), out, out + length));
  Tree::release_encoding(out);

  // A segment cut short after a large one leaves nothing behind.
  segmented.resize(2 + 5 + first + 4);
  EXPECT_NE(octets.decode(segmented), 0);
  EXPECT_EQ(octets.value(), nullptr);
}

TEST(Asn1Decode, HostileNestingAndLengthsGive302) {
  std::vector<uint8_t> nested;
  // Each pair opens one more indefinite level, and none is closed. Depth is the point: the short
  // unterminated ANY in the table gives ASN1_ERR_END_OF_CONTENTS, but 100000 levels must give
  // ASN1_ERR_DECODE for every descriptor without exhausting the stack.
  for (int i = 0; i < 100000; ++i) {
    nested.push_back(0xA0);
    nested.push_back(0x80);
  }
  for (const Asn1TypeDescriptor* d : kAllDescriptors) {
    Tree tree(*d);
    EXPECT_EQ(tree.decode(nested), ASN1_ERR_DECODE);
  }
  std::vector<uint8_t> segments;
  // The same depth with the constructed OCTET STRING identifier, which is needed to get into the
  // joining of segments; A0 would already fail on the tag.
  for (int i = 0; i < 100000; ++i) {
    segments.push_back(0x24);
    segments.push_back(0x80);
  }
  Tree octets(kOctetString);
  EXPECT_EQ(octets.decode(segments), ASN1_ERR_DECODE);

  // A 4-byte length near the end of the bytes must not wrap a sum.
  std::vector<uint8_t> near_end(64, 0x00);
  const std::vector<uint8_t> tail = bytes("30 84 FF FF FF FF");
  std::copy(tail.begin(), tail.end(), near_end.end() - 6);
  Tree tree(kAny);
  for (const Asn1TypeDescriptor* d : kAllDescriptors) {
    Tree at_end(*d);
    // Just the six header bytes, with no contents behind them. In 32 bits 6 + 0xFFFFFFFF wraps to
    // 5, which would seem to fit in 6 bytes, so the length has to be compared with what remains
    // instead of being added to the offset.
    const std::vector<uint8_t> last(near_end.end() - 6, near_end.end());
    EXPECT_EQ(at_end.decode(last), ASN1_ERR_DECODE);
  }
  EXPECT_EQ(tree.decode(bytes("1F 80 01 00")), ASN1_ERR_DECODE);
}

TEST(Asn1Decode, ArgumentsAreChecked) {
  const std::vector<uint8_t> data = bytes("02 01 05");
  void* value = nullptr;
  uint32_t consumed;
  // Each of these calls has exactly one null argument, so each check is tested by itself.
  EXPECT_EQ(Asn1DecodeItem(nullptr, 3, &kInteger, &value, &consumed), ASN1_ERR_PARAM);
  EXPECT_EQ(Asn1DecodeItem(data.data(), 3, nullptr, &value, &consumed), ASN1_ERR_PARAM);
  EXPECT_EQ(Asn1DecodeItem(data.data(), 3, &kInteger, nullptr, &consumed), ASN1_ERR_PARAM);
  EXPECT_EQ(Asn1DecodeItem(data.data(), 3, &kInteger, &value, nullptr), ASN1_ERR_PARAM);
  // Malformed descriptors.
  const Asn1TypeDescriptor no_element = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE_OF, -1, sizeof(Asn1List),
                                         nullptr, 1, nullptr};
  // Asks for an EXPLICIT wrapper without giving a tag number (-1). The descriptor before it claims
  // one element but has a null element table.
  const Asn1TypeDescriptor explicit_untagged = {0x80, 0, ASN1_FLAG_EXPLICIT, ASN1_KIND_INTEGER, -1,
                                                sizeof(Asn1ScalarValue), nullptr, 0, nullptr};
  // The input is a well-formed SEQUENCE OF, so the error can only come from the descriptor.
  const std::vector<uint8_t> list = bytes("30 03 02 01 05");
  EXPECT_EQ(Asn1DecodeItem(list.data(), 5, &no_element, &value, &consumed), ASN1_ERR_DESCRIPTOR);
  EXPECT_EQ(Asn1DecodeItem(data.data(), 3, &explicit_untagged, &value, &consumed), ASN1_ERR_DESCRIPTOR);
}

TEST(Asn1Decode, LongListsDecodeWithGeometricGrowth) {
  const uint32_t count = 100000;
  std::vector<uint8_t> data = {0x30, 0x84};
  const uint32_t contents = 3 * count;
  // Writes the length as four big-endian bytes: 300000 becomes 00 04 93 E0, one byte more than
  // necessary.
  for (int i = 3; i >= 0; --i) data.push_back(static_cast<uint8_t>(contents >> (8 * i)));
  for (uint32_t i = 0; i < count; ++i) {
    data.push_back(0x02);
    data.push_back(0x01);
    data.push_back(static_cast<uint8_t>(i & 0x7F));
  }
  Tree tree(kIntegers);
  ASSERT_EQ(tree.decode(data), 0);
  const Asn1List* list = tree.as<Asn1List>();
  ASSERT_EQ(list->count, count);
  // Growing in proportion to the size keeps the number of reallocations small, and this bound
  // keeps the unused room below the size of the list itself.
  EXPECT_LE(list->capacity, 2 * count);
  // The last element is 99999 & 0x7F = 31.
  EXPECT_EQ(static_cast<Asn1ScalarValue*>(list->items[count - 1])->bytes[0], (count - 1) & 0x7F);
  // Written back with the minimal length field.
  uint32_t length = 0;
  ASSERT_EQ(Asn1Encode(tree.value(), &kIntegers, nullptr, &length), 0);
  // With a null output pointer only the length is computed. 84 00 04 93 E0 shrinks to 83 04 93 E0,
  // which accounts for the one byte.
  EXPECT_EQ(length, data.size() - 1);
}

TEST(Asn1Encode, MissingValuesGive311) {
  // After Create: the CHOICE has no value.
  void* record = nullptr;
  // The last argument 1 asks for mandatory scalars to be created too, which is why slot 1 can be
  // set below without being allocated first.
  ASSERT_EQ(CreateAsn1Object(&kRecord, &record, 1), 0);
  uint32_t length = 0;
  EXPECT_EQ(Asn1Encode(record, &kRecord, nullptr, &length), ASN1_ERR_ABSENT);
  // Filled in, it encodes; the version equal to its default is left out.
  void** slots = static_cast<void**>(record);
  ASSERT_NE(slots[0], nullptr);  // the copy of the DEFAULT
  auto* choice = static_cast<Asn1ChoiceValue*>(slots[2]);
  choice->index = 0;
  // The new INTEGER now belongs to the record and goes with it in FreeAsn1Object, so it is not
  // freed separately.
  choice->value = AllocAsn1Integer(7);
  ASSERT_EQ(SetAsn1Int32(static_cast<Asn1ScalarValue*>(slots[1]), 5), 0);
  uint8_t* out = nullptr;
  ASSERT_EQ(Asn1Encode(record, &kRecord, &out, &length), 0);
  EXPECT_EQ(hex(out, length), unspaced("30 0B 02 01 05 02 01 07 30 00 03 01 00"));
  Tree::release_encoding(out);
  // A CHOICE index out of range.
  choice->index = 4;
  EXPECT_EQ(Asn1Encode(record, &kRecord, nullptr, &length), ASN1_ERR_CHOICE);
  // The index is put back before the record is freed, so that the free walk finds a valid
  // alternative for the value still held there.
  choice->index = 0;
  FreeAsn1Object(&kRecord, record);

  // Without scalars a mandatory member is null.
  ASSERT_EQ(CreateAsn1Object(&kExtension, &record, 0), 0);
  EXPECT_EQ(static_cast<void**>(record)[0], nullptr);
  EXPECT_EQ(Asn1Encode(record, &kExtension, nullptr, &length), ASN1_ERR_ABSENT);
  FreeAsn1Object(&kExtension, record);

  EXPECT_EQ(Asn1Encode(nullptr, &kInteger, nullptr, &length), ASN1_ERR_PARAM);
  Asn1ScalarValue* integer = AllocAsn1Integer(1);
  EXPECT_EQ(Asn1Encode(integer, &kInteger, nullptr, nullptr), ASN1_ERR_PARAM);
  // The value is a good INTEGER; the descriptor's kind decides the error.
  EXPECT_EQ(Asn1Encode(integer, &kNull, nullptr, &length), ASN1_ERR_KIND);
  const Asn1TypeDescriptor* const members[] = {&kInteger};
  const Asn1TypeDescriptor set = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SET, -1, sizeof(void*), members, 1, nullptr};
  // A record built by hand on the stack. It only borrows the integer, which is freed once, below,
  // under its own descriptor. SET is refused although SET OF is supported.
  void* set_record[] = {integer};
  EXPECT_EQ(Asn1Encode(set_record, &set, nullptr, &length), ASN1_ERR_KIND);
  FreeAsn1Object(&kInteger, integer);
}

TEST(Asn1Encode, SizesOver4GiBAreRefused) {
  // Only the sizing pass runs: the bytes are never read.
  Asn1ScalarValue huge = {ASN1_KIND_OCTET_STRING, 0xFFFFFFFAu, nullptr};  // 6 header bytes
  uint32_t length = 0;
  EXPECT_EQ(Asn1Encode(&huge, &kOctetString, nullptr, &length), ASN1_ERR_PARAM);
  Asn1List list = {};
  void* items[] = {&huge, &huge};
  list.items = items;
  list.count = 2;
  // Now each element fits by itself: 6 + 0x80000000 bytes. Two of them make 2^32 + 12, which would
  // wrap to 12, so the sum over a list needs its own check.
  huge.length = 0x80000000u;
  const Asn1TypeDescriptor* const element[] = {&kOctetString};
  const Asn1TypeDescriptor octets = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE_OF, -1, sizeof(Asn1List), element, 1,
                                     nullptr};
  EXPECT_EQ(Asn1Encode(&list, &octets, nullptr, &length), ASN1_ERR_PARAM);
}

TEST(Asn1Tree, CreateCopyCompare) {
  Tree a(kRecord), b(kRecord);
  const std::vector<uint8_t> der = bytes(
      "30 2E A0 03 02 01 02 02 01 05 A0 03 04 01 AA 30 05 05 00 02 01 01 03 02 04 F0 81 01 BB A2 05 31 03 04 01 CC "
      "A3 0A 30 08 30 06 06 02 2A 03 04 00");
  ASSERT_EQ(a.decode(der), 0);
  ASSERT_EQ(asn1::copy_value(&kRecord, a.value(), b.slot()), 0);
  // The input is already DER, so the copy must encode to exactly the same bytes.
  EXPECT_EQ(b.encode(), hex(der));
  // The walk compares member by member; CHOICE and ANY members have no
  // equality of their own.
  int equal = -1;
  EXPECT_EQ(CompareAsn1Objects(&kChoice, a.as<void*>()[2], b.as<void*>()[2], &equal), ASN1_ERR_KIND);
  // One member without an equality makes the comparison of the whole record fail, even though the
  // two records are copies of each other.
  EXPECT_EQ(CompareAsn1Objects(&kRecord, a.value(), b.value(), &equal), ASN1_ERR_KIND);
  Tree x(kExtension), y(kExtension);
  ASSERT_EQ(x.decode(bytes("30 0A 06 03 55 1D 13 01 01 FF 04 00")), 0);
  ASSERT_EQ(y.decode(bytes("30 0A 06 03 55 1D 13 01 01 FF 04 00")), 0);
  EXPECT_EQ(CompareAsn1Objects(&kExtension, x.value(), y.value(), &equal), 0);
  EXPECT_EQ(equal, 1);
  // Changes slot 1, the critical flag, in y only. The comparison still returns 0, since a
  // difference is reported through equal and not as an error.
  ASSERT_EQ(SetAsn1Boolean(static_cast<Asn1ScalarValue*>(y.as<void*>()[1]), 0), 0);
  EXPECT_EQ(CompareAsn1Objects(&kExtension, x.value(), y.value(), &equal), 0);
  EXPECT_EQ(equal, 0);
  // Two null values count as equal, and a null against a value as different; neither is an error.
  // Only the missing descriptor further down is.
  EXPECT_EQ(CompareAsn1Objects(&kExtension, nullptr, nullptr, &equal), 0);
  EXPECT_EQ(equal, 1);
  EXPECT_EQ(CompareAsn1Objects(&kExtension, x.value(), nullptr, &equal), 0);
  EXPECT_EQ(equal, 0);
  EXPECT_EQ(CompareAsn1Objects(nullptr, x.value(), y.value(), &equal), ASN1_ERR_PARAM);

  // Create: an OPTIONAL member is a copy of its default or null; NULL is no
  // kind of the engine.
  void* value = nullptr;
  ASSERT_EQ(CreateAsn1Object(&kCriticalFlag, &value, 1), 0);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(static_cast<Asn1ScalarValue*>(value)->bytes[0], 0x00);
  FreeAsn1Object(&kCriticalFlag, value);
  EXPECT_EQ(CreateAsn1Object(&kNull, &value, 1), ASN1_ERR_KIND);
  EXPECT_EQ(CreateAsn1Object(nullptr, &value, 1), ASN1_ERR_PARAM);
  EXPECT_EQ(CreateAsn1Object(&kRecord, nullptr, 1), ASN1_ERR_PARAM);
  // The internal form that creates the record of an OPTIONAL structure.
  ASSERT_EQ(asn1::create_optional_record(&kTaggedExtensions, &value), 0);
  ASSERT_NE(value, nullptr);
  // The list exists but is empty, which is not the same as the null that stands for an absent
  // member.
  EXPECT_EQ(static_cast<Asn1List*>(value)->count, 0u);
  FreeAsn1Object(&kTaggedExtensions, value);
  EXPECT_EQ(FreeAsn1Object(nullptr, nullptr), 0);
}

}  // namespace
