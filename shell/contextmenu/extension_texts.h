// The context menu's own wording of the result codes, laid over the shared
// table while the extension is loaded, and the form of its log's lines.
#pragma once

#include "common/operation_log.h"

namespace contextmenu {

void install_error_texts();

// Detail lines behind one tab; no summary lines.
inline constexpr common::LogLineForm extension_log_lines{"\t", false};

}  // namespace contextmenu
