// The main dialog's tabs in order: general, signing, checking, key
// information, encryption (only when the core may encrypt: any result of
// IsEncryptionSupported but 0, kept program-wide), key generation.
#pragma once

#include <vector>

#include "apps/settings/tollend_state.h"

namespace settings {

std::vector<int> tollend_tabs(TollendState& state);

}  // namespace settings
