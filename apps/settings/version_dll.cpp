/*
 * Reports the versions of the crypto core and its two companion libraries and shows them in a
 * dialog. ShowLibraryVersions first stores the paths for the chosen folder in the shared state;
 * the dialog then builds its text from that state, one block per library, loading each library
 * just long enough to ask it.
 */
#include "apps/settings/version_dll.h"

#include <cstdint>

#include "common/dialog_paths.h"
#include "platform/codepage.h"
#include "platform/library.h"

namespace settings {
namespace {

constexpr int version_size = 100;

std::wstring from_utf8(const std::string& text) { return platform::to_wide(text, platform::CodePage::utf8); }

// The version function's answer: true with the text, false when it failed.
template <typename Length>
bool ask_version(void* symbol, std::wstring& version) {
  using Function = int (*)(char*, Length*);
  if (symbol == nullptr) return false;
  // One zeroed byte beyond the length given to the library, so a text that fills all 100 still
  // ends in a zero.
  char text[version_size + 1] = {};
  Length length = version_size;
  if (reinterpret_cast<Function>(symbol)(text, &length) != 0) return false;
  return platform::ansi_to_wide(text, version, version_size);
}

// `Length` has to match the library's own signature: the core takes an int, the other two a 32-bit
// unsigned. The version is copied out before the module is freed.
template <typename Length>
std::wstring version_block(const std::wstring& path, const char* function) {
  const platform::LibraryHandle module = platform::load_library(path);
  if (module == nullptr) return L"Библиотека " + path + L" не найдена\r\n\r\n";
  std::wstring version;
  const bool known = ask_version<Length>(platform::library_symbol(module, function), version);
  platform::free_library(module);
  if (!known) return L"Библиотека: " + path + L"\r\nВерсию определить не удалось\r\n\r\n";
  return L"Библиотека: " + path + L"\r\nВерсия: " + version + L"\r\n\r\n";
}

}  // namespace

std::wstring LibraryVersionsReport(const TollendState& state) {
  return version_block<int>(common::CryptoCorePath(from_utf8(state.dll_path)), "cr_get_version_info") +
         version_block<std::uint32_t>(from_utf8(state.sigmora_path), "GetVersionInfo") +
         version_block<std::uint32_t>(from_utf8(state.derkel_path), "GetVersionInfo");
}

void CVersionDll::on_init(common::DialogView& view) { view.set_text(VERSIONS_TEXT, LibraryVersionsReport(state_)); }

void ShowLibraryVersions(TollendState& state, const std::string& folder) {
  std::string beside = folder;
  // "C:\Quillmark" gains a backslash, while a folder ending in either kind of slash is kept as it
  // is.
  if (beside.empty() || (beside.back() != '\\' && beside.back() != '/')) beside += '\\';
  // Must come before the dialog, which reads these paths when it opens; they stay in the state
  // after it closes.
  keep_library_paths(state, beside + "zarn_adm.dll");
  CVersionDll dialog(state);
  state.run_dialog(TOLLEND_VERSIONS, dialog);
}

}  // namespace settings
