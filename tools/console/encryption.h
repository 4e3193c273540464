// The /c and /d modes: every file of the mask encrypted for one subscriber
// of the user's network, or decrypted, with the network key file of the
// settings loaded once into the tool's context.
#pragma once

#include <string>

namespace console {

class Tool;
struct ToolSettings;

// The network key (with the random generator keyed first); a failure ends
// the run with its code.
void load_crypt_key(Tool& tool);

// Output names by cry_ext, decry_ext, cry_use_dir, decry_use_dir and their
// folders, by the shared operations' rules.
std::string encrypted_name(const ToolSettings& settings, const std::string& input);
std::string decrypted_name(const ToolSettings& settings, const std::string& input);

// The modes: 0, or (decryption) 43 when some files were not encrypted;
// any other failure ends the run.
int encrypt_mask(Tool& tool);
int decrypt_mask(Tool& tool);

}  // namespace console
