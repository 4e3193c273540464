// Binding the crypto core for a program: from a build loaded by name (the
// programs that find the libraries through a setting) with the rows the
// program requires, or from the linked library (core_linked.h).
#pragma once

#include <string>
#include <vector>

#include "core/binding/core_table.h"

namespace binding {

// Binds `module` into `table`. Without cr_init, or lacking a required row,
// nothing is bound (the table is left empty) and the outcome names what
// was missing: cr_init counts as required whether or not a row names it.
BindOutcome bind_core(platform::LibraryHandle module, const std::vector<RequiredRow>& required, CoreTable& table);

// The builds of the core a program looks for, in order: the user's, the
// administrator's, the older one.
const std::vector<std::wstring>& core_file_names();

// The first of core_file_names() that loads from `folder` (the program's
// folder when empty), kept loaded; null when none does.
platform::LibraryHandle load_crypto_core(const std::wstring& folder = std::wstring());

}  // namespace binding
