// The 14 key-information slots (the key and certificate bases, their
// certificates and stop lists) and the slot texts "N k" that name one.
#pragma once

#include <array>
#include <string>

#include "operations/settings/settings_reader.h"

namespace operations {

inline constexpr int key_slot_count = 14;
using KeySlots = std::array<std::string, key_slot_count>;  // slots 1..14 at 0..13

// Reads sys_key ... sys_key14 in order: slots 1 to 5 are required (false
// at the first that is missing), the others empty when missing.
bool read_key_slots(SettingsReader& reader, KeySlots& slots);

bool in_slot_range(int k);

// The path of the slot a text "N k" names: slot k for k from 1 to 14
// (no number: 1), empty for any other number.
std::string slot_path(const KeySlots& slots, const std::string& text);

}  // namespace operations
