// Before the modes run: the context on the configured carrier (with the
// main key when encrypting, decrypting or signing under the master key),
// the signature key, and the random generator's key, through the shared
// key steps with the console's texts; a step that fails ends the run with
// the console's exit code.
#pragma once

#include <string>

#include "operations/keys/generator_key.h"
#include "operations/keys/key_result.h"

namespace console {

class Tool;

using operations::prnd_path_beside;

// The exit code of a key step that did not end with done.
int exit_code_of(const operations::KeyResult& result);

// Makes sure the random generator is keyed: 0, or 1 after "Ключи не
// созданы". `key_path` is empty for a tablet or token.
int init_prnd_key(Tool& tool, bool for_main_key, int carrier, const std::string& key_path);

void open_context(Tool& tool);
void load_sign_key(Tool& tool);

}  // namespace console
