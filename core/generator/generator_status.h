// Whether the process's random generator has been seeded. The generator
// sets it; the call frame reads it into each context it locks.
#pragma once

#include <atomic>

namespace core {

std::atomic<bool>& generator_seeded();

}  // namespace core
