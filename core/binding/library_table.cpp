/*
 * Does the untyped part of binding: symbols are written into a table's members and tested there as
 * raw pointer bytes, so one loop serves function pointers of every type.
 */
#include "core/binding/library_table.h"

#include <cstring>

namespace binding {

static_assert(sizeof(void*) == sizeof(void (*)()), "function pointers are stored as data pointers");

// memcpy avoids writing to the member through a pointer of the wrong type.
void store_function(void* slot, void* symbol) { std::memcpy(slot, &symbol, sizeof symbol); }

bool slot_bound(const Slot& slot) {
  void* value = nullptr;
  std::memcpy(&value, slot.address, sizeof value);
  return value != nullptr;
}

void look_up_slots(platform::LibraryHandle module, const SlotList& slots) {
  for (const Slot& slot : slots) store_function(slot.address, platform::library_symbol(module, slot.name));
}

// A name may stand in several slots, and one bound slot is enough. The result points into `rows`,
// which must outlive it.
const RequiredRow* first_missing(const SlotList& slots, const std::vector<RequiredRow>& rows) {
  for (const RequiredRow& row : rows) {
    bool found = false;
    for (const Slot& slot : slots)
      if (std::strcmp(slot.name, row.name) == 0 && slot_bound(slot)) found = true;
    if (!found) return &row;
  }
  return nullptr;
}

platform::LibraryHandle load_library_beside(const std::wstring& name, const std::wstring& folder) {
  std::wstring path = folder.empty() ? platform::program_directory() : folder;
  // Adds a separator only when the folder does not already end in one.
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  // Never freed: the functions bound from it stay callable until the
  // process ends.
  return platform::load_library(path + name);
}

}  // namespace binding
