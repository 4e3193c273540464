// Opening a certificate, a CRL or a signature file for the user: the
// system's certificate viewer through rundll32 for the first two, the
// shell's "open" in the file's folder for a signature file or bundle.
#pragma once

#include <string>

#include "common/dialog_view.h"

namespace common {

// A final ".p7s" or ".p7b" in any case ("x.p7s.exe" is not one).
bool is_signature_file(const std::wstring& path);

// The shell's "open" on the file with its folder as working directory;
// false, and nothing opened, when the path names no folder.
bool open_signature_file(DialogView& view, const std::wstring& path);

// The system's viewer started with the path as one argument.
void open_certificate_file(DialogView& view, const std::wstring& path);
void open_crl_file(DialogView& view, const std::wstring& path);

}  // namespace common
