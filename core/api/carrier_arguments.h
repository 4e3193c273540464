// What the carrier exports share: the carrier of a library context, and the
// caller's optional ROM-identifier buffer with its length.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/api/context.h"
#include "core/carrier/context_carrier.h"
#include "core/cr_api.h"
#include "core/result_codes.h"

namespace core {

inline CarrierSettings carrier_settings_of(const cr_context& context) {
  CarrierSettings settings;
  settings.reader_kind = context.reader_kind;
  settings.token = context.token != 0;
  return settings;
}

inline ContextCarrier carrier_of(const cr_context& context) { return ContextCarrier(carrier_settings_of(context)); }

// The caller's ROM-identifier buffer: optional, but when given it needs
// its length, and room for 8 bytes (CR_ERR_BUFFER with 8).
inline cr_result check_rom_buffer(const void* rom_id, int* length) {
  if (rom_id == nullptr) return CR_OK;
  if (length == nullptr) return CR_ERR_PARAM;
  if (*length < 8) {
    *length = 8;
    return CR_ERR_BUFFER;
  }
  return CR_OK;
}

inline void give_rom_id(const std::uint8_t id[8], void* rom_id, int* length) {
  if (rom_id == nullptr) return;
  std::memcpy(rom_id, id, 8);
  *length = 8;
}

}  // namespace core
