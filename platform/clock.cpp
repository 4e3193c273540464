#include "platform/clock.h"

#include <ctime>

namespace platform {

LocalDate local_date_today() { return local_time_now().date; }

LocalTime local_time_now() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
#ifdef _WIN32
  localtime_s(&parts, &now);
#else
  localtime_r(&now, &parts);
#endif
  return {{parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900}, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

UtcTime utc_now() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
#ifdef _WIN32
  gmtime_s(&parts, &now);
#else
  gmtime_r(&now, &parts);
#endif
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

}  // namespace platform
