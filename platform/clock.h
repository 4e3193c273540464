// The local calendar date and time, and the current UTC time.
#pragma once

namespace platform {

struct LocalDate {
  int day;    // 1..31
  int month;  // 1..12
  int year;   // e.g. 2026
};

LocalDate local_date_today();

struct LocalTime {
  LocalDate date;
  int hour;    // 0..23
  int minute;  // 0..59
  int second;  // 0..59 (60 on a leap second)
};

LocalTime local_time_now();

struct UtcTime {
  int year;    // e.g. 2026
  int month;   // 1..12
  int day;     // 1..31
  int hour;    // 0..23
  int minute;  // 0..59
  int second;  // 0..59 (60 on a leap second)
};

UtcTime utc_now();

}  // namespace platform
