/*
 * Wipes a range of bytes through the platform's secure wipe, skipping empty ranges.
 */
#include "operations/keys/secret_text.h"

#include "platform/secure_wipe.h"

namespace operations {

void wipe_bytes(void* data, std::size_t size) {
  if (size != 0) platform::secure_wipe(data, size);
}

}  // namespace operations
