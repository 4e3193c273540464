// Seconds since 1970-01-01 00:00:00 UTC as calendar fields, the same on
// every platform (no C library conversion, whose range differs).
#pragma once

#include <cstdint>

#include "asn1/time/library_time.h"

namespace asn1 {

// False outside 1970-01-01 00:00:00 .. 9999-12-31 23:59:59.
bool library_time_from_unix(int64_t seconds, LibraryTime* time);

}  // namespace asn1
