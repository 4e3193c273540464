/*
 * Linux codes are tested range by range: 312 leaves as 212, 11111 as 252, and negative codes as
 * 255.
 */
#include "tools/console/exit_codes.h"

namespace console {

int process_exit_status(int code) {
#ifdef _WIN32
  return code;
#else
  if (code >= 0 && code <= 199) return code;
  if (code >= 300 && code <= 338) return code - 100;
  if (code == SIGN_EXIT_SETUP_ERROR) return 250;
  if (code >= 11110 && code <= 11112) return code - 11110 + 251;
  return 255;
#endif
}

}  // namespace console
