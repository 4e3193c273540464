#include "platform/system_random.h"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>

#include <cerrno>
#endif

namespace platform {

bool system_random(std::uint8_t* out, std::size_t count) {
#ifdef _WIN32
  while (count > 0) {
    ULONG piece = count > 0x10000 ? 0x10000 : static_cast<ULONG>(count);
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
    out += piece;
    count -= piece;
  }
  return true;
#else
  while (count > 0) {
    ssize_t got = getrandom(out, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
#endif
}

}  // namespace platform
