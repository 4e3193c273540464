// Zeroes memory in a way the optimiser cannot drop.
#pragma once

#include <cstddef>

namespace platform {

void secure_wipe(void* data, std::size_t length);

template <typename T>
void secure_wipe_object(T& object) {
  secure_wipe(&object, sizeof object);
}

}  // namespace platform
