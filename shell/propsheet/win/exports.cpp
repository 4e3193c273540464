// The extension's exports: the COM server's four and the rundll32 entries,
// which take the rest of their command line whole.
#include <windows.h>
#include <olectl.h>

#include <string>

#include "common/operation_log.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "shell/com/class_factory.h"
#include "shell/com/registration.h"
#include "shell/propsheet/command_line.h"
#include "shell/propsheet/page_start.h"
#include "shell/propsheet/win/properties.h"
#include "shell/propsheet/win/signature_page.h"
#include "winui/module.h"
#include "winui/property_sheet.h"

namespace {

using propsheet::CheckSettings;

const wchar_t prog_id[] = L"CASKEL.PROPERTIES";
const wchar_t handler_name[] = L"Caskel.Properties";

std::wstring class_key() { return L"CLSID\\" + shellcom::clsid_text(propsheet::properties_clsid); }
// The * key stands for files of every type, so the handler is not tied to one extension.
std::wstring handler_key() { return std::wstring(L"*\\shellex\\PropertySheetHandlers\\") + handler_name; }

// The module's path in its short (8.3) form, as the registration names it.
std::wstring short_module_path() {
  const std::wstring path = shellcom::this_module_path();
  std::wstring shorter(32768, L'\0');
  const DWORD length = GetShortPathNameW(path.c_str(), &shorter[0], static_cast<DWORD>(shorter.size()));
  // Zero means failure, and a length not below the buffer's size means the buffer was too small.
  // Either way the long path is used, so the registration still names the module.
  if (length == 0 || length >= shorter.size()) return path;
  shorter.resize(length);
  return shorter;
}

// Turns the ANSI command line from rundll32 into UTF-8, the form the path functions and messages
// here work with. A null line counts as empty.
std::string line_text(const char* line) {
  std::wstring wide;
  platform::ansi_to_wide(line != nullptr ? line : "", wide, 32767);
  return platform::from_wide(wide, platform::CodePage::utf8);
}

void not_signed_box(HWND window, const std::string& path) {
  platform::message_box({window, "Файл " + path + " не подписан ЭП", "Ошибка проверки ЭП",
                         platform::MessageIcon::error, platform::MessageButtons::ok});
}

// The page must be made with new and not touched after this call, since it deletes itself when the
// sheet releases it.
void run_page_sheet(HWND window, const char* caption, propsheet::SignaturePage* page, bool off_screen) {
  winui::SheetOptions options;
  options.caption = winui::wide(caption);
  options.help = false;
  options.off_screen = off_screen;
  winui::run_sheet(window, {page}, options);
}

// Shared by both Office entries. The settings are prepared first because FileSigned needs them;
// then the line is parsed, the file checked for signatures, and the page run in a sheet nobody
// sees.
int open_in_office(HWND window, const char* line, bool two_paths) {
  CheckSettings settings;
  if (!propsheet::PreparePage(window, settings)) return E_FAIL;
  std::string document = propsheet::normalize_path(line_text(line));
  std::string result_path;
  if (two_paths) {
    // Here document is overwritten: normalize_path would take everything between the first and
    // last quote as one path. A line such as "C:\my docs\a.doc" C:\b.doc splits into C:\my
    // docs\a.doc and C:\b.doc.
    const int format = propsheet::split_two_paths(line_text(line), document, result_path);
    if (format != 0) {
      common::log_message("Неправильный формат (%d) командной строки", format);
      return E_FAIL;
    }
  }
  if (!propsheet::FileSigned(settings, document)) {
    // The two-path entry reports to the log and through its return code, without a box; the
    // one-path entry tells the user and returns 0.
    if (two_paths) {
      common::log_message("Файл %s не найден или не подписан ЭП", document.c_str());
      return E_FAIL;
    }
    not_signed_box(window, document);
    return 0;
  }
  // The sheet stays off screen and needs no user to close it: in office mode SignaturePage posts
  // Cancel to it once initialized. An empty result_path keeps the page in one-path mode.
  run_page_sheet(window, "Открыть в MS Office", new propsheet::SignaturePage(document, true, result_path), true);
  return 0;
}

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
  return shellcom::get_class_object<propsheet::Properties>(propsheet::properties_clsid, clsid, riid, out);
}

// Properties objects and ShellPage pages count themselves while they live, so the module stays
// loaded as long as Explorer holds either.
STDAPI DllCanUnloadNow() { return shellcom::can_unload_now(); }

// A key that cannot be made fails the registration (SELFREG_E_CLASS), so
// that an installer trusting regsvr32's exit code sees it.
STDAPI DllRegisterServer() {
  const std::wstring clsid = shellcom::clsid_text(propsheet::properties_clsid);
  const std::vector<shellcom::RegistryEntry> entries = {
      {HKEY_CLASSES_ROOT, class_key(), L"", prog_id},
      {HKEY_CLASSES_ROOT, class_key() + L"\\ProgID", L"", prog_id},
      {HKEY_CLASSES_ROOT, class_key() + L"\\InProcServer32", L"", short_module_path()},
      {HKEY_CLASSES_ROOT, class_key() + L"\\InProcServer32", L"ThreadingModel", L"Apartment"},
      {HKEY_CLASSES_ROOT, prog_id, L"", prog_id},
      {HKEY_CLASSES_ROOT, std::wstring(prog_id) + L"\\CLSID", L"", clsid},
      {HKEY_CLASSES_ROOT, handler_key(), L"", clsid},
  };
  return shellcom::register_entries(entries);
}

// The handler key goes first, so it never names a class whose key is already gone. The results of
// the deletions do not change the S_OK answer.
STDAPI DllUnregisterServer() {
  shellcom::delete_key_tree(HKEY_CLASSES_ROOT, handler_key());
  shellcom::delete_key_tree(HKEY_CLASSES_ROOT, class_key());
  // This is the key registered under prog_id: the two names differ only in letter case, which the
  // registry ignores.
  shellcom::delete_key_tree(HKEY_CLASSES_ROOT, handler_name);
  return S_OK;
}

// Shows the signatures page of one file in a visible sheet. An unsigned file gets a box and still
// returns 0; E_FAIL means only that the page could not be prepared.
extern "C" int CALLBACK CheckSignFile(HWND window, HINSTANCE, LPSTR line, int) {
  CheckSettings settings;
  if (!propsheet::PreparePage(window, settings)) return E_FAIL;
  const std::string path = propsheet::normalize_path(line_text(line));
  if (!propsheet::FileSigned(settings, path)) {
    not_signed_box(window, path);
    return 0;
  }
  run_page_sheet(window, "Проверка ЭП", new propsheet::SignaturePage(path, false), false);
  return 0;
}

// Takes the whole line as one path, so a path with blanks works with or without quotes.
extern "C" int CALLBACK OpenInOffice(HWND window, HINSTANCE, LPSTR line, int) {
  return open_in_office(window, line, false);
}

// Expects the document and then the path for the stamped copy; a path with blanks needs quotes.
extern "C" int CALLBACK OpenInOffice2(HWND window, HINSTANCE, LPSTR line, int) {
  return open_in_office(window, line, true);
}
