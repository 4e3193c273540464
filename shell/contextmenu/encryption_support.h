// Whether the installed crypto core can encrypt: the core named by the
// settings is loaded, asked for cr_load_elgkey_mk and freed, each time the
// menu is built or an encryption entry runs.
#pragma once

#include "shell/contextmenu/commands.h"

namespace contextmenu {

// encryption_present or encryption_absent; encryption_unknown when the
// settings or the library cannot be reached.
int IsEncryptionSupported();

}  // namespace contextmenu
