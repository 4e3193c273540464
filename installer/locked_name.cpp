#include "installer/locked_name.h"

#include "platform/system_random.h"

namespace installer {

std::wstring locked_file_temp_name(const std::wstring& path, const std::uint8_t (&bytes)[8]) {
  static const wchar_t digits[] = L"0123456789abcdef";
  const std::size_t slash = path.rfind(L'\\');
  std::wstring name = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
  for (std::uint8_t b : bytes) {
    name += digits[b >> 4];
    name += digits[b & 15];
  }
  return name + L".tmp.$$$";
}

std::optional<std::wstring> locked_file_temp_name(const std::wstring& path) {
  std::uint8_t bytes[8];
  if (!platform::system_random(bytes, sizeof bytes)) return std::nullopt;
  return locked_file_temp_name(path, bytes);
}

}  // namespace installer
