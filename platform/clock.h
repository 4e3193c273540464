// The local calendar date.
#pragma once

namespace platform {

struct LocalDate {
  int day;    // 1..31
  int month;  // 1..12
  int year;   // e.g. 2026
};

LocalDate local_date_today();

}  // namespace platform
