/*
 * Splits a count of seconds into whole days and a remainder, then derives the date from the days
 * and the time of day from the remainder, in integer arithmetic alone. A count out of range is
 * refused before any field is written.
 */
#include "asn1/time/unix_time.h"

namespace asn1 {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kLastSecond = 253402300799;  // 9999-12-31 23:59:59

}  // namespace

bool library_time_from_unix(int64_t seconds, LibraryTime* time) {
  // With negative counts gone, the divisions and remainders below need no rounding correction.
  if (seconds < 0 || seconds > kLastSecond) return false;
  const int64_t days = seconds / kSecondsPerDay;
  const int64_t rest = seconds % kSecondsPerDay;
  // Days to the civil date in the proleptic Gregorian calendar, counted in
  // 400-year eras from 0000-03-01 (H. Hinnant's civil_from_days).
  const int64_t z = days + 719468;
  const int64_t era = z / 146097;
  const int64_t day_of_era = z - era * 146097;
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months count from March, so the leap day ends the year. For second 0, day_of_year is 306,
  // shifted_month 10 and day 1.
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const int64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  // January and February belong to the year that began the March before: second 0 gives 369 + 1600
  // + 1 = 1970.
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  time->year = static_cast<int32_t>(year);
  time->month = static_cast<int32_t>(month);
  time->day = static_cast<int32_t>(day);
  time->hour = static_cast<int32_t>(rest / 3600);
  time->minute = static_cast<int32_t>(rest / 60 % 60);
  time->second = static_cast<int32_t>(rest % 60);
  return true;
}

}  // namespace asn1
