/*
 * Refuses bad arguments and an existing target, then hands the bytes to file_write_beside and
 * turns its outcome into a result code.
 */
#include "core/signkey/key_file_install.h"

#include "core/files/file_helpers.h"
#include "core/result_codes.h"
#include "platform/file_system.h"

namespace core {

cr_result key_file_install(const std::wstring& path, const std::uint8_t* data, int size) {
  if (path.empty() || data == nullptr || size <= 0) return CR_ERR_PARAM;
  // Gives an early answer; only_new still covers a target that appears after this test.
  if (platform::path_exists(path)) return CR_ERR_OPEN_FILE;
  switch (file_write_beside(path, data, static_cast<std::size_t>(size), platform::Placing::only_new, {10, 100})) {
    case BesideWrite::ok:
      return CR_OK;
    case BesideWrite::not_written:
      return CR_ERR_WRITE_FILE;
    default:
      return CR_ERR_OPEN_FILE;
  }
}

}  // namespace core
