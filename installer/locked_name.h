// The name a file in use is moved to before its replacement is written:
// the same folder, 16 lower-case hexadecimal digits and ".tmp.$$$".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace installer {

// The name from eight given bytes: the part after the last backslash (the
// whole path when there is none) replaced.
std::wstring locked_file_temp_name(const std::wstring& path, const std::uint8_t (&bytes)[8]);

// The name from eight bytes of the system's generator; nothing when it
// gives none.
std::optional<std::wstring> locked_file_temp_name(const std::wstring& path);

}  // namespace installer
