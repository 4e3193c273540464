// The /s mode: a signature block appended to each file, or added to its
// detached ".sgn" file, or a CMS signature in its ".p7s"; the detached-name
// rule and the file hash that the checking modes use as well.
#pragma once

#include <cstdint>
#include <string>

#include "core/cr_api.h"

namespace console {

class Tool;
struct ToolSettings;

// The file itself, or its detached file (".sgn"; ".p7s" with certificates)
// when the settings (for signing or for checking) ask for one. With
// `create` a detached file that does not exist is made empty, and `created`
// tells so. 0, or 12 when it cannot be made.
int make_detached_name(const ToolSettings& settings, std::string& result, const std::string& file, bool create,
                       bool for_checking, bool* created = nullptr);

// operations::hash_file_prefix over the core the console links.
int hash_file_prefix(cr_handle context, const std::string& path, std::int64_t tail, cr_handle* hash,
                     unsigned char* digest);

int sign_one_file(Tool& tool, const std::string& file, const std::string& detached);

// The mode: every file of the mask, or the end of the run at the first
// that cannot be signed.
int sign_mask(Tool& tool);

}  // namespace console
