/*
 * Copies the tool's settings into the places the shared key steps expect, runs each step with a
 * terminal prompter and the console's texts, and stores what it yields in the tool. open_context
 * comes first, since the other two steps work in the context it stores. It and load_sign_key end
 * the run on failure, while init_prnd_key hands its result back to the caller.
 */
#include "tools/console/key_loading.h"

#include "core/binding/core_linked.h"
#include "operations/binding/linked_libraries.h"
#include "operations/keys/main_key.h"
#include "operations/keys/sign_key_loading.h"
#include "tools/console/exit_codes.h"
#include "tools/console/key_texts.h"
#include "tools/console/terminal_prompter.h"
#include "tools/console/tool.h"

namespace console {

int exit_code_of(const operations::KeyResult& result) {
  switch (result.end) {
    case operations::KeyEnd::done: return 0;
    case operations::KeyEnd::cancelled: return SIGN_EXIT_PARAM_ERROR;
    case operations::KeyEnd::setup: return SIGN_EXIT_SETUP_ERROR;
    case operations::KeyEnd::no_driver: return SIGN_EXIT_NO_DRIVER;
    case operations::KeyEnd::refused: return SIGN_EXIT_KEY_FAILURE;
    case operations::KeyEnd::failed: break;
  }
  // A failure that carries no code becomes 100, so that it is not taken for success.
  return result.code != 0 ? result.code : SIGN_EXIT_PARAM_ERROR;
}

int init_prnd_key(Tool& tool, bool for_main_key, int carrier, const std::string& key_path) {
  TerminalPrompter prompter(tool);
  return operations::init_prnd_key(binding::linked_core(), tool.context, prompter, generator_key_texts(), for_main_key,
                                   carrier, key_path);
}

void open_context(Tool& tool) {
  const ToolSettings& s = tool.settings;
  operations::MainKeyPlace place;
  place.carrier = s.tm_use;
  place.on_carrier = s.tm_gkuz != 0;
  place.gk_path = s.gk_db3;
  place.uz_path = s.uz_db3;
  const bool main_key = tool.line.encrypt || tool.line.decrypt || (tool.line.sign && s.use_mask != 0);
  TerminalPrompter prompter(tool);
  cr_handle context = 0;
  const operations::KeyResult opened =
      operations::open_context(binding::linked_core(), prompter, place, main_key_texts(), main_key, &context);
  // Ends the run, so the tool receives a context only from a step that succeeded.
  if (!opened.done()) tool.exit_with_code(exit_code_of(opened));
  tool.context = context;
  tool.sign_key = 0;
}

void load_sign_key(Tool& tool) {
  const ToolSettings& s = tool.settings;
  operations::SignKeyPlace place;
  place.carrier = s.tm_use;
  place.under_master_key = s.use_mask != 0;
  place.cms = s.use_sertif != 0;
  place.key_path = s.dev_sys;
  place.record_path = s.mask;
  place.user_cert_mask = s.path_user_cert;
  tool.cms_signing = place.cms;
  TerminalPrompter prompter(tool);
  operations::SignKey loaded;
  const operations::KeyResult result = operations::load_sign_key(
      binding::linked_core(), operations::linked_asn1(), tool.context, prompter, place, sign_key_texts(), loaded);
  // Moved before the result is checked, so the tool holds the certificates found even when the key
  // step failed. The key and the signer's id are separate members and are still read below.
  tool.user_certificates = std::move(loaded.certificates);
  if (!result.done()) tool.exit_with_code(exit_code_of(result));
  tool.sign_key = loaded.key;
  // Without a key the signer's id already in the tool stays as it was.
  if (loaded.key != 0) tool.signer_id = loaded.signer_id;
}

}  // namespace console
