// Puts a new key file in place: written to a new file beside the target
// (created exclusively, owner-only, no link followed) and moved to the
// target's name only when every byte is written, and never over an existing
// file. A failed write leaves no partial key file and no file is replaced.
#pragma once

#include <cstdint>
#include <string>

#include "core/cr_api.h"

namespace core {

// 12 when the target exists or the new file cannot be created (tried 10
// times 100 ms apart), 47 when it cannot be written in full. Runs under the
// file lock.
cr_result key_file_install(const std::wstring& path, const std::uint8_t* data, int size);

}  // namespace core
