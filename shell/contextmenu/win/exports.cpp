// The extension's exports: the COM server's four and the rundll32 entries,
// which take the whole command line as one path.
#include <windows.h>
#include <olectl.h>

#include "platform/codepage.h"
#include "platform/message_box.h"
#include "shell/com/class_factory.h"
#include "shell/com/registration.h"
#include "shell/contextmenu/encryption_support.h"
#include "shell/contextmenu/win/module_state.h"
#include "shell/contextmenu/win/shell_ext.h"

// The system's names of the same spelling are macros for its own file
// encryption; these are the extension's entries.
#undef EncryptFile
#undef DecryptFile

namespace {

using contextmenu::Command;

// Written as the class's description and as the data of its approved entry. handler_key spells the
// same text again, so a new name has to go into both, and DllUnregisterServer removes just the
// handler key of the current spelling.
const wchar_t product[] = L"Quillmark 5.7.5";
const wchar_t handler_key[] = L"*\\shellex\\ContextMenuHandlers\\Quillmark 5.7.5";
const wchar_t approved_key[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

std::wstring class_key() { return L"CLSID\\" + shellcom::clsid_text(contextmenu::extension_clsid); }

// The line arrives in the ANSI code page while the commands work on wide paths, so it is converted
// first. The outcome of the run is dropped: the entry returns 0 even when the run was refused.
int run_entry(Command command, HWND window, const char* line) {
  std::wstring path;
  platform::ansi_to_wide(line != nullptr ? line : "", path, 32767);
  const std::vector<std::wstring> paths = {path};
  contextmenu::run_extension_command(command, paths, window);
  return 0;
}

int run_crypt_entry(Command command, HWND window, const char* line) {
  contextmenu::ModuleState& module = contextmenu::module_state();
  // Stored before run_entry because run_extension_command copies the value from the module state
  // into its request. A fresh process would otherwise still hold the initial encryption_absent.
  module.encryption_support = contextmenu::IsEncryptionSupported();
  if (module.encryption_support == contextmenu::encryption_absent) {
    platform::message_box({window, "В этой версии Торвекс шифрование не поддерживается", contextmenu::error_caption,
                           platform::MessageIcon::error, platform::MessageButtons::ok});
    return 1;
  }
  return run_entry(command, window, line);
}

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
  return shellcom::get_class_object<contextmenu::ShellExt>(contextmenu::extension_clsid, clsid, riid, out);
}

STDAPI DllCanUnloadNow() { return shellcom::can_unload_now(); }

// The shell finds the handler by the class id under handler_key, and COM finds this module's path
// by the same id under CLSID, so both are written from extension_clsid. The Apartment model keeps
// calls to an object on the thread that created it, which suits ShellExt's plain reference count.
STDAPI DllRegisterServer() {
  const std::wstring clsid = shellcom::clsid_text(contextmenu::extension_clsid);
  const std::vector<shellcom::RegistryEntry> entries = {
      {HKEY_CLASSES_ROOT, class_key(), L"", product},
      {HKEY_CLASSES_ROOT, class_key() + L"\\InProcServer32", L"", shellcom::this_module_path()},
      {HKEY_CLASSES_ROOT, class_key() + L"\\InProcServer32", L"ThreadingModel", L"Apartment"},
      {HKEY_CLASSES_ROOT, handler_key, L"", clsid},
      {HKEY_LOCAL_MACHINE, approved_key, clsid, product},
  };
  return shellcom::register_entries(entries);
}

// The InProcServer32 subkey is listed ahead of its parent, since a plain registry delete refuses a
// key that still has subkeys. The approved key is shared with other extensions, so just the value
// named by this class id is listed for it.
STDAPI DllUnregisterServer() {
  return shellcom::unregister_entries({{HKEY_CLASSES_ROOT, class_key() + L"\\InProcServer32"},
                                       {HKEY_CLASSES_ROOT, class_key()},
                                       {HKEY_CLASSES_ROOT, handler_key}},
                                      {{HKEY_LOCAL_MACHINE, approved_key,
                                        shellcom::clsid_text(contextmenu::extension_clsid)}});
}

extern "C" int CALLBACK SignFile(HWND window, HINSTANCE, LPSTR line, int) {
  return run_entry(Command::sign, window, line);
}

extern "C" int CALLBACK EncryptFile(HWND window, HINSTANCE, LPSTR line, int) {
  return run_crypt_entry(Command::encrypt, window, line);
}

extern "C" int CALLBACK DecryptFile(HWND window, HINSTANCE, LPSTR line, int) {
  return run_crypt_entry(Command::decrypt, window, line);
}
