/*
 * Builds the launch commands for the dialogs, which decide by file extension between the shell and
 * the certificate viewer.
 */
#include "common/certificate_open.h"

#include "platform/launcher.h"

namespace common {
namespace {

void open_in_viewer(DialogView& view, const wchar_t* entry, const std::wstring& path) {
  view.start_program(platform::system_program(L"rundll32.exe"), {entry, path});
}

}  // namespace

bool is_signature_file(const std::wstring& path) {
  if (path.size() < 4) return false;
  std::wstring tail = path.substr(path.size() - 4);
  // Folds only A to Z, so the result doesn't depend on the locale: "a.P7S" gives ".p7s" and
  // matches.
  for (wchar_t& c : tail) c = c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c;
  return tail == L".p7s" || tail == L".p7b";
}

bool open_signature_file(DialogView& view, const std::wstring& path) {
  // "C:\in\a.p7s" splits into the folder "C:\in" and the file "a.p7s".
  const std::size_t cut = path.find_last_of(L'\\');
  if (cut == std::wstring::npos) return false;
  view.shell_open(path.substr(0, cut), path.substr(cut + 1));
  return true;
}

void open_certificate_file(DialogView& view, const std::wstring& path) {
  open_in_viewer(view, L"CRYPTEXT.dll,CryptExtOpenCER", path);
}

void open_crl_file(DialogView& view, const std::wstring& path) {
  open_in_viewer(view, L"CRYPTEXT.dll,CryptExtOpenCRL", path);
}

}  // namespace common
