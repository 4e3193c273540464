// The stored forms of network keys: the network key table and its table-key
// file, the subscriber key file, and the pair-key (package) and installed
// forms, which share one header. Integers are little-endian.
//
// Network key table: a short header (network and count below 256: two
// 16-bit numbers) or a long one ("KTableV2", two 32-bit numbers); a name
// field (a length byte L = name length + 1, at most 200, then L bytes: the
// name and its zero); count + 1 entries of a 32-byte value and the 32-bit
// sum of its eight words. Entry 0 is the network's, entry i subscriber i's.
//
// Package and installed forms: a short header (network, subscriber and
// count below 256: three 16-bit numbers) or a long one ("KLGENFV2", three
// 32-bit numbers); count + 1 entries of a 32-byte key field and its 4-byte
// check value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/cr_api.h"

namespace core::netkey {

constexpr int ENTRY_SIZE = 36;
constexpr int KEY_SIZE = 32;
constexpr int CHECK_SIZE = 4;
constexpr int COUNT_MAX = 200000;
constexpr int KEY_FILE_SIZE = 38;  // the table-key file and the subscriber key file
constexpr int NAME_FIELD_MAX = 200;
constexpr int MAGIC_SIZE = 8;
constexpr int TABLE_SHORT_HEADER = 4;
constexpr int TABLE_LONG_HEADER = 16;
constexpr int PACKAGE_SHORT_HEADER = 6;
constexpr int PACKAGE_LONG_HEADER = 20;
constexpr std::uint8_t TABLE_KEY_FILE_MARK = 1;
constexpr std::uint8_t SUBSCRIBER_KEY_FILE_MARK = 0x0E;
extern const std::uint8_t TABLE_MAGIC[MAGIC_SIZE];    // "KTableV2"
extern const std::uint8_t PACKAGE_MAGIC[MAGIC_SIZE];  // "KLGENFV2"

// The codes of this area whose names in result_codes.h tell of other uses.
constexpr cr_result SUM_WRONG = 9;          // an entry's sum, while extending
constexpr cr_result KEY_NOT_STEADY = 44;    // making a table key or package key
constexpr cr_result CIPHER_NOT_STEADY = 5;  // installing, rewrapping, pairwise keys

// No installed file that can load is longer: the long header and
// COUNT_MAX + 1 entries.
constexpr std::uint64_t INSTALLED_SIZE_MAX =
    PACKAGE_LONG_HEADER + static_cast<std::uint64_t>(COUNT_MAX + 1) * ENTRY_SIZE;

using Bytes = std::vector<std::uint8_t>;

// The 32-bit sum of the value's eight little-endian words.
std::uint32_t entry_sum(const std::uint8_t value[KEY_SIZE]);
// Whether the entry's stored sum is its value's.
bool entry_sum_right(const std::uint8_t entry[ENTRY_SIZE]);

// A table's header and name field, as read from its first bytes.
struct TableHead {
  bool numbers_read = false;  // network and count
  std::uint32_t network = 0;
  std::uint32_t count = 0;
  std::size_t size = 0;  // header and name field: where entry 0 starts
};

// Reads the header and name field: 46 for a name length byte above 200,
// 49 when the bytes end before the field does.
cr_result table_head_read(const std::uint8_t* data, std::size_t size, TableHead* head);

// The bytes of count + 1 entries (never overflowing).
std::uint64_t entries_size(std::uint64_t count);

// Appends a table's header (the short form when both fit) and its name
// field, the name being at most 199 characters.
void table_head_write(std::uint32_t network, std::uint32_t count, const char* name, Bytes* out);

// A package's or installed file's header.
struct PackageHead {
  std::uint32_t network = 0;
  std::uint32_t subscriber = 0;
  std::uint32_t count = 0;
  std::size_t size = 0;  // 6 or 20
};

// Reads the header: the long form when the first 8 bytes are "KLGENFV2".
// False when the bytes are too few for the form.
bool package_head_read(const std::uint8_t* data, std::size_t size, PackageHead* head);

// Appends the header (the short form when all three numbers fit).
void package_head_write(std::uint32_t network, std::uint32_t subscriber, std::uint32_t count, Bytes* out);

}  // namespace core::netkey
