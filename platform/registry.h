// The registry: the real one on Windows; on Linux two hives kept as text
// files in the registry-export format (REGEDIT4 / "Windows Registry Editor
// Version 5.00"): the user's in $ZARN_REGISTRY_USER (default
// $XDG_CONFIG_HOME/zarn/user.reg, else ~/.config/zarn/user.reg) and the
// machine's in $ZARN_REGISTRY_MACHINE (default /etc/zarn/machine.reg).
// Key and value names compare case-insensitively. A hive file that cannot
// be parsed is neither read from nor replaced; writes write a new file
// beside it and rename it over the old one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class RegistryRoot { current_user, local_machine };

enum RegistryType : std::uint32_t {
  registry_sz = 1,         // REG_SZ
  registry_expand_sz = 2,  // REG_EXPAND_SZ
  registry_binary = 3,     // REG_BINARY
  registry_dword = 4,      // REG_DWORD
  registry_multi_sz = 7,   // REG_MULTI_SZ
};

// Which view a program reads on Windows: its own, the 32-bit one (the
// suite's settings live there) or the 64-bit one (a 32-bit program looking
// for what 64-bit programs registered); ignored elsewhere.
enum class RegistryView { native, registry32, registry64 };

struct RegistryValue {
  std::uint32_t type = 0;
  // The value's bytes as Windows stores them: strings as UTF-16LE with their
  // terminating zero(s), a DWORD as 4 bytes little-endian.
  std::vector<std::uint8_t> data;
};

// False when the key or the value is missing (or the hive unreadable).
bool registry_read(RegistryRoot root, const std::wstring& key, const std::wstring& name, RegistryValue& value,
                   RegistryView view = RegistryView::native);

// Creates the key when needed; false when it cannot be written.
bool registry_write(RegistryRoot root, const std::wstring& key, const std::wstring& name,
                    const RegistryValue& value, RegistryView view = RegistryView::native);

// A key held open, for callers that read or write several of its values.
class RegistryKey {
 public:
  // Null when the key is missing or cannot be opened for reading.
  static std::unique_ptr<RegistryKey> open(RegistryRoot root, const std::wstring& path,
                                           RegistryView view = RegistryView::native);
  // Opens the key for reading and writing, creating it (with its parents)
  // when missing; null, with the system's error number in *error, when it
  // cannot.
  static std::unique_ptr<RegistryKey> create(RegistryRoot root, const std::wstring& path, RegistryView view,
                                             std::uint32_t* error);
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // False when the value is missing.
  bool read(const std::wstring& name, RegistryValue& value) const;
  // 0, or the system's error number.
  std::uint32_t write(const std::wstring& name, const RegistryValue& value);

 private:
  RegistryKey(RegistryRoot root, const std::wstring& path, RegistryView view, void* handle)
      : root_(root), path_(path), view_(view), handle_(handle) {}
  RegistryRoot root_;
  std::wstring path_;
  RegistryView view_;
  void* handle_;  // the HKEY on Windows; unused elsewhere
};

// Conveniences over the two calls above.
bool registry_read_string(RegistryRoot root, const std::wstring& key, const std::wstring& name, std::wstring& text,
                          RegistryView view = RegistryView::native);
bool registry_read_dword(RegistryRoot root, const std::wstring& key, const std::wstring& name, std::uint32_t& number,
                         RegistryView view = RegistryView::native);

}  // namespace platform
