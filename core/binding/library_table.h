// What every table of a library's functions shares: its slots by name, the
// rows a program requires (a missing one names its group and the message
// the program gives), and the libraries loaded for binding, kept loaded
// for the life of the process.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/library.h"

namespace binding {

// One function-pointer member of a table and the name it is bound by.
struct Slot {
  const char* name;
  void* address;  // of the member
};
using SlotList = std::vector<Slot>;

// Writes `symbol` into the member at `slot` (function pointers are the
// size of data pointers on every target of the suite).
void store_function(void* slot, void* symbol);
bool slot_bound(const Slot& slot);

// Looks every slot up in `module` by its name: unbound when missing.
void look_up_slots(platform::LibraryHandle module, const SlotList& slots);

// A function a program cannot work without: its name, the group of
// features it serves and what the program tells the user when the loaded
// build lacks it.
struct RequiredRow {
  const char* name;
  const char* group;
  const char* message;
};

// The first row whose name has no bound slot in `slots` (a name no slot
// carries counts as missing), or null.
const RequiredRow* first_missing(const SlotList& slots, const std::vector<RequiredRow>& rows);

// The outcome of a binding: bound, or the module missing, or the first
// required row the module lacks (then the table is left empty).
struct BindOutcome {
  enum Kind { bound, no_module, missing_function } kind = no_module;
  const RequiredRow* missing = nullptr;
  bool ok() const { return kind == bound; }
};

// The end of every binding: `found` goes into `table` when its slots hold
// every required row; otherwise the table stays as it is and the outcome
// names the first row missing.
template <typename Table>
BindOutcome keep_if_complete(const Table& found, const SlotList& found_slots, const std::vector<RequiredRow>& required,
                             Table& table) {
  BindOutcome outcome;
  outcome.missing = first_missing(found_slots, required);
  outcome.kind = outcome.missing != nullptr ? BindOutcome::missing_function : BindOutcome::bound;
  if (outcome.missing == nullptr) table = found;
  return outcome;
}

// Binds `module` into `table` through `slots_of`: every slot looked up by
// name, then the required rows checked. Lacking one, nothing is bound (the
// table is left empty) and the outcome names the row.
template <typename Table>
BindOutcome bind_table(platform::LibraryHandle module, const std::vector<RequiredRow>& required, Table& table,
                       SlotList (*slots_of)(Table&)) {
  table = Table{};
  if (module == nullptr) return BindOutcome{};
  Table found;
  const SlotList slots = slots_of(found);
  look_up_slots(module, slots);
  return keep_if_complete(found, slots, required, table);
}

// Loads `name` from `folder` (the running program's folder when empty) and
// keeps it loaded for the life of the process; null when it does not load.
platform::LibraryHandle load_library_beside(const std::wstring& name, const std::wstring& folder = std::wstring());

}  // namespace binding
