// Whether the installed crypto core can encrypt, asked each time the menu
// is built or an encryption entry runs: the shared test of the core.
#pragma once

#include "operations/binding/encryption_support.h"

namespace contextmenu {

using operations::IsEncryptionSupported;

}  // namespace contextmenu
