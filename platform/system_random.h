// Bytes from the operating system's generator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// getrandom on Linux, BCryptGenRandom (the system's preferred generator)
// on Windows; false when the system gives nothing.
bool system_random(std::uint8_t* out, std::size_t count);

}  // namespace platform
