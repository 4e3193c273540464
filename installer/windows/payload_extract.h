// The archive appended to the installer's own executable, extracted into
// the installation folder with the entries' paths.
#pragma once

#include <string>

namespace installer {

// 0 done, 1 the archive could not be read, 2 an entry could not be written.
int extract_payload(const std::wstring& archive, const std::wstring& folder);

}  // namespace installer
