// The process's random generator: a 72-byte state stirred by GOST 28147-89
// in cipher-feedback mode, seeded from the random-number library (the
// user's clicks and keys), from the state file "prnd.db3" or from pages of
// a carrier, and checked by a statistical test before it counts as seeded.
// After every seeding from a file or a carrier the next state is written
// back at once, so that one stored state is never used twice.
//
// Every seeding also mixes in bytes of the operating system's generator,
// and so does every export after it: a stored state is one public,
// invertible step away from the live state, so without them the state file
// alone would tell the generator's whole future output.
//
// The seeded flag is core::generator_seeded(), which the call frame reads.
// All functions are safe to call from several threads: the state and the
// generator's cipher context are guarded by the generator lock, writing the
// state file by the core's file lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/carrier/carrier_pages.h"
#include "core/cr_api.h"

constexpr std::size_t GENERATOR_STATE_SIZE = 72;
constexpr std::size_t GENERATOR_STEP_OUTPUT = 32;
constexpr std::size_t GENERATOR_FILE_SIZE = 80;            // "prnd", state, check value
constexpr std::size_t GENERATOR_TEST_BYTES = 102400;       // drawn for each statistical test
constexpr std::size_t GENERATOR_STATE_PATH_MAX = 1023;     // characters; the path buffer holds 1024 with its end
constexpr int GENERATOR_STATE_PAGE_SHARED = 128;           // carrier byte addresses
constexpr int GENERATOR_STATE_PAGE_MIDDLE = 448;
constexpr int GENERATOR_STATE_PAGE_LAST = 480;

// The build's fixed values (generator_constants.cpp, written by
// scripts/gen_generator_constants.py): the key of record_check_value and the byte
// every state byte is masked with before an export.
extern const std::uint8_t generator_check_key[32];
extern const std::uint8_t generator_export_mask;

// Once per process, at library load: creates the generator lock and keys the
// generator's cipher context with the built-in records. 0, or 20 + the key
// loading's code (21, 22, 23, 24). Later calls return 0 and do nothing.
cr_result generator_init();

// 0 when seeded, else 25.
cr_result generator_ready();

// Seeds with 72 bytes (any other length: 32): XORs them into the state (or,
// when not seeded, sets the state to them), mixes in the operating system's
// generator, the registry and the touch-memory reader, then draws and tests
// output up to five times. 0 seeded; 25 all five tests failed; 39 no output
// (not initialised, or the system generator failed). A failure leaves the
// generator unseeded.
cr_result generator_seed(const std::uint8_t* data, int length);

// Seeds with 72 bytes from the random-number library's GetRandomNumbers,
// called with `owner` as its owner window. 27 library or export missing,
// 28 the call returned nothing (the user broke off), else generator_seed's code.
cr_result generator_seed_external(void* owner);

// `count` bytes of generator output, 32 per step (the last step copied in
// part). 25 when not initialised, 32 for a missing buffer or a negative
// count. Does not need the seeded flag.
cr_result generator_output(std::uint8_t* buffer, int count);

// 32 bytes: seeds externally first when not seeded (its code on failure),
// adds the low 32 bits of the time-stamp counter to the state's counter and
// makes one step of output.
cr_result generator_get32(std::uint8_t out[32]);

// Any number of bytes by repeated generator_get32.
cr_result generator_fill(std::uint8_t* buffer, int count);

// The 72 bytes to store and their check value: one step of the masked live
// state. The live state moves on by one step and takes in fresh bytes of the
// system's generator. 25 when not seeded (or when the system generator
// fails, which also clears the seeded flag), 32 when `out` is missing.
cr_result generator_state_export(std::uint8_t out[GENERATOR_STATE_SIZE], std::uint32_t* check);

// Reads "prnd.db3" and seeds with it: 46 not exactly 80 bytes, 12 not
// readable, 25 another magic than "prnd", 26 a wrong check value, 32 a
// path over 1023 characters, else generator_seed's code.
cr_result generator_state_read_file(const std::wstring& path);

