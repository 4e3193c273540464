// The context menu's own wording of the result codes, laid over the shared
// table while the extension is loaded.
#pragma once

namespace contextmenu {

void install_error_texts();

}  // namespace contextmenu
