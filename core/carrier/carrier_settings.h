// What the carrier operations need of a library context: its touch-memory
// reader kind and its token flag (the library context keeps both).
#pragma once

namespace core {

struct CarrierSettings {
  int reader_kind = 0;  // 0 none; 1 \\.\TMDEV0, 2 \\.\VHOLLETD, 3 \\.\touchm0
  bool token = false;   // the USB token is the carrier
};

// Families whose tablets hold signature keys in every slot, the main key at
// base page 128, the generator state and the control value; 0x08 and every
// other family are refused where a family check applies.
inline bool family_holds_all_slots(unsigned char family) {
  return family == 0x04 || family == 0x06 || family == 0x0A || family == 0x0C || family == 0x8C;
}

}  // namespace core
