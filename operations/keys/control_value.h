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

}  // namespace operations
