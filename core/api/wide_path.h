// The narrow ("ANSI") form of an export with a file path converts the path
// to a wide string and runs the same worker as the W form.
#pragma once

#include <string>

#include "core/cr_api.h"

namespace core {

// CR_ERR_PARAM for a missing path or one longer than 2048 characters: a path is
// refused, never cut.
cr_result wide_path_from_ansi(const char* path, std::wstring& wide);

}  // namespace core
