// Hooks for the network key tests: they fix what is otherwise drawn.
// Nothing in the library calls them.
#pragma once

#include <cstdint>

namespace netkey_testing {

// Every UKM drawn from now on is these 32 bytes (null: drawn again).
void set_fixed_ukm(const std::uint8_t* ukm);

}  // namespace netkey_testing
