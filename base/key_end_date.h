#pragma once

// A day of the calendar, as the key records write it.
struct civil_date {
  int day;    // 1..31
  int month;  // 1..12
  int year;
};

// The end date of a key made or stamped on `stamped`: one year and three
// months later, the day cut to the month's length as February (28) and the
// 30-day months require. Public key records and the certificate records of
// the key generation program both count it this way.
civil_date key_end_date(civil_date stamped);
