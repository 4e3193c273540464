/*
 * Turns calendar fields into the ASN.1 Time CHOICE and back, and orders and shifts them. Encoding
 * picks the alternative by year, prints the fields as digits and hangs the resulting scalar under
 * a choice node. Decoding walks the same path in reverse, from choice to scalar to fields. Neither
 * direction checks that the fields form a real date.
 */
#include "asn1/time/library_time.h"

#include <cstdio>

#include "asn1/asn1_result.h"
#include "asn1/engine/value_nodes.h"

namespace asn1 {

namespace {

const Asn1TypeDescriptor kUtcTime = {0, 0, 0, ASN1_KIND_UTC_TIME, -1, sizeof(Asn1ScalarValue), nullptr, 0, nullptr};
const Asn1TypeDescriptor kGeneralizedTime = {0, 0, 0, ASN1_KIND_GENERALIZED_TIME, -1, sizeof(Asn1ScalarValue),
                                             nullptr, 0, nullptr};
// The order must match kTimeUtc (0) and kTimeGeneralized (1): the index stored in a choice selects
// its descriptor here.
const Asn1TypeDescriptor* const kTimeAlternatives[] = {&kUtcTime, &kGeneralizedTime};

bool fits(int32_t value, int32_t limit) { return value >= 0 && value <= limit; }

// The caller has checked the length. A byte that is not a digit is not refused; it just adds its
// distance from '0'.
int digits(const uint8_t* text, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

bool leap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

const Asn1TypeDescriptor kTimeDescriptor = {0, 0, 0, ASN1_KIND_CHOICE, -1, sizeof(Asn1ChoiceValue),
                                            kTimeAlternatives, 2, nullptr};

// *value is written only on success; until then each failure path releases what was allocated.
int time_to_value(const LibraryTime& t, Asn1ChoiceValue** value) {
  if (!fits(t.year, 9999) || !fits(t.month, 99) || !fits(t.day, 99) || !fits(t.hour, 99) || !fits(t.minute, 99) ||
      !fits(t.second, 99))
    return ASN1_ERR_PARAM;
  // Two digits are unambiguous only in this window: 1950 becomes "50" and 2049 becomes "49", which
  // time_from_scalar splits at 49 to get the same years back.
  const bool utc = t.year >= 1950 && t.year <= 2049;
  // The longest text is 4 + 5 * 2 digits and the Z, 15 characters, plus the terminating zero. The
  // range checks above keep it within that.
  char text[16];
  const int length = utc ? std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02dZ", t.year % 100, t.month,
                                         t.day, t.hour, t.minute, t.second)
                         : std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02dZ", t.year, t.month, t.day,
                                         t.hour, t.minute, t.second);
  auto* choice = static_cast<Asn1ChoiceValue*>(allocate_node(sizeof(Asn1ChoiceValue)));
  if (choice == nullptr) return ASN1_ERR_NO_MEMORY;
  choice->index = utc ? kTimeUtc : kTimeGeneralized;
  choice->value = new_scalar(utc ? ASN1_KIND_UTC_TIME : ASN1_KIND_GENERALIZED_TIME,
                             reinterpret_cast<const uint8_t*>(text), static_cast<std::size_t>(length));
  if (choice->value == nullptr) {
    // The choice has no child yet, so releasing the node alone is enough.
    free_node(choice);
    return ASN1_ERR_NO_MEMORY;
  }
  *value = choice;
  return ASN1_OK;
}

int time_from_scalar(const Asn1ScalarValue* value, LibraryTime* time) {
  if (value == nullptr || value->bytes == nullptr || value->length == 0) return ASN1_ERR_DECODE;
  const uint8_t* text = value->bytes;
  // Filled aside, so the caller's record keeps its old contents when the value is refused.
  LibraryTime read{};
  if (value->kind == ASN1_KIND_UTC_TIME) {
    // Twelve digits and at least one character after them; GeneralizedTime needs two more for its
    // four-digit year.
    if (value->length < 13) return ASN1_ERR_VALUE;
    const int year = digits(text, 2);
    read.year = year > 49 ? 1900 + year : 2000 + year;
    text += 2;
  } else if (value->kind == ASN1_KIND_GENERALIZED_TIME) {
    if (value->length < 15) return ASN1_ERR_VALUE;
    read.year = digits(text, 4);
    text += 4;
  } else {
    return ASN1_ERR_VALUE;
  }
  read.month = digits(text, 2);
  read.day = digits(text + 2, 2);
  read.hour = digits(text + 4, 2);
  read.minute = digits(text + 6, 2);
  read.second = digits(text + 8, 2);
  *time = read;
  return ASN1_OK;
}

int time_from_value(const Asn1ChoiceValue* value, LibraryTime* time) {
  if (value == nullptr) return ASN1_ERR_DECODE;
  // Both alternatives are scalars, so an index within range is what makes the cast below valid.
  if (value->index > kTimeGeneralized) return ASN1_ERR_CHOICE;
  return time_from_scalar(static_cast<const Asn1ScalarValue*>(value->value), time);
}

int compare_times(const LibraryTime& a, const LibraryTime& b) {
  const int32_t x[] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
  const int32_t y[] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
  // The most significant field comes first and the first difference decides: January 31 is before
  // February 1 although 31 > 1.
  for (int i = 0; i < 6; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

// For 2024-01-31 plus 30 days, day starts at 61; January takes 31, leaving 30, February 29,
// leaving 1, and the result is 2024-03-01.
int add_days(LibraryTime* time, uint32_t days) {
  if (time->month < 1 || time->month > 12) return ASN1_ERR_PARAM;
  static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 64 bits, because the sum with a large uint32_t would not fit in int32_t.
  int64_t day = int64_t{time->day} + days;
  int64_t year = time->year;
  int month = time->month;
  bool leap_year = leap(year);
  for (;;) {
    const int length = month == 2 && leap_year ? 29 : kMonthDays[month - 1];
    if (day <= length) break;
    day -= length;
    if (++month > 12) {
      month = 1;
      leap_year = leap(++year);
    }
  }
  // Checked before the first store, so a refused addition leaves the record unchanged.
  if (year > INT32_MAX) return ASN1_ERR_PARAM;
  time->year = static_cast<int32_t>(year);
  time->month = month;
  time->day = static_cast<int32_t>(day);
  return ASN1_OK;
}

}  // namespace asn1
