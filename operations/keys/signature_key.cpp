/*
 * Asks for a password and tries the key file with it until the core accepts it, the tries run out
 * or the user cancels.
 */
#include "operations/keys/signature_key.h"

#include "operations/files/core_text.h"

namespace operations {

int load_key_with_password(const binding::CoreTable& core, cr_handle context, Prompter& prompter,
                           const PasswordAsk& ask, const std::string& key_path, char* id, int id_capacity,
                           cr_handle* key) {
  const std::string path = core_path(key_path);
  // Also the answer when ask.tries is 0, the same as for a cancel.
  int result = -1;
  for (int attempt = 0; attempt < ask.tries; ++attempt) {
    SecretText password;
    if (!prompter.ask_secret(ask.prompt, ask.max_length, password)) return -1;
    // Passed by pointer, so the capacity is set again for each try.
    int id_size = id_capacity;
    result = core.cr_read_skey(context, password.text().c_str(), static_cast<int>(password.text().size()), path.c_str(),
                               id, &id_size, key);
    if (result == 0) return 0;
  }
  return result;
}

}  // namespace operations
