// A registry hive in the registry-export text format, the form in which the
// Linux stand-in keeps the registry and in which the installer's templates
// are written. It reads what regedit writes ("Windows Registry Editor
// Version 5.00" in UTF-16LE with a byte-order mark, or in UTF-8; "REGEDIT4"
// in the ANSI code page, 1251) and writes the first form, as regedit does.
//
// Sections "[HKEY_...\\key]" ("[-...]" deletes a key and its subkeys),
// values "name"="text", @=... for the default value, dword:, hex:,
// hex(<type>): with '\\' continuing a line, "name"=- deleting a value, and
// comment lines starting with ';'. Any other line makes the whole text
// malformed: the hive is then neither read nor rewritten, so that nothing a
// person wrote into it is silently dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform {

// Limits for hostile input.
constexpr std::size_t registry_hive_max_bytes = 64u * 1024 * 1024;
constexpr std::size_t registry_max_key_chars = 32767;   // whole path
constexpr std::size_t registry_max_value_name_chars = 16383;

// Simple case folding of one character (Latin, Greek and Cyrillic).
wchar_t registry_fold_char(wchar_t c);
// The name folded character by character, for comparisons.
std::wstring registry_fold(const std::wstring& name);

// Windows' string forms: UTF-16LE with a terminating zero.
std::vector<std::uint8_t> registry_utf16_bytes(const std::wstring& text);
// Up to the first zero character (or the end); unpaired surrogates become U+FFFD.
std::wstring registry_utf16_text(const std::uint8_t* data, std::size_t size);

class RegistryHive {
 public:
  struct Value {
    std::wstring name;  // as first written; empty: the key's default value (@)
    RegistryValue value;
    std::uint64_t order = 0;
  };
  struct Key {
    std::wstring path;  // "HKEY_CURRENT_USER\\Software\\..." as first written
    std::map<std::wstring, Value> values;  // by folded name
    std::uint64_t order = 0;

    std::vector<const Value*> ordered_values() const;  // in the order first written
    void put(const std::wstring& name, const RegistryValue& value, std::uint64_t& order);
  };

  // Replaces the contents with the parsed text; on failure the hive is left
  // empty, false is returned and `error` tells the line and the fault.
  bool parse(const std::uint8_t* data, std::size_t size, std::string* error = nullptr);

  // "Windows Registry Editor Version 5.00", UTF-16LE with BOM, CRLF lines.
  std::vector<std::uint8_t> serialize() const;

  // `key` is a full path with its root ("HKEY_LOCAL_MACHINE\\SOFTWARE\\...";
  // the abbreviations HKCU and HKLM are accepted). Null when absent.
  const RegistryValue* find(const std::wstring& key, const std::wstring& name) const;
  bool has_key(const std::wstring& key) const;
  // Creates the key and its missing parents; false for an invalid path.
  bool create_key(const std::wstring& key);
  // Creates the key and its missing parents; false for an invalid path or name.
  bool set(const std::wstring& key, const std::wstring& name, const RegistryValue& value);

  // The keys in the order first written.
  std::vector<const Key*> ordered_keys() const;

  // The canonical form of a key path (full root name, no trailing
  // separator); empty when the path is not valid (unknown root, an empty
  // component, a component over 255 characters, over 512 levels).
  static std::wstring normalize_path(const std::wstring& path);

 private:
  Key& make_key(const std::wstring& normalized, bool with_parents);
  void delete_key(const std::wstring& normalized);

  std::map<std::wstring, Key> keys_;  // by folded path
  std::uint64_t next_order_ = 1;
};

}  // namespace platform
