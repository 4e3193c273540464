// Checking a signature block of a file against the signers in a base: the
// work of cr_check_file once its outer checks have passed.
#pragma once

#include <string>

#include "core/cr_api.h"
#include "core/pkbase/pkbase_object.h"
#include "core/signature/block_check.h"

namespace core {

// check_file_block with the signers looked up in `base`.
cr_result pkbase_check_file(cr_pkbase& base, const std::wstring& path, const BlockCheck& check,
                            const Progress& progress);

}  // namespace core
