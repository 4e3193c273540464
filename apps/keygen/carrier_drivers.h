// Which carrier drivers answer: a context opened for the tablet and one for
// the token, each looked at through its flags byte.
#pragma once

#include "core/binding/core_table.h"

namespace keygen {

inline constexpr int flag_main_key = 0x01;
inline constexpr int flag_touch_memory = 0x04;  // also set when the token stands in for the reader
inline constexpr int flag_token = 0x10;

// 1 the touch-memory driver only, 2 the token only, 0 both, -1 neither. A
// mode-1 context counts as the reader's only with bit 2 set and bit 4
// clear (bit 2 is set as well when the token stands in).
int DetectCarrierDrivers(const binding::CoreTable& core);

// Whether the flags byte of a context for `mode` shows its carrier's
// driver (bit 2 for the tablet, bit 4 for the token).
bool driver_present(int mode, int flags);

}  // namespace keygen