// Writes a new export to "prnd.db3": a new file beside it (exclusive,
// owner-only, no link followed) renamed over the old one, so that a failed
// write leaves the old file as it was. 47 not written, 25 not seeded,
// 32 a path over 1023 characters. With no path (null) the state goes to
// `carrier` (32 when it is null too).
cr_result generator_state_save(const wchar_t* path, CarrierPages* carrier = nullptr);

// The state on a carrier (pages 128, 448 and 480). Reading returns the
// carrier's ROM identifier in `id` and seeds: 8 family not accepted, 31 page
// or identifier unreadable, 26 wrong CRC or check value. Writing, when
// `expected_id` is given, first makes sure the same carrier is attached:
// 30 identifier unreadable, 8 family, 35 another carrier or a page not
// written and read back.
cr_result generator_state_read_carrier(CarrierPages& carrier, std::uint8_t id[8]);
cr_result generator_state_write_carrier(CarrierPages& carrier, const std::uint8_t* expected_id);

// Seeds from stored state and writes the next state back; nothing to do
// (0) when seeded. `path` null: the carrier; empty: "prnd.db3" in APPDATA,
// else TMP, else TEMP; otherwise the file named. When the read fails and
// `allow_external` is set, seeds through the random-number library and
// stores the state. A failed write-back after a read leaves the generator
// unseeded; after external seeding it stays seeded. The write's code, or
// the read's or seeding's code.
cr_result generator_init_from_state(const wchar_t* path, bool allow_external, CarrierPages* carrier = nullptr);

// The 32-bit integrity value of public-key records, private key files and
// the state file: the imitation value of the data under the check key and
// the built-in S-box. 0 for no data or before generator_init.
std::uint32_t record_check_value(const void* data, std::size_t length);

// The statistical test on 102400 bytes (819200 bits, each byte from its
// most significant bit down).
struct generator_bit_statistics {
  std::uint32_t ones;             // one bits
  std::uint32_t changes;          // bits that differ from the next one (819199 pairs)
  std::uint32_t changes_by_byte;  // bits that differ from the bit eight places later (819192 pairs)
  std::uint32_t longest_ones;     // longest run of ones, the final run included
  std::uint32_t longest_zeros;    // longest run of zeros
};
constexpr std::uint32_t GENERATOR_COUNT_MIN = 408435;
constexpr std::uint32_t GENERATOR_COUNT_MAX = 410764;
constexpr std::uint32_t GENERATOR_RUN_MIN = 15;
constexpr std::uint32_t GENERATOR_RUN_MAX = 28;

generator_bit_statistics generator_measure(const std::uint8_t* bytes, std::size_t length);
bool generator_statistics_pass(const generator_bit_statistics& statistics);
// False for any length but 102400.
bool generator_statistical_test(const std::uint8_t* bytes, std::size_t length);

// Entropy sources, each mixed into the state by seeding.
//
// The registry's 80 bytes: the machine's RNG "Seed" when it is binary and
// at most 80 bytes, else the decimal digits of the Perflib "Counter" text
// (its first 250000 bytes) added in turn to the 80 bytes, wrapping. False,
// and nothing to mix, when neither value is given.
struct generator_registry_value {
  bool present = false;
  std::uint32_t type = 0;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};
bool generator_registry_entropy_from(const generator_registry_value& seed, const generator_registry_value& counter,
                                std::uint8_t out[80]);
bool generator_registry_entropy(std::uint8_t out[80]);

// Nine 8-byte answers of the first touch-memory reader driver that opens;
// false (nothing to mix) without one.
bool generator_reader_entropy(std::uint8_t out[GENERATOR_STATE_SIZE]);

// `count` bytes of the operating system's generator; false when it fails.
bool generator_system_entropy(std::uint8_t* out, std::size_t count);
