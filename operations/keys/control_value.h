// The control value of the administrators' public-key base: the 32 bytes
// of its GOST R 34.11-94 digest, the last two replaced by the CRC-16 of the
// first 30, compared with the copy kept on the administrator's carrier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/binding/core_table.h"

namespace operations {

constexpr int control_value_size = 32;

// CRC-16 of the control value's first 30 bytes.
std::uint16_t crc16_control(const unsigned char* data, std::size_t length);

// The control value of the file at `path`: 0 with the value, or 12 when
// the file does not open, 46 when a read fails (a failure is never taken
// for the end of the file), or the code of the hash call that failed; on
// any failure `value` is left as it was.
int computed_control_value(const binding::CoreTable& core, const std::string& path,
                           unsigned char value[control_value_size]);

// Both values a core can give from one reading of the file: `first`
// through cr_hash_calc and, when the core has cr_hash_calc_v4, `second`
// through it (`has_second` tells). Results as computed_control_value.
struct ControlValues {
  unsigned char first[control_value_size] = {};
  unsigned char second[control_value_size] = {};
  bool has_second = false;

  // Whether `stored` equals a value that was computed.
  bool matches(const unsigned char stored[control_value_size]) const;
};
int computed_control_values(const binding::CoreTable& core, const std::string& path, ControlValues& values);

}  // namespace operations
