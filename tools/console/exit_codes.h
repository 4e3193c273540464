// The console tool's exit codes. A run ends with one of these or with a
// result code of the crypto core that a mode returned.
#pragma once

namespace console {

enum SignToolExitCode : int {
  SIGN_EXIT_OK = 0,
  SIGN_EXIT_SIGNATURE_FALSE = 1,
  SIGN_EXIT_KEY_NOT_REGISTERED = 2,
  SIGN_EXIT_NO_SIGNATURE = 3,
  SIGN_EXIT_HELP = 11,
  SIGN_EXIT_NO_FILES = 12,
  SIGN_EXIT_KEY_FAILURE = 24,
  SIGN_EXIT_NO_DRIVER = 29,
  SIGN_EXIT_NOT_ENCRYPTED = 43,
  SIGN_EXIT_PARAM_ERROR = 100,
  SIGN_EXIT_BASE_CHECK_FAILED = 120,
  SIGN_EXIT_BASE_UNAVAILABLE = 121,
  SIGN_EXIT_CONTROL_VALUE_UNREADABLE = 122,
  SIGN_EXIT_SETUP_ERROR = 1111,
};

// The status the process ends with. Windows keeps the whole code. A Linux
// status has 8 bits, so that 1111 would read as 87: 0..199 stay, 300..338
// become 200..238, 1111 becomes 250, 11110..11112 become 251..253, and
// every other code 255.
int process_exit_status(int code);

}  // namespace console
