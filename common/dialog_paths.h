// Path helpers the dialogs and their hosts share: a file of the user's
// private temporary folder (the certificate shown, an Office copy), the main key's two files in a folder, libraries beside the
// configured one.
#pragma once

#include <string>

#include "platform/library.h"

namespace common {

// Longest paths the helpers make, in characters (with room for the end).
inline constexpr std::size_t temp_path_limit = 520;
inline constexpr std::size_t key_path_limit = 532;

// Appends "\" to a non-empty path that does not end in one.
void AppendBackslash(std::wstring& path);

// The temporary folder (TMP, else TEMP, taken as they are, else none), in it
// this user's private folder "zarn-<user>" (made when missing), in that
// `name`. False, and `out` untouched, when the private folder cannot be
// made or the path would reach temp_path_limit.
bool MakePrivateTempPath(std::wstring& out, const std::wstring& name);

struct GkUzPaths {
  std::wstring gk;
  std::wstring uz;
};

// The folder followed by "gk.db3" and by "uz.db3", a backslash between only
// when the folder lacks one. False when a path would reach key_path_limit.
bool MakeGkUzPaths(const std::wstring& folder, GkUzPaths& out);

// The library `base` in the folder of `path` (the part up to its last
// separator; the bare name when it has none), with ".dll" in 32-bit builds
// and `suffix64` in 64-bit builds.
std::wstring LibraryBesidePath(const std::wstring& path, const std::wstring& base, const std::wstring& suffix64);
platform::LibraryHandle LoadLibraryBeside(const std::wstring& path, const std::wstring& base,
                                          const std::wstring& suffix64);

// The crypto core beside `path`: zarn_adm.dll in 32-bit builds,
// zarn_viz64.dll in 64-bit builds.
std::wstring CryptoCorePath(const std::wstring& path);
platform::LibraryHandle LoadCryptoCore(const std::wstring& path);

}  // namespace common
