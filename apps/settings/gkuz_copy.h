// The copy of the main key and its S-box from their files to a
// touch-memory tablet or the token, from the general page.
#pragma once

#include <string>

#include "apps/settings/tollend_state.h"
#include "common/dialog_view.h"

namespace settings {

enum class Carrier { tablet = 1, token = 2 };

// The main key's image (the first 262 bytes of "gk.db3") handed to the
// core's copy, over a context keyed with the files themselves; a main key
// under a password asks for it. Reports in boxes.
void CopyGkUzToDevice(common::DialogView& view, TollendState& state, Carrier carrier, const std::string& folder);

}  // namespace settings
