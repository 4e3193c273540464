// Library time: the record, its ASN.1 forms, comparison and adding days.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/engine.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/time/library_time.h"
#include "testing/test_vectors.h"

using namespace asn1_test;

namespace {

// Zero-padded with the year first, so that times compare as plain strings and failures can be
// read. The fields are printed unchecked: a month of 100 or an hour of -1 shows as it is.
std::string text_of(const LibraryTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

// The DER of a time as the writers put it into a Time field.
std::string written(const LibraryTime& time) {
  // time_to_value hands over the value on success, and this function frees it through the
  // descriptor once it is encoded. An error comes back as text, such as "error 32", so that a
  // table can hold both outcomes in one string.
  Asn1ChoiceValue* value = nullptr;
  const int result = asn1::time_to_value(time, &value);
  if (result != 0) return "error " + std::to_string(result);
  std::vector<uint8_t> der;
  EXPECT_EQ(asn1::encode_to_vector(value, &asn1::kTimeDescriptor, &der), 0);
  FreeAsn1Object(&asn1::kTimeDescriptor, value);
  return hex(der);
}

TEST(Asn1Time, DecodeTime) {
  struct Case {
    const char* der;
    int result;
    const char* time;
  } cases[] = {
      {"17 0D 35 30 30 31 30 31 30 30 30 30 30 30 5A", 0, "1950-01-01 00:00:00"},            // 500101000000Z
      {"17 0D 34 39 31 32 33 31 32 33 35 39 35 39 5A", 0, "2049-12-31 23:59:59"},            // 491231235959Z
      {"18 0F 31 39 34 39 31 32 33 31 32 33 35 39 35 39 5A", 0, "1949-12-31 23:59:59"},      // GeneralizedTime
      {"18 13 32 30 35 30 30 31 30 31 30 30 30 30 30 30 2E 35 2B 30 33", 0, "2050-01-01 00:00:00"},  // fraction, zone
      {"17 0C 35 30 30 31 30 31 30 30 30 30 30 30", ASN1_ERR_VALUE, ""},  // 12 characters
      {"18 0E 32 30 35 30 30 31 30 31 30 30 30 30 30 30", ASN1_ERR_VALUE, ""},
      {"17 0D 3A 30 30 31 30 31 30 30 30 30 30 30 5A", 0, "2000-01-01 00:00:00"},  // digits are not checked: ':' reads as 10
      {"17 00", ASN1_ERR_DECODE, ""},
      {"04 01 00", ASN1_ERR_DECODE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.der);
    const std::vector<uint8_t> der = bytes(c.der);
    // A fresh zeroed record for each case, so that no field is carried over from the one before.
    LibraryTime time{};
    ASSERT_EQ(DecodeTime(der.data(), static_cast<uint32_t>(der.size()), &time), c.result);
    if (c.result == 0) {
      EXPECT_EQ(text_of(time), c.time);
    }
  }
  LibraryTime time{};
  EXPECT_EQ(DecodeTime(nullptr, 0, &time), ASN1_ERR_PARAM);
  // 13 is the length of a full UTCTime, so the length gives no ground for the refusal; the kind
  // has to.
  Asn1ScalarValue wrong_kind = {ASN1_KIND_UTF8_STRING, 13, nullptr};
  EXPECT_EQ(asn1::time_from_scalar(&wrong_kind, &time), ASN1_ERR_DECODE);
}

// The last three cases have fields that do not fit their digits: a year past 9999 needs five, a
// month of 100 needs three, and an hour of -1 has a sign. Year 1 does fit and is written 0001.
TEST(Asn1Time, WrittenAsUtcTimeOnlyFrom1950To2049) {
  struct Case {
    LibraryTime time;
    const char* der;
  } cases[] = {
      {{2050, 1, 1, 0, 0, 0}, "18 0F 32 30 35 30 30 31 30 31 30 30 30 30 30 30 5A"},  // 20500101000000Z
      {{2049, 12, 31, 23, 59, 59}, "17 0D 34 39 31 32 33 31 32 33 35 39 35 39 5A"},   // 491231235959Z
      {{1950, 1, 1, 0, 0, 0}, "17 0D 35 30 30 31 30 31 30 30 30 30 30 30 5A"},
      {{1949, 12, 31, 23, 59, 59}, "18 0F 31 39 34 39 31 32 33 31 32 33 35 39 35 39 5A"},
      {{1, 1, 1, 0, 0, 0}, "18 0F 30 30 30 31 30 31 30 31 30 30 30 30 30 30 5A"},
      {{10000, 1, 1, 0, 0, 0}, "error 32"},
      {{2020, 100, 1, 0, 0, 0}, "error 32"},
      {{2020, 1, 1, -1, 0, 0}, "error 32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text_of(c.time));
    const std::string der = written(c.time);
    // rfind at position 0 is a starts-with test. The error cases have no DER to read back, so they
    // end here.
    if (der.rfind("error", 0) == 0) {
      EXPECT_EQ(der, c.der);
      continue;
    }
    EXPECT_EQ(der, unspaced(c.der));
    // Read back to the same time, whatever the century.
    const std::vector<uint8_t> in = bytes(der);
    LibraryTime back{};
    ASSERT_EQ(DecodeTime(in.data(), static_cast<uint32_t>(in.size()), &back), 0);
    EXPECT_EQ(text_of(back), text_of(c.time));
  }
}

TEST(Asn1Time, RecordExports) {
  LibraryTime* a = nullptr;
  LibraryTime* b = nullptr;
  ASSERT_EQ(CreateLibraryTime(&a), 0);
  ASSERT_EQ(CreateLibraryTime(&b), 0);
  // Starts at -1 throughout, so that fields the call leaves unwritten would pull the sum below 0.
  int day = -1, month = -1, year = -1, hour = -1, minute = -1, second = -1;
  ASSERT_EQ(GetLibraryTime(a, &day, &month, &year, &hour, &minute, &second), 0);
  EXPECT_EQ(day + month + year + hour + minute + second, 0);  // zero-filled
  // The exports take day, month, year, while the record itself begins with year, month, day.
  ASSERT_EQ(SetLibraryTime(a, 17, 12, 2026, 10, 30, 5), 0);
  ASSERT_EQ(GetLibraryTime(a, &day, &month, &year, &hour, &minute, &second), 0);
  EXPECT_EQ(text_of(LibraryTime{year, month, day, hour, minute, second}), "2026-12-17 10:30:05");
  ASSERT_EQ(CopyLibraryTime(b, a), 0);
  EXPECT_EQ(CompareTime(a, b), 0);
  // Field by field, the first difference decides.
  const LibraryTime earlier[] = {{2025, 12, 31, 23, 59, 59}, {2026, 11, 30, 0, 0, 0}, {2026, 12, 17, 10, 30, 4}};
  for (const LibraryTime& t : earlier) {
    SetLibraryTime(b, t.day, t.month, t.year, t.hour, t.minute, t.second);
    EXPECT_EQ(CompareTime(b, a), -1);
    EXPECT_EQ(CompareTime(a, b), 1);
    // b is the earlier time. In these three calls the answer is 0 when no argument is earlier than
    // the one before it, and 1 when one is.
    EXPECT_EQ(TestTimeValidity(b, a, a), 0);
    EXPECT_EQ(TestTimeValidity(a, b, a), 1);
    EXPECT_EQ(TestTimeValidity(b, a, b), 1);
  }
  ASSERT_EQ(GetCurrentLibTime(b), 0);
  ASSERT_EQ(GetLibraryTime(b, &day, &month, &year, &hour, &minute, &second), 0);
  // The exact time cannot be known here, so the checks cover only a lowest year and the range of
  // the fields.
  EXPECT_GE(year, 2024);
  EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24);
  // Null is accepted by this call, while the calls below refuse it.
  EXPECT_EQ(GetCurrentLibTime(nullptr), 0);
  // A single missing output pointer is enough for a refusal.
  EXPECT_EQ(GetLibraryTime(a, &day, nullptr, &year, &hour, &minute, &second), ASN1_ERR_PARAM);
  EXPECT_EQ(CopyLibraryTime(nullptr, a), ASN1_ERR_PARAM);
  // Each record from CreateLibraryTime is given back once; a null record is an error rather than
  // ignored.
  EXPECT_EQ(FreeLibraryTime(a), 0);
  EXPECT_EQ(FreeLibraryTime(b), 0);
  EXPECT_EQ(FreeLibraryTime(nullptr), ASN1_ERR_PARAM);
  EXPECT_EQ(CreateLibraryTime(nullptr), ASN1_ERR_PARAM);
}

// Each vector holds a start date, a number of days to add and the end date expected.
TEST(Asn1Time, AddDaysAgainstPythonsCalendar) {
  for (const test_vector& v : read_test_vectors("add_days.txt")) {
    SCOPED_TRACE(v.get("Start") + " + " + v.get("Days"));
    LibraryTime time{};
    ASSERT_EQ(std::sscanf(v.get("Start").c_str(), "%d-%d-%d", &time.year, &time.month, &time.day), 3);
    // A time of day other than midnight shows that adding days leaves it alone.
    time.hour = 13;
    time.minute = 14;
    time.second = 15;
    ASSERT_EQ(asn1::add_days(&time, static_cast<uint32_t>(std::stoul(v.get("Days")))), 0);
    EXPECT_EQ(text_of(time), v.get("End") + " 13:14:15");
  }
  // There is no month 13, and such a record is refused even for a single day.
  LibraryTime bad = {2020, 13, 1, 0, 0, 0};
  EXPECT_EQ(asn1::add_days(&bad, 1), ASN1_ERR_PARAM);
  EXPECT_EQ(AddDaysToLibTime(nullptr, 1), ASN1_ERR_PARAM);
}

}  // namespace
