/*
 * Fills the slot array from the settings in a fixed order and finds a slot's path by its number,
 * with in_slot_range guarding the shift from numbers counted from 1 to indexes counted from 0.
 */
#include "operations/settings/key_slots.h"

#include "operations/files/path_parts.h"

namespace operations {

bool read_key_slots(SettingsReader& reader, KeySlots& slots) {
  static const char* const names[key_slot_count] = {"sys_key",   "sys_key2",  "sys_key3",  "sys_key4",  "sys_key5",
                                                    "sys_key6",  "sys_key7",  "sys_key8",  "sys_key9",  "sys_key10",
                                                    "sys_key11", "sys_key12", "sys_key13", "sys_key14"};
  // A failure returns at once, so the later slots keep what they held.
  for (int i = 0; i < key_slot_count; ++i)
    if (!reader.text(names[i], slots[static_cast<std::size_t>(i)], i < 5)) return false;
  return true;
}

bool in_slot_range(int k) { return k >= 1 && k <= key_slot_count; }

std::string slot_path(const KeySlots& slots, const std::string& text) {
  const int k = slot_number(text);
  // k = 14 reads index 13; 0 or 15 would fall outside the array and gives an empty path instead.
  return in_slot_range(k) ? slots[static_cast<std::size_t>(k - 1)] : std::string();
}

}  // namespace operations
