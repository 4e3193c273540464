// Before the modes run: the context on the configured carrier (with the
// main key when encrypting, decrypting or signing under the master key),
// the signature key, and the random generator's key.
#pragma once

#include <string>

#include "core/cr_api.h"
#include "operations/keys/generator_key.h"

namespace console {

class Tool;

// 0 when the file opens for reading and lies on a removable drive ("X:\..."),
// else the message and 1.
int check_removable(Tool& tool, const std::string& path);

// Asks the carrier for its number until it answers; ESC ends the run with
// 100, a driver fault with its result. Returns `size`.
int wait_for_tablet(Tool& tool, unsigned char* buffer, int size, cr_handle context);

using operations::prnd_path_beside;

// Makes sure the random generator is keyed: 0, or 1 after "Ключи не
// созданы". `key_path` is empty for a tablet or token.
int init_prnd_key(Tool& tool, bool for_main_key, int carrier, const std::string& key_path);

void open_context(Tool& tool);
void load_sign_key(Tool& tool);

}  // namespace console
