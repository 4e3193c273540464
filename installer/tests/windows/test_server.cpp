// A stand-in for the suite's COM servers in the installer's tests: its
// registration notes, under the user's key, the file name it was loaded
// from, so that a test sees which names regsvr32 registered.
#include <windows.h>

#include <string>

namespace {

HMODULE self() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&self), &module);
  return module;
}

}  // namespace

// With ZARN_TEST_SERVER_UNLOADABLE set, loading fails (regsvr32 then
// exits 3).
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  return reason != DLL_PROCESS_ATTACH || GetEnvironmentVariableW(L"ZARN_TEST_SERVER_UNLOADABLE", nullptr, 0) == 0;
}

// With ZARN_TEST_SERVER_FAILS set, the registration fails (regsvr32 then
// exits 5).
extern "C" __declspec(dllexport) HRESULT __stdcall DllRegisterServer() {
  if (GetEnvironmentVariableW(L"ZARN_TEST_SERVER_FAILS", nullptr, 0) != 0) return E_FAIL;
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(self(), path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return E_FAIL;
  std::wstring name(path, length);
  name = name.substr(name.rfind(L'\\') + 1);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Korvane\\InstallerTest", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return E_FAIL;
  const DWORD one = 1;
  const LSTATUS status = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? S_OK : E_FAIL;
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllUnregisterServer() { return S_OK; }
