/*
 * Loads a core library by trying file names in order, and binds a module's functions into a table.
 * bind_core fills a local table first, so the caller's stays empty unless cr_init and the required
 * rows are all found.
 */
#include "core/binding/core_binding.h"

#include <cstdint>

namespace binding {
namespace {

// Static, because the outcome keeps a pointer to it after bind_core returns.
const RequiredRow init_row = {"cr_init", "context", "The crypto core has no cr_init."};

}  // namespace

BindOutcome bind_core(platform::LibraryHandle module, const std::vector<RequiredRow>& required, CoreTable& table) {
  table = CoreTable{};
  BindOutcome outcome;
  if (module == nullptr) return outcome;
  CoreTable found;
  if (!look_up_core(module, found)) {
    outcome.kind = BindOutcome::missing_function;
    outcome.missing = &init_row;
    return outcome;
  }
  return keep_if_complete(found, core_slots(found), required, table);
}

const std::vector<std::wstring>& core_file_names() {
  static const std::vector<std::wstring> names = {
#if INTPTR_MAX > INT32_MAX
    L"zarn_usr64.dll",
    L"zarn_viz64.dll",
    L"nimb64.dll",
#else
    L"zarn_usr.dll",
    L"zarn_adm.dll",
    L"nimb.dll",
#endif
  };
  return names;
}

platform::LibraryHandle load_crypto_core(const std::wstring& folder) {
  // The first name that loads wins; later ones are not tried.
  for (const std::wstring& name : core_file_names())
    if (platform::LibraryHandle module = load_library_beside(name, folder)) return module;
  return nullptr;
}

}  // namespace binding
