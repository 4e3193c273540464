// LibraryTime, the record every date crosses the interface in, and its
// conversions to and from the ASN.1 Time CHOICE { UTCTime, GeneralizedTime }.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

struct LibraryTime {
  int32_t year;
  int32_t month;
  int32_t day;
  int32_t hour;
  int32_t minute;
  int32_t second;
};

namespace asn1 {

// Time ::= CHOICE { UTCTime, GeneralizedTime }
extern const Asn1TypeDescriptor kTimeDescriptor;
constexpr uint32_t kTimeUtc = 0;
constexpr uint32_t kTimeGeneralized = 1;

// A new Time value: UTCTime for the years 1950 to 2049 (RFC 5280), else
// GeneralizedTime with four digits. 32 for a field wider than its digits or
// negative.
int time_to_value(const LibraryTime& time, Asn1ChoiceValue** value);

// The time a UTCTime or GeneralizedTime value holds (digits taken without a
// check; what follows the seconds is ignored): 307 when too short or of
// another kind, 302 without bytes.
int time_from_scalar(const Asn1ScalarValue* value, LibraryTime* time);
int time_from_value(const Asn1ChoiceValue* value, LibraryTime* time);

// -1, 0 or 1 by year, month, day, hour, minute, second.
int compare_times(const LibraryTime& a, const LibraryTime& b);

// Adds days month by month with the Gregorian leap years; 32 for a month
// outside 1 to 12.
int add_days(LibraryTime* time, uint32_t days);

}  // namespace asn1
