/*
 * Adds the term to the month and year first, then cuts the day to fit the resulting month.
 */
#include "base/key_end_date.h"

civil_date key_end_date(civil_date stamped) {
  civil_date end = stamped;
  end.month += 3;
  end.year += 1;
  if (end.month > 12) {
    end.month -= 12;
    end.year += 1;
  }
  // 30 November 2023 becomes month 14, then February 2025, so the day drops to 28.
  if (end.month == 2 && end.day > 28) end.day = 28;
  bool thirty_days = end.month == 4 || end.month == 6 || end.month == 9 || end.month == 11;
  if (thirty_days && end.day > 30) end.day = 30;
  return end;
}
