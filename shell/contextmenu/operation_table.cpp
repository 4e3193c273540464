#include "shell/contextmenu/operation_table.h"

#include "shell/contextmenu/library_binders.h"

namespace contextmenu {

OperationTable setup_table() {
  OperationTable table;
  table[0].setup = InitSignSession;
  table[1].setup = InitEncryptSession;
  table[2].setup = InitDecryptSession;
  table[3].setup = InitExtractSession;
  return table;
}

void release_after_run(CommandState& state) {
  state.free_certificate_chains();
  state.release_handles();
  FreeCore(state);
  if (state.asn1_module != nullptr) platform::free_library(state.asn1_module);
  state.asn1_module = nullptr;
  state.asn1 = operations::Asn1Table{};
}

}  // namespace contextmenu
