// A signature key loaded from its file with the password the user types.
#pragma once

#include <string>

#include "core/binding/core_table.h"
#include "operations/keys/prompter.h"

namespace operations {

struct PasswordAsk {
  std::string prompt;  // shown before each try
  int max_length = 0;  // of the password typed
  int tries = 0;
};

// Asks for the password and loads the key of `key_path` (UTF-8) until it
// loads or the tries are spent: 0 with the key, -1 when the user cancels,
// or the core's last answer. The password is wiped after each try.
int load_key_with_password(const binding::CoreTable& core, cr_handle context, Prompter& prompter,
                           const PasswordAsk& ask, const std::string& key_path, char* id, int id_capacity,
                           cr_handle* key);

}  // namespace operations
