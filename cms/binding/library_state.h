// The CMS library's start-up: its own folder, and the ASN.1 library loaded
// and bound. On Windows a failed start-up refuses the library's load; on
// Linux, where a constructor cannot refuse, the same message is shown and
// every export then answers 318.
#pragma once

#include <string>

namespace cms {

// Runs once per process: false after the message box of a failed start-up.
bool library_startup();

bool library_started();

// The folder of the library's own file, with its closing backslash (empty
// when the path holds none).
std::wstring own_folder();

// The ASN.1 library's file name in this build ("Derkel64.dll", "Derkel.dll").
const wchar_t* asn1_library_name();

}  // namespace cms
