// A carrier's key slots from any bytes: byte 0 chooses the slot and the
// protection, then the ROM identifier (8 bytes) and the pages from address
// 0 on. Loading every form (the older slot-0 layout included), writing a
// new key and activating the reserve key (onto the same bytes) must
// neither crash nor read outside them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/generator/generator.h"
#include "core/signkey/key_slots.h"
#include "fuzz/bytes_carrier.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = generator_init() == 0;
  if (!ready || size < 1 || size > 8 + 768) return 0;
  BytesCarrier carrier(data + 1, size - 1);
  int slot = data[0] % KEY_SLOT_COUNT;
  std::uint8_t master[64];
  for (int i = 0; i < 64; ++i) master[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const std::uint8_t* guard = (data[0] & 0x80) ? master : nullptr;
  CarrierKey key;
  std::uint8_t rom[8];
  core::key_slot_load(carrier, slot, guard, &key, rom);
  if (data[0] & 0x40) {
    std::uint8_t stored[64];
    std::memset(stored, 0x5A, sizeof stored);
    if (core::key_slot_rom_id(carrier, slot, rom) == 0) core::key_slot_write(carrier, slot, stored, 1, 'B');
    core::key_slot_activate_reserve(carrier, rom);
    core::key_slot_load(carrier, 0, guard, &key, rom);
  }
  return 0;
}
