// Hooks for the generator's tests: they reach the live state and replace
// the sources the tests cannot control. Nothing in the library calls them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/generator/generator.h"

namespace generator_testing {

// Forgets the seed: the state becomes zero and the generator unseeded.
void forget_seed();

// Undoes generator_init (the context wiped, not initialised).
void uninitialise();

// Records generator_init keys the context with instead of the built-in ones
// (null: the built-in ones again).
void set_init_records(const std::uint8_t* key_record, std::size_t key_size, const std::uint8_t* sbox_record,
                      std::size_t sbox_size);

// The live state, and setting it (with the seeded flag).
void get_state(std::uint8_t out[GENERATOR_STATE_SIZE]);
void set_state(const std::uint8_t in[GENERATOR_STATE_SIZE], bool seeded);

// What generator_get32 adds to the counter in place of the time-stamp counter
// (null: the time-stamp counter again).
void set_time_stamp_source(std::uint32_t (*source)());

// The random-number library's file name (null: the build's own name).
void set_random_library(const wchar_t* name);

// Whether the operating system's generator is mixed in (on by default).
void set_system_entropy(bool enabled);

}  // namespace generator_testing
