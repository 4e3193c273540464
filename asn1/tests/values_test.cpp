// The generic value exports: scalars, BOOLEAN, INTEGER, ANY, lists, CHOICE.
#include <gtest/gtest.h>

#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/test_descriptors.h"

using namespace asn1_test;

namespace {

// The contents are big-endian two's complement, so the first bit is the sign: FF 7F is 65407 -
// 65536 = -129, and 00 FF needs its zero to mean 255 rather than -1. Five bytes are too many for
// an int, and no bytes at all count as an absent value.
TEST(Asn1Values, Integers) {
  const struct {
    const char* contents;
    int result;
    int number;
  } int32_cases[] = {
      {"FF 7F", 0, -129}, {"00 FF", 0, 255},           {"80", 0, -128},  {"7F FF FF FF", 0, 0x7FFFFFFF},
      {"80 00 00 00", 0, INT32_MIN}, {"01 00 00 00 00", ASN1_ERR_BUFFER, 0}, {"", ASN1_ERR_ABSENT, 0},
  };
  for (const auto& c : int32_cases) {
    SCOPED_TRACE(c.contents);
    const std::vector<uint8_t> contents = bytes(c.contents);
    Asn1ScalarValue* value = AllocAsn1Integer_s(contents.data(), static_cast<uint32_t>(contents.size()));
    // Even empty contents give a value; the absence shows only when the number is read.
    ASSERT_NE(value, nullptr);
    int number = 0;
    EXPECT_EQ(GetAsn1Int32(value, &number), c.result);
    if (c.result == 0) {
      EXPECT_EQ(number, c.number);
    }
    // The allocated value belongs to the test and is freed through the descriptor of its type.
    FreeAsn1Object(&kInteger, value);
  }
  const struct {
    int number;
    const char* contents;
  } set_cases[] = {{128, "00 80"}, {-1, "FF"}, {0, "00"}, {-129, "FF 7F"}, {255, "00 FF"}, {INT32_MIN, "80 00 00 00"}};
  // Numbers are stored in the shortest form that keeps the sign: 128 becomes 00 80, as 80 alone is
  // -128. Setting the same number again must give the same bytes.
  for (const auto& c : set_cases) {
    SCOPED_TRACE(c.number);
    Asn1ScalarValue* value = AllocAsn1Integer(c.number);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(hex(value->bytes, value->length), unspaced(c.contents));
    EXPECT_EQ(SetAsn1Int32(value, c.number), 0);
    EXPECT_EQ(hex(value->bytes, value->length), unspaced(c.contents));
    EXPECT_EQ(CheckAsn1Integer(value), 0);
    FreeAsn1Object(&kInteger, value);
  }
  // Little-endian in and out.
  Asn1ScalarValue* value = AllocAsn1Integer(0);
  const std::vector<uint8_t> le = bytes("80 00 00 00");  // 128 with redundant high bytes
  // Reversed, the input is 00 00 00 80. Two zeros go, and the third stays to keep the number
  // positive.
  ASSERT_EQ(SetAsn1Integer(value, le.data(), 4), 0);
  EXPECT_EQ(hex(value->bytes, value->length), "0080");
  const std::vector<uint8_t> negative = bytes("7F FF FF");
  // Reversed, this is FF FF 7F; the first FF only repeats the sign and is dropped, which leaves
  // -129.
  ASSERT_EQ(SetAsn1Integer(value, negative.data(), 3), 0);
  EXPECT_EQ(hex(value->bytes, value->length), "FF7F");
  uint8_t out[4];
  uint32_t size = sizeof out;
  ASSERT_EQ(GetAsn1Integer(value, out, &size), 0);
  EXPECT_EQ(hex(out, size), "7FFF");
  // Two bytes are needed, and the refusal reports that number in size.
  size = 1;
  EXPECT_EQ(GetAsn1Integer(value, out, &size), ASN1_ERR_BUFFER);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(SetAsn1Integer(value, le.data(), 0), ASN1_ERR_PARAM);
  FreeAsn1Object(&kInteger, value);
  const std::vector<uint8_t> redundant = bytes("00 7F");
  // The bytes are kept as given, so the redundant 00 is still there for CheckAsn1Integer to
  // refuse.
  value = AllocAsn1Integer_s(redundant.data(), 2);
  EXPECT_EQ(CheckAsn1Integer(value), ASN1_ERR_VALUE);
  FreeAsn1Object(&kInteger, value);
}

TEST(Asn1Values, BooleansAndBytes) {
  Asn1ScalarValue* value = AllocAsn1Integer(5);
  EXPECT_EQ(CheckAsn1Boolean(value), ASN1_ERR_VALUE);
  // This turns the INTEGER into a BOOLEAN, contents and kind both, which is why the value is freed
  // with kBoolean at the end.
  ASSERT_EQ(SetAsn1Boolean(value, 1), 0);
  EXPECT_EQ(hex(value->bytes, value->length), "FF");
  EXPECT_EQ(CheckAsn1Boolean(value), 0);
  int flag = -1;
  EXPECT_EQ(GetAsn1Boolean(value, &flag), 0);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(SetAsn1Boolean(value, 2), 0);  // only 1 is TRUE
  EXPECT_EQ(GetAsn1Boolean(value, &flag), 0);
  EXPECT_EQ(flag, 0);
  // BER takes any nonzero byte as TRUE, DER only FF; reading keeps to the DER rule.
  value->bytes[0] = 0x01;
  EXPECT_EQ(GetAsn1Boolean(value, &flag), ASN1_ERR_VALUE);

  EXPECT_EQ(GetAsn1ValueLength(value), 1u);
  uint8_t out[4];
  uint32_t size = sizeof out;
  int kind = 0;
  EXPECT_EQ(GetAsn1ValueAndType(value, &kind, out, &size), 0);
  EXPECT_EQ(kind, ASN1_KIND_BOOLEAN);
  EXPECT_EQ(size, 1u);
  FreeAsn1Object(&kBoolean, value);
  // This value lives on the stack and has no bytes, so it is not freed. Length 0 counts as absent.
  Asn1ScalarValue empty = {ASN1_KIND_OCTET_STRING, 0, nullptr};
  EXPECT_EQ(GetAsn1Value(&empty, out, &size), ASN1_ERR_ABSENT);
  EXPECT_EQ(GetAsn1Value(nullptr, out, &size), ASN1_ERR_PARAM);
  EXPECT_EQ(GetAsn1Value(&empty, out, nullptr), ASN1_ERR_PARAM);
}

TEST(Asn1Values, AnyListsAndChoices) {
  Tree any(kAny);
  // A1 holds class 0x80, the constructed bit 0x20 and tag 1; 80 is the indefinite length, which 00
  // 00 ends. Class and constructed bit come back in their places in that byte, not shifted down.
  ASSERT_EQ(any.decode(bytes("A1 80 04 01 AA 00 00")), 0);
  uint8_t cls = 0, constructed = 0;
  uint32_t tag = 0, content_length = 0, header_length = 0;
  ASSERT_EQ(GetAsn1AnyInfo(any.as<Asn1ScalarValue>(), &cls, &constructed, &tag, &content_length, &header_length), 0);
  EXPECT_EQ(cls, 0x80);
  EXPECT_EQ(constructed, 0x20);
  EXPECT_EQ(tag, 1u);
  EXPECT_EQ(content_length, 5u);  // to the end of the end-of-contents octets
  EXPECT_EQ(header_length, 2u);
  uint8_t out[16];
  uint32_t size = sizeof out;
  // The whole encoding comes back, header included: 2 + 5 = 7 bytes.
  ASSERT_EQ(GetAsn1AnyValue(any.as<Asn1ScalarValue>(), out, &size), 0);
  EXPECT_EQ(hex(out, size), unspaced("A1 80 04 01 AA 00 00"));

  Tree list(kIntegers);
  ASSERT_EQ(list.decode(bytes("30 06 02 01 05 02 01 06")), 0);
  EXPECT_EQ(GetAsn1ListLength(list.as<Asn1List>()), 2u);
  void* item = nullptr;
  // Indexes start at 0, so 1 is the second and last item, and 2 is already out of range.
  ASSERT_EQ(GetAsn1ListItem(list.as<Asn1List>(), 1, &item), 0);
  EXPECT_EQ(static_cast<Asn1ScalarValue*>(item)->bytes[0], 6);
  EXPECT_EQ(GetAsn1ListItem(list.as<Asn1List>(), 2, &item), ASN1_ERR_PARAM);
  EXPECT_EQ(GetAsn1ListItem(list.as<Asn1List>(), -1, &item), ASN1_ERR_PARAM);
  EXPECT_EQ(GetAsn1ListLength(nullptr), 0u);

  Tree choice(kChoice);
  ASSERT_EQ(choice.decode(bytes("A0 03 04 01 AA")), 0);
  void* value = choice.value();
  const Asn1TypeDescriptor* type = &kChoice;
  // Both arguments are read and then replaced: the CHOICE and its descriptor go in, the chosen
  // value and its own descriptor come out. They have to be set again before the next call.
  ASSERT_EQ(GetAsn1ChoiceUnderlyingType(&value, &type), 0);
  EXPECT_EQ(type, &kExplicitOctets);
  EXPECT_EQ(static_cast<Asn1ScalarValue*>(value)->bytes[0], 0xAA);
  choice.as<Asn1ChoiceValue>()->index = 4;
  value = choice.value();
  type = &kChoice;
  EXPECT_EQ(GetAsn1ChoiceUnderlyingType(&value, &type), ASN1_ERR_CHOICE);
  // Puts back an index that matches the decoded value before choice goes out of scope.
  choice.as<Asn1ChoiceValue>()->index = 1;
}

}  // namespace
