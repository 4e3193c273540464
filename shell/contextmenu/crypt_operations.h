// Encrypting one selected file for the chosen subscriber and decrypting
// one (as the network's centre, with the recipient's entry, when the file
// is someone else's); counted, logged, and a failure told in a box owned by
// the progress dialog.
#pragma once

#include <string>

#include "platform/message_box.h"
#include "shell/contextmenu/command_state.h"

namespace contextmenu {

// The centre's one-entry key for the file's recipient from the installed
// key table: 12 when the table does not open; 0 with no key off the centre
// or for a short file or table; else cr_netbuf_load's result.
int LoadCompositeKey(const CommandState& state, const std::string& key_table, const std::string& encrypted, int flag,
                     cr_handle* net_key);

// The output names the naming settings give.
std::string EncryptedOutput(const CryptSettings& settings, const std::string& path);
std::string DecryptedOutput(const CryptSettings& settings, const std::string& path);

void EncryptOneFile(platform::WindowHandle progress, CommandState& state, const std::string& path);
void DecryptOneFile(platform::WindowHandle progress, CommandState& state, const std::string& path);

}  // namespace contextmenu
