// The /p mode: once per run the control value of the administrators' base,
// for every file the administrator signature of the selected base, then
// the file's signature blocks from the newest, each against that base.
#pragma once

#include <cstdint>
#include <string>

#include "operations/keys/control_value.h"

namespace console {

class Tool;

using operations::crc16_control;

// 0, or the file's result (1, 2, 3, 120, 121, 122, 1111 or a code of the
// core).
int verify_one_file(Tool& tool, const std::string& file);

// The mode: the last non-zero result of the files, or 0; the walk stops
// at a result of 120 or more.
int verify_mask(Tool& tool);

}  // namespace console
