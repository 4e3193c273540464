/*
 * Converts a narrow path to a wide one under the platform's length limit, answering CR_ERR_PARAM
 * when that fails.
 */
#include "core/api/wide_path.h"

#include "core/result_codes.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace core {

cr_result wide_path_from_ansi(const char* path, std::wstring& wide) {
  if (path == nullptr) return CR_ERR_PARAM;
  return platform::ansi_to_wide(path, wide, platform::max_path_chars) ? CR_OK : CR_ERR_PARAM;
}

}  // namespace core
