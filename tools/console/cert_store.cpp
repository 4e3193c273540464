/*
 * Reads the user's certificates from the path in the settings into the tool's own list, with
 * questions put through the terminal; a read that is not done ends the run.
 */
#include "tools/console/cert_store.h"

#include "operations/binding/linked_libraries.h"
#include "tools/console/key_loading.h"
#include "tools/console/key_texts.h"
#include "tools/console/terminal_prompter.h"
#include "tools/console/tool.h"

namespace console {

void load_cert_store(Tool& tool) {
  TerminalPrompter prompter(tool);
  const operations::KeyResult read = operations::load_user_certs(
      operations::linked_asn1(), prompter, user_cert_texts(), tool.settings.path_user_cert, tool.user_certificates);
  if (!read.done()) tool.exit_with_code(exit_code_of(read));
}

}  // namespace console
