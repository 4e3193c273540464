/*
 * Adapts the shared file routines to the extension by passing them the settings, handles and core
 * table from the command state. Failures come back as codes or an empty string; only a file that
 * ended early while being hashed also shows a box.
 */
#include "shell/contextmenu/file_helpers.h"

#include <vector>

#include "operations/files/core_text.h"
#include "operations/files/detached_name.h"
#include "platform/message_box.h"
#include "shell/contextmenu/formatted.h"

namespace contextmenu {

int MakeSignOutputName(CommandState& state, std::string& out, const std::string& path, bool create) {
  operations::DetachedForm form;
  form.detached = state.sign.extsgn != 0;
  form.certificates = state.sign.use_sertif != 0;
  return operations::make_detached_name(form, out, path, create, &state.created_output);
}

void ShowShortfall(const operations::PrefixShortfall& shortfall) {
  platform::message_box({nullptr,
                         formatted("j=%u total_len=%u total_done=%u", static_cast<unsigned>(shortfall.last_read),
                                   static_cast<unsigned>(shortfall.expected), static_cast<unsigned>(shortfall.done)),
                         "Err!!!!!!!!!!!!!", platform::MessageIcon::none, platform::MessageButtons::ok});
}

int HashFilePrefix(const binding::CoreTable& core, cr_handle context, const std::string& path, std::int64_t cut,
                   unsigned char* digest) {
  cr_handle hash = 0;
  operations::PrefixShortfall shortfall;
  const int result = operations::hash_file_prefix(core, context, path, cut, &hash, digest, &shortfall);
  // The hash handle is closed whatever the result, since hashing can fail after it was opened, and
  // before the box, which waits for the user.
  if (hash != 0) core.cr_hash_close(hash);
  if (shortfall.happened) ShowShortfall(shortfall);
  return result;
}

std::string SignerIdentifier(const CommandState& state, int size) {
  // One zero byte beyond the size told to the core keeps the identifier terminated even when all
  // of that size is filled.
  std::vector<char> id(static_cast<std::size_t>(size) + 1, '\0');
  int length = size;
  if (state.core.cr_elgkey_getid == nullptr ||
      state.core.cr_elgkey_getid(state.context, state.private_key, id.data(), &length) != 0)
    return std::string();
  return operations::id_from_core(id.data());
}

}  // namespace contextmenu
