// Whether the installed crypto core can encrypt: the core beside the stored
// dll_path is loaded, asked for cr_load_elgkey_mk (and, on request, its
// version text) and freed again, on every call.
#pragma once

#include <string>

namespace operations {

enum EncryptionSupport : int { encryption_absent = 0, encryption_present = 1, encryption_unknown = 2 };

// encryption_present when the core exports cr_load_elgkey_mk,
// encryption_absent when it loads without it, encryption_unknown when
// dll_path cannot be read or nothing loads. With `version`, also the
// core's version text (empty when the core gives none).
int IsEncryptionSupported(std::string* version = nullptr);

}  // namespace operations
