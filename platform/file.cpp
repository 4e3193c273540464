#include "platform/file.h"

#include "platform/codepage.h"

namespace platform {

std::FILE* open_file(const std::wstring& path, const char* mode) {
  if (path.empty() || mode == nullptr) return nullptr;
#ifdef _WIN32
  std::wstring wide_mode;
  if (!ansi_to_wide(mode, wide_mode, 8)) return nullptr;
  return _wfopen(path.c_str(), wide_mode.c_str());
#else
  std::string native = from_wide(path, CodePage::utf8);
  for (char& c : native)
    if (c == '\\') c = '/';
  return std::fopen(native.c_str(), mode);
#endif
}

}  // namespace platform
