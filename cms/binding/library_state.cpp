/*
 * Finds the folder this library was loaded from, then loads and binds the ASN.1 library, first
 * from that folder and then by its bare name. library_startup fills the folder array before it
 * loads anything and sets the started flag last, so a failed start leaves the flag false, which is
 * what the export guard tests.
 */
#include "cms/binding/library_state.h"

#include "cms/binding/asn1_binding.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "platform/message_box.h"

namespace cms {
namespace {

bool started = false;

constexpr std::size_t kMaxOwnPath = 260;

// A plain array: the folder outlives nothing it would have to free when
// the library is unloaded.
wchar_t folder[kMaxOwnPath + 1] = {};

std::wstring folder_of_this_library() {
  std::wstring path = platform::module_path(reinterpret_cast<const void*>(&library_startup));
  if (path.size() > kMaxOwnPath) return L"";
  std::size_t cut = path.find_last_of(L'\\');
#ifndef _WIN32
  // Linux paths separate folders with '/'; the library names them both ways.
  std::size_t slash = path.find_last_of(L'/');
  if (slash != std::wstring::npos && (cut == std::wstring::npos || slash > cut)) cut = slash;
#endif
  // The separator is kept so that a file name can be appended directly: in C:\a\b.dll the last
  // backslash is at index 4, and the first 5 characters are returned.
  return cut == std::wstring::npos ? L"" : path.substr(0, cut + 1);
}

}  // namespace

const wchar_t* asn1_library_name() { return sizeof(void*) == 8 ? L"Derkel64.dll" : L"Derkel.dll"; }

bool library_started() { return started; }

std::wstring own_folder() { return folder; }

bool library_startup() {
  if (started) return true;
  const std::wstring found = folder_of_this_library();
  // copy writes no terminator, so the next line adds it; the length limit in
  // folder_of_this_library keeps that index inside the array.
  found.copy(folder, kMaxOwnPath);
  folder[found.size()] = L'\0';
  const std::wstring full_path = found + asn1_library_name();
  platform::LibraryHandle module = platform::load_library(full_path);
  if (module == nullptr) module = platform::load_library_no_current_folder(asn1_library_name());
  Asn1BindResult bound = bind_asn1(module);
  if (bound != Asn1BindResult::bound) {
    platform::MessageBoxCall box;
    box.text = "Can not load: " + platform::from_wide(full_path, platform::CodePage::utf8);
    box.caption = bound == Asn1BindResult::no_module ? "Sigmora: Error load dll" : "Sigmora: Error load functions";
    platform::message_box(box);
    return false;
  }
  started = true;
  return true;
}

}  // namespace cms
