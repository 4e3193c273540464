/*
 * Builds the table through which a run reaches each command's set-up, per-file work and summary,
 * and releases what a run held. The index is the command's number, in the same order as the menu
 * offsets: sign, encrypt, decrypt, extract. extension_table starts from setup_table and adds the
 * rest through fill, which wraps plain functions taking UTF-8 paths into the wide-path form the
 * run calls.
 */
#include "shell/contextmenu/operation_table.h"

#include "platform/codepage.h"
#include "shell/contextmenu/crypt_operations.h"
#include "shell/contextmenu/extract_operation.h"
#include "shell/contextmenu/library_binders.h"
#include "shell/contextmenu/sign_operation.h"
#include "shell/contextmenu/summaries.h"

namespace contextmenu {

OperationTable setup_table() {
  OperationTable table;
  table[0].setup = InitSignSession;
  table[1].setup = InitEncryptSession;
  table[2].setup = InitDecryptSession;
  table[3].setup = InitExtractSession;
  return table;
}

namespace {

using PerFile = void (*)(platform::WindowHandle, CommandState&, const std::string&);
using Summary = void (*)(platform::WindowHandle, CommandState&, int, const std::string&);

std::string utf8(const std::wstring& path) { return platform::from_wide(path, platform::CodePage::utf8); }

void fill(CommandOperation& operation, PerFile one_file, Summary summary) {
  operation.one_file = [one_file](platform::WindowHandle progress, CommandState& state, const std::wstring& path) {
    one_file(progress, state, utf8(path));
  };
  // Leaves the std::function empty, so a caller can test for it; wrapping the null pointer would
  // look callable and crash when called.
  if (summary == nullptr) return;
  operation.summary = [summary](platform::WindowHandle progress, CommandState& state, int count,
                                const std::wstring& last_path) { summary(progress, state, count, utf8(last_path)); };
}

}  // namespace

OperationTable extension_table() {
  OperationTable table = setup_table();
  fill(table[0], SignOneFile, ShowSignSummary);
  fill(table[1], EncryptOneFile, ShowEncryptSummary);
  fill(table[2], DecryptOneFile, ShowDecryptSummary);
  fill(table[3], ExtractP7sData, nullptr);
  return table;
}

// The order matters: chains and handles are released while the libraries are still loaded, and
// only then are the modules freed. Clearing the pointers and the table lets the next run load them
// again.
void release_after_run(CommandState& state) {
  state.free_certificate_chains();
  state.release_handles();
  FreeCore(state);
  if (state.asn1_module != nullptr) platform::free_library(state.asn1_module);
  state.asn1_module = nullptr;
  state.asn1 = operations::Asn1Table{};
}

}  // namespace contextmenu
