// Which file holds a file's signatures, and whether it holds any.
#pragma once

#include <string>

#include "shell/propsheet/check_settings.h"
#include "shell/propsheet/crypto_libraries.h"

namespace propsheet {

constexpr int version_text_size = 150;

// The file's own path, or with ".p7s" (CMS mode) or ".sgn" (extsgn_check)
// appended. With `create` set that file is created empty, an existing one
// emptied: 0, or 12 when it cannot be.
int SignatureFileName(const CheckSettings& settings, const std::string& file, bool create, std::string& result);

// 1 when the signature file carries a signature: in CMS mode when it opens
// for reading, otherwise when the core reads its newest block. The core's
// version text is fetched into `libraries.version` first.
int IsFileSigned(Libraries& libraries, const CheckSettings& settings, const std::string& signature_file);

}  // namespace propsheet
