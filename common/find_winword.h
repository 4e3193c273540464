// Where Word is installed, from the Office keys of the registry.
#pragma once

#include <string>

namespace common {

// The path of WinWord.exe: the Office 97 key "SOFTWARE\Microsoft\Office\8.0"
// (value "BinDirPath"), then for versions 8 to 29
// "SOFTWARE\Microsoft\Office\<n>.0\Word\InstallRoot" (value "Path"); each
// key under HKEY_LOCAL_MACHINE, else HKEY_CURRENT_USER, each in the 64-bit
// registry view and then the 32-bit one (a 32-bit program finds a 64-bit
// Office, and the other way round). The first string value
// of at most 530 bytes wins. Empty when none is found.
std::wstring FindWinWord();

}  // namespace common
