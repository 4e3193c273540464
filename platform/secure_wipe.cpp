#include "platform/secure_wipe.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <string.h>
#endif

namespace platform {

void secure_wipe(void* data, std::size_t length) {
  if (data == nullptr || length == 0) return;
#ifdef _WIN32
  SecureZeroMemory(data, length);
#else
  explicit_bzero(data, length);
#endif
}

}  // namespace platform
