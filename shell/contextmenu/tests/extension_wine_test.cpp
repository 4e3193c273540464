// Caskel64.dll as Explorer meets it: registered by regsvr32, made through
// CoCreateInstance, given the shell's own CF_HDROP data object and a real
// menu, invoked; and its rundll32 entries. Explorer's part is played here
// (Wine's own menu loads no context-menu handler).
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../../../tools/console/tests/console_keyset.h"
#include "common/registry_params.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/settings_registry.h"
#include "testing/shell_data_object.h"
#include "testing/test_folder.h"
#include "testing/windows_run.h"
#include "winui/message_pump.h"
#include "winui/tests/dialog_driver.h"

namespace {

namespace fs = std::filesystem;

// The same identifier as the text below, in binary: COM calls take this one, registry keys are
// read with the other, so the two have to agree.
const CLSID extension_clsid = {0xC14F7681, 0x33D8, 0x11D3, {0xA0, 0x9B, 0x00, 0x50, 0x04, 0x02, 0xF3, 0x0B}};
const wchar_t clsid_text[] = L"{C14F7681-33D8-11D3-A09B-00500402F30B}";
// Under "*" a handler is offered for files of every type.
const wchar_t handler_key[] = L"*\\shellex\\ContextMenuHandlers\\Quillmark 5.7.5";
const wchar_t approved_key[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

std::wstring dll_path() { return platform::program_directory() + L"Caskel64.dll"; }

// A program of the system's folder (the runner takes full paths).
std::wstring system_program(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder) + L"\\" + name;
}

std::wstring class_key() { return std::wstring(L"CLSID\\") + clsid_text; }

// A REG_SZ value, or "(none)".
std::wstring read_text(HKEY root, const std::wstring& key, const wchar_t* name) {
  wchar_t data[2048] = {};
  DWORD size = sizeof data;
  // A missing key, a missing value, another type and a text too long for the buffer all end as
  // "(none)". A null name reads the key's default value.
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) return L"(none)";
  return data;
}

// Gives regsvr32's exit code: 0 when the DLL's own registration call succeeds, 5 in the tests
// below where it fails.
std::uint32_t regsvr32(const std::vector<std::wstring>& switches) {
  std::vector<std::wstring> arguments = switches;
  arguments.push_back(dll_path());
  return testing_support::run_windows_program(system_program(L"regsvr32.exe"), arguments).code;
}

// One element per box, since line breaks inside a box are escaped in the log. Without a log the
// list is empty.
std::vector<std::string> box_lines(const fs::path& log) {
  std::vector<std::string> lines;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ExtensionRegistration, WritesItsFiveEntriesAndTakesThemAway) {
  ASSERT_EQ(regsvr32({L"/s"}), 0u);
  EXPECT_EQ(read_text(HKEY_CLASSES_ROOT, class_key(), nullptr), L"Quillmark 5.7.5");
  EXPECT_EQ(read_text(HKEY_CLASSES_ROOT, class_key() + L"\\InProcServer32", nullptr), dll_path());
  EXPECT_EQ(read_text(HKEY_CLASSES_ROOT, class_key() + L"\\InProcServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(read_text(HKEY_CLASSES_ROOT, handler_key, nullptr), clsid_text);
  EXPECT_EQ(read_text(HKEY_LOCAL_MACHINE, approved_key, clsid_text), L"Quillmark 5.7.5");

  // With /u the class key, the handler key and the approved value all have to go, each read back
  // as "(none)".
  ASSERT_EQ(regsvr32({L"/s", L"/u"}), 0u);
  EXPECT_EQ(read_text(HKEY_CLASSES_ROOT, class_key(), nullptr), L"(none)");
  EXPECT_EQ(read_text(HKEY_CLASSES_ROOT, handler_key, nullptr), L"(none)");
  EXPECT_EQ(read_text(HKEY_LOCAL_MACHINE, approved_key, clsid_text), L"(none)");
  // Nothing left to delete: the first deletion fails.
  EXPECT_EQ(regsvr32({L"/s", L"/u"}), 5u);
}

TEST(ExtensionRegistration, AKeyThatCannotBeMadeFailsIt) {
  // A volatile class key refuses a non-volatile child (1021).
  HKEY key = nullptr;
  // The class key is made beforehand as a volatile one, so that the registration finds it there
  // and fails on the InProcServer32 key below it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, class_key().c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(regsvr32({L"/s"}), 5u);
  // The failed registration is not undone by /u here, so both keys are deleted by hand; otherwise
  // the volatile one would be in the way of the next registration.
  RegDeleteTreeW(HKEY_CLASSES_ROOT, class_key().c_str());
  RegDeleteTreeW(HKEY_CLASSES_ROOT, handler_key);
}

// An IDataObject holding a hand-built DROPFILES.
class DropData : public IDataObject {
 public:
  explicit DropData(const std::vector<std::wstring>& paths) : paths_(paths) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
      *out = this;
      // The pointer handed out carries a reference of its own, which the receiver gives back with
      // Release.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  // The count only goes down and nothing is deleted at zero, because the tests keep these objects
  // on the stack.
  STDMETHODIMP_(ULONG) Release() override { return --references_; }
  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format->cfFormat != CF_HDROP) return DV_E_FORMATETC;
    std::wstring list;
    // Each path is followed by a null and one more null closes the list: "a" and "bc" become a,
    // null, b, c, null, null. No paths at all leave the closing null alone.
    for (const std::wstring& path : paths_) list += path + L'\0';
    list += L'\0';
    // Bytes, not characters: a single path of 600 characters makes a list of 602, which is 1204
    // bytes after the header.
    const SIZE_T size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    // GHND zeroes the block, so the header's fields that are not set below are zero.
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset of the list from the start of the block; fWide then says that the list is in wide
    // characters.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    // With no release object named, the receiver of the medium frees the memory.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  // The remaining methods answer that they are not implemented: the extension is expected to
  // initialise from GetData alone.
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  ULONG references() const { return references_; }

 private:
  std::vector<std::wstring> paths_;
  // Starts at 1 for the test that owns the object, so a count of 1 after use means that the
  // extension kept no reference.
  ULONG references_ = 1;
};

// The menu an extension object adds, read back: "text=id" per item, the
// popup's items after "QUILLMARK5>".
std::wstring read_menu(HMENU menu) {
  std::wstring out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    // Cleared for each item, so an item whose text cannot be read adds nothing of the one before
    // it.
    wchar_t text[128] = {};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS;
    info.dwTypeData = text;
    info.cch = 128;
    // TRUE asks by position, which reaches the popup as well without knowing its id.
    GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    out += text;
    // A popup is read by the same function and put between ">" and "<"; its own items each end in
    // ";", as does the popup itself, so the whole text ends in "<;".
    if (info.hSubMenu != nullptr) {
      out += L">" + read_menu(info.hSubMenu) + L"<";
    } else {
      // The star marks an item with a check-mark bitmap, in these tests the sign item.
      out += L"=" + std::to_wstring(info.wID) + (info.hbmpChecked != nullptr ? L"*" : L"");
    }
    out += L";";
  }
  return out;
}

// Registers the DLL for each test and plays the shell's calls on it in the test's own process and
// thread. Commands therefore block the test while a dialog is up, and a test that has to answer
// one does so from a driver thread.
class Extension : public ::testing::Test {
 protected:
  void SetUp() override {
    // Makes this thread a single-threaded apartment, which suits the DLL's "Apartment" model: its
    // objects are called directly, with no proxy between.
    CoInitialize(nullptr);
    // CoCreateInstance finds the DLL through the registry, so it has to be registered first.
    // TearDown runs even if this assertion fails, which keeps the COM calls paired.
    ASSERT_EQ(regsvr32({L"/s"}), 0u);
    environment_.set("ZARN_MESSAGE_BOX_LOG", (folder_ / "boxes.txt").wstring());
    // Each file is one byte long; the signing tests count on that when they check sizes.
    std::ofstream(folder_ / "a.txt") << "a";
    std::ofstream(folder_ / "b.txt") << "b";
    std::ofstream(folder_ / "c.p7s") << "c";
  }
  void TearDown() override {
    regsvr32({L"/s", L"/u"});
    CoUninitialize();
  }

  // The caller owns the data object returned and releases it.
  IDataObject* shell_data(const std::vector<std::string>& names) {
    return testing_support::shell_data_object(folder_, names);
  }

  // Takes the shell's steps in order: create the object as IShellExtInit, hand it the selection,
  // then ask it for IContextMenu. The first pointer is released, so the one returned holds the
  // object and the caller has to release it. Null means that it could not be made.
  IContextMenu* extension_over(IDataObject* data) {
    IShellExtInit* init = nullptr;
    EXPECT_EQ(CoCreateInstance(extension_clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit,
                               reinterpret_cast<void**>(&init)),
              S_OK);
    if (init == nullptr) return nullptr;
    EXPECT_EQ(init->Initialize(nullptr, data, nullptr), S_OK);
    IContextMenu* menu = nullptr;
    EXPECT_EQ(init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&menu)), S_OK);
    init->Release();
    return menu;
  }

  // The menu the extension adds for `data` with `flags`: its answer and
  // the items read back.
  std::pair<HRESULT, std::wstring> menu_for(IDataObject* data, UINT flags = CMF_NORMAL) {
    IContextMenu* extension = extension_over(data);
    if (extension == nullptr) return {E_FAIL, L""};
    HMENU menu = CreatePopupMenu();
    // Ids may run from 100 to 200, so the item at offset 1 reads back as 101. The answer's code is
    // the highest offset used plus one: offsets 0 to 2 give 3.
    const HRESULT result = extension->QueryContextMenu(menu, 0, 100, 200, flags);
    const std::wstring items = read_menu(menu);
    // The items are read before this, since destroying the menu destroys its popup too.
    DestroyMenu(menu);
    extension->Release();
    return {result, items};
  }

  // A library folder holding the core of `from` as zarn_viz64.dll.
  std::wstring library_folder(const std::wstring& from) {
    const fs::path lib = folder_ / "lib";
    fs::create_directories(lib);
    // The copy has the same name whatever the source was called, and a second call replaces the
    // first core.
    fs::copy_file(from, lib / "zarn_viz64.dll", fs::copy_options::overwrite_existing);
    return (lib / "zarn_viz64.dll").wstring();
  }

  // The sign set of a key file under its password on A:, the log on, and
  // a third file beside a.txt and b.txt.
  void use_password_key(console_test::RemovableDrive& drive) {
    // The key here is user.key, which asks for its password through the dialog that
    // type_password() answers.
    for (const char* name : {"gk.db3", "uz.db3", "user.key", "prnd.db3"}) drive.put(name);
    const std::string core = platform::from_wide(library_folder(platform::program_directory() + L"zarn_viz64.dll"),
                                                 platform::CodePage::utf8);
    const std::pair<const char*, std::string> texts[] = {
        {"dll_path", core},           {"sys_key", "a.dat"},          {"sys_key2", "b.dat"},
        {"sys_key3", "c.dat"},        {"sys_key4", "d.dat"},         {"sys_key5", "e.dat"},
        {"publman", "admin.dat"},     {"gk_db3", drive.path("gk.db3")}, {"uz_db3", drive.path("uz.db3")},
        {"dev_sys", drive.path("user.key")}, {"log_file", (folder_ / "journal.log").u8string()}};
    for (const auto& [name, value] : texts)
      registry_.user(common::ReeParamName(name, 1), testing_support::text_value(value));
    for (const char* name : {"check_signdat", "use_mask", "tm_use", "tm_gkuz"})
      registry_.user(common::ReeParamName(name, 1), testing_support::number_value(0));
    registry_.user(common::ReeParamName("log_use", 1), testing_support::number_value(1));
    // One byte, like the files that SetUp writes.
    std::ofstream(folder_ / "c.txt") << "c";
  }
  // The password dialog of the key file, the password typed: the dialog,
  // or null when it did not come or OK stays disabled.
  static HWND type_password(console_test::RemovableDrive& drive) {
    // The password dialog is found by its caption, which is the key file's path on the drive.
    const std::wstring caption = platform::to_wide(drive.path("user.key"), platform::CodePage::utf8);
    const std::wstring password = platform::to_wide(console_test::key_set().password, platform::CodePage::utf8);
    HWND dialog = winui_test::wait_for_dialog(caption.c_str());
    if (dialog == nullptr) return nullptr;
    // SendMessage returns once the dialog's thread has taken the text, so the state of OK can be
    // read right after it.
    SendMessageW(GetDlgItem(dialog, 1001), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password.c_str()));
    return IsWindowEnabled(GetDlgItem(dialog, IDOK)) ? dialog : nullptr;
  }
  // The sign command over `names` through a real menu.
  HRESULT sign(const std::vector<std::string>& names) {
    IDataObject* data = shell_data(names);
    IContextMenu* extension = extension_over(data);
    if (extension == nullptr) return E_FAIL;
    HMENU menu = CreatePopupMenu();
    extension->QueryContextMenu(menu, 0, 100, 200, CMF_NORMAL);
    // The owner window stays null here; the test that watches an owner fills in the structure
    // itself.
    CMINVOKECOMMANDINFO info = {};
    info.cbSize = sizeof info;
    // A verb given as a number is the item's offset from the first id, so 0 is the sign item whose
    // id is 100.
    info.lpVerb = MAKEINTRESOURCEA(0);
    // Returns when the whole run is over, its dialogs included, so whoever answers them has to be
    // on another thread or already waiting.
    const HRESULT result = extension->InvokeCommand(&info);
    DestroyMenu(menu);
    extension->Release();
    data->Release();
    return result;
  }

  // The folder comes first because the registry settings are built from its path, and it is
  // destroyed after them.
  testing_support::TestFolder folder_{"caskel"};
  testing_support::EnvironmentScope environment_;
  testing_support::SettingsRegistry registry_{folder_.path()};
};

TEST_F(Extension, TheMenuFollowsTheCoreAndTheSelection) {
  const std::wstring full = L"QUILLMARK5>Подписать ЭП=100*;Зашифровать=101;Расшифровать=102;<;";
  const std::wstring with_extract =
      L"QUILLMARK5>Подписать ЭП=100*;Зашифровать=101;Расшифровать=102;Извлечь данные из p7s=103;<;";
  // No settings: the full menu (the command will tell what is missing).
  IDataObject* one = shell_data({"a.txt"});
  IDataObject* p7s = shell_data({"c.p7s"});
  IDataObject* two = shell_data({"a.txt", "c.p7s"});
  // Only a .p7s file selected alone brings the extract item: with a.txt beside it the menu has
  // three items again.
  EXPECT_EQ(menu_for(one), std::make_pair(MAKE_HRESULT(0, 0, 3), full));
  EXPECT_EQ(menu_for(p7s), std::make_pair(MAKE_HRESULT(0, 0, 4), with_extract));
  EXPECT_EQ(menu_for(two), std::make_pair(MAKE_HRESULT(0, 0, 3), full));
  // When only the default item is wanted, the extension adds nothing and answers 0.
  EXPECT_EQ(menu_for(p7s, CMF_DEFAULTONLY), std::make_pair(MAKE_HRESULT(0, 0, 0), std::wstring()));
  EXPECT_EQ(menu_for(p7s, CMF_EXPLORE), std::make_pair(MAKE_HRESULT(0, 0, 4), with_extract));

  // The suite's core: it encrypts.
  registry_.user("pathSetupDll", testing_support::text_value(
                                     platform::from_wide(platform::program_directory() + L"zarn_viz64.dll",
                                                         platform::CodePage::utf8)));
  EXPECT_EQ(menu_for(p7s), std::make_pair(MAKE_HRESULT(0, 0, 4), with_extract));

  // An older core: the sign item alone, in Explorer's menu.
  const std::wstring older = library_folder(std::wstring(VARIANTS_DIR) + L"/three_arg_init/zarn_usr64.dll");
  registry_.user("pathSetupDll", testing_support::text_value(platform::from_wide(older, platform::CodePage::utf8)));
  // One item without a popup, still with id 100, and no extract item even for a .p7s file: the
  // core in use decides before the selection does.
  EXPECT_EQ(menu_for(p7s), std::make_pair(MAKE_HRESULT(0, 0, 1), std::wstring(L"Подписать ЭП=100*;")));
  for (IDataObject* data : {one, p7s, two}) data->Release();
}

TEST_F(Extension, HandBuiltDropsWholePathsAndUnloading) {
  // An empty list is still accepted by Initialize, and the menu is the one for ordinary files.
  DropData none({});
  EXPECT_EQ(menu_for(&none).first, MAKE_HRESULT(0, 0, 3));
  // A path of 600 characters keeps its ".p7s" (a 520-character buffer would
  // cut it off).
  const std::wstring long_path = L"C:\\" + std::wstring(593, L'x') + L".p7s";
  // 3 characters for the drive, 593 of name and 5 for the ending would be 601, so the length is
  // asserted before the menu is judged.
  ASSERT_EQ(long_path.size(), 600u);
  DropData long_drop({long_path});
  // Four items mean that the ending was seen at the end of the path; no such file is made, so the
  // name alone decides.
  EXPECT_EQ(menu_for(&long_drop).first, MAKE_HRESULT(0, 0, 4));
  EXPECT_EQ(long_drop.references(), 1u);  // the extension let it go

  IContextMenu* extension = extension_over(&long_drop);
  ASSERT_NE(extension, nullptr);
  // The DLL is already loaded in this process by the object above. This call only looks it up and
  // does not add to its load count.
  HMODULE module = GetModuleHandleW(L"Caskel64.dll");
  ASSERT_NE(module, nullptr);
  auto can_unload = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
  // A live object holds the DLL; once its last reference is gone the answer turns to S_OK.
  EXPECT_EQ(can_unload(), S_FALSE);
  extension->Release();
  EXPECT_EQ(can_unload(), S_OK);

  // An interface the object lacks: nothing is left alive.
  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(extension_clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  // Starts as a pointer that is not null, so the check below shows that the failed call cleared
  // it.
  void* none_out = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IShellFolder, &none_out), E_NOINTERFACE);
  EXPECT_EQ(none_out, nullptr);
  factory->Release();
  // The factory is released first. S_OK then shows that the object made for the refused interface
  // was destroyed as well.
  EXPECT_EQ(can_unload(), S_OK);
}

TEST_F(Extension, StringsForEveryCommandEndInTheirBuffers) {
  IDataObject* one = shell_data({"a.txt"});
  IContextMenu* extension = extension_over(one);
  ASSERT_NE(extension, nullptr);
  HMENU menu = CreatePopupMenu();
  extension->QueryContextMenu(menu, 0, 100, 200, CMF_NORMAL);
  // Filled with letters and no null, so a missing terminator would show. The room is for three
  // characters, which leaves "De" and the null of a longer verb.
  char verb[3] = {'x', 'x', 'x'};
  EXPECT_EQ(extension->GetCommandString(2, GCS_VERBA, nullptr, verb, sizeof verb), S_OK);
  EXPECT_STREQ(verb, "De");
  wchar_t help[64] = {};
  // The size counts characters, not bytes, although the wide buffer is passed as a char pointer.
  EXPECT_EQ(extension->GetCommandString(1, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(help), 64), S_OK);
  EXPECT_EQ(std::wstring(help), L"Зашифровать выбранные файлы...");
  DestroyMenu(menu);
  extension->Release();
  one->Release();
}

// A window that notes the WM_ENABLE it is sent.
std::vector<WPARAM> enables;
LRESULT CALLBACK owner_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The parameter is FALSE when the window is being disabled and TRUE when it is enabled again.
  if (message == WM_ENABLE) enables.push_back(wparam);
  return DefWindowProcW(window, message, wparam, lparam);
}

TEST_F(Extension, InvokingTellsAMissingSettingAndGivesTheOwnerBack) {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = owner_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"CaskelTestOwner";
  RegisterClassW(&window_class);
  HWND owner = CreateWindowW(L"CaskelTestOwner", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                             window_class.hInstance, nullptr);
  ASSERT_NE(owner, nullptr);

  IDataObject* one = shell_data({"a.txt"});
  IContextMenu* extension = extension_over(one);
  ASSERT_NE(extension, nullptr);
  HMENU menu = CreatePopupMenu();
  extension->QueryContextMenu(menu, 0, 100, 200, CMF_NORMAL);

  CMINVOKECOMMANDINFO info = {};
  info.cbSize = sizeof info;
  info.hwnd = owner;
  // For a.txt the offsets run from 0 to 2, so 4 names no command.
  info.lpVerb = MAKEINTRESOURCEA(4);
  EXPECT_EQ(extension->InvokeCommand(&info), E_INVALIDARG);
  // A verb given as text is refused too: the extension takes commands by offset.
  info.lpVerb = "Sign";
  EXPECT_EQ(extension->InvokeCommand(&info), E_INVALIDARG);
  winui::pump_messages();
  // Neither refusal may touch the owner; it is disabled only for a command that starts.
  EXPECT_TRUE(enables.empty());

  info.lpVerb = MAKEINTRESOURCEA(0);
  // The same code as for a bad verb, but from a run that did start: the owner's messages and the
  // boxes below tell the two apart.
  EXPECT_EQ(extension->InvokeCommand(&info), E_INVALIDARG);
  winui::pump_messages();
  // Disabled once and enabled once, in that order. Without the second message the owner would stay
  // dead to input after a failed command.
  EXPECT_EQ(enables, (std::vector<WPARAM>{FALSE, TRUE}));
  // The missing setting is named first, then comes the box saying that the files were not signed.
  EXPECT_EQ(box_lines(folder_ / "boxes.txt"),
            (std::vector<std::string>{
                "Ошибка\terror\tОшибка чтения параметра реестра!\\n\\nИмя параметра:\\nHCU\\SOFTWARE\\Korvane\\"
                "Quillmark60\\pathSetupDll",
                "Ошибка\terror\tФайлы не подписаны!"}));
  DestroyMenu(menu);
  extension->Release();
  one->Release();
  DestroyWindow(owner);
}

TEST_F(Extension, RundllEntriesTakeTheWholeLine) {
  const std::wstring older = library_folder(std::wstring(VARIANTS_DIR) + L"/three_arg_init/zarn_usr64.dll");
  registry_.user("pathSetupDll", testing_support::text_value(platform::from_wide(older, platform::CodePage::utf8)));
  const std::wstring file = (folder_ / "a.txt").wstring();
  // The exit code is 0 although encryption is refused; the refusal is told in a box only.
  EXPECT_EQ(testing_support::run_windows_program(system_program(L"rundll32.exe"), {dll_path() + L",EncryptFile", file}).code, 0u);
  EXPECT_EQ(box_lines(folder_ / "boxes.txt"),
            std::vector<std::string>{"Ошибка\terror\tВ этой версии Торвекс шифрование не поддерживается"});

  // Signing reads its set: the first missing one is told.
  fs::remove(folder_ / "boxes.txt");
  EXPECT_EQ(testing_support::run_windows_program(system_program(L"rundll32.exe"), {dll_path() + L",SignFile", file}).code, 0u);
  const std::vector<std::string> boxes = box_lines(folder_ / "boxes.txt");
  // Two boxes and no more: the run stops at the first missing setting instead of naming each one.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("fileSignPKBase"), std::string::npos) << boxes[0];
  EXPECT_EQ(boxes[1], "Ошибка\terror\tФайлы не подписаны!");
}

// A sign command over three files with a key file under its password: the
// extension's own password dialog, from its resources, takes the password
// a test thread types; each file gets a block the core reads back, the log
// an entry each, and the summary is the one box.
TEST_F(Extension, SigningThreeFilesTakesTheKeysPasswordInTheExtensionsDialog) {
  const console_test::KeySet& keys = console_test::key_set();
  console_test::RemovableDrive drive(folder_.path());
  if (!drive.usable()) GTEST_SKIP() << "no removable A: in this prefix";
  use_password_key(drive);
  std::wstring prompt;
  // sign() holds the test's thread until the run ends, so the dialog is answered from the driver.
  // Returning false there makes finish() fail the test.
  winui_test::DialogDriver driver([&] {
    HWND dialog = type_password(drive);
    if (dialog == nullptr) return false;
    // Read before OK is clicked, because the dialog and its controls are gone afterwards.
    prompt = winui_test::control_text(dialog, 1040);
    winui_test::screenshot(dialog, "contextmenu_sign_password");
    winui_test::post_click(dialog, IDOK);
    return true;
  });
  EXPECT_EQ(sign({"a.txt", "b.txt", "c.txt"}), S_OK);
  // The driver's result is taken before the prompt it stored is looked at.
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(prompt, L"Вставьте носитель с ключом ЭП, введите пароль:");
  // The driver answers a single password dialog, so one password has to serve all three files.
  EXPECT_EQ(box_lines(folder_ / "boxes.txt"),
            std::vector<std::string>{"Подпись завершена\tnone\tПодписано файлов: 3\\nПодписал: " + keys.user_id});
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    unsigned char signature[64];
    int signature_size = sizeof signature;
    char id[40] = {};
    int id_size = sizeof id;
    int block = 0;
    EXPECT_EQ(cr_file_get_sign_structW(keys.context, (folder_ / name).wstring().c_str(), 0, signature,
                                       &signature_size, id, &id_size, &block),
              0)
        << name;
    EXPECT_EQ(id, keys.user_id) << name;
    // The file holds its one original byte and the signature block after it, and nothing else.
    EXPECT_EQ(fs::file_size(folder_ / name), 1u + static_cast<unsigned>(block)) << name;
  }
  std::ifstream log(folder_ / "journal.log", std::ios::binary);
  const std::string entries((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // The journal is in code page 1251, so the line looked for is converted instead of the whole
  // journal.
  const std::string line = platform::from_wide(
      platform::to_wide("\t\tПодписал \"" + keys.user_id + "\" - OK\n", platform::CodePage::utf8),
      platform::CodePage::cp1251);
  std::size_t lines = 0;
  // Each search starts one byte after the last match, so every entry is counted once.
  for (std::size_t at = entries.find(line); at != std::string::npos; at = entries.find(line, at + 1)) ++lines;
  EXPECT_EQ(lines, 3u) << entries;
}

// A box of this program with the caption whose text holds `text`.
HWND own_box(const wchar_t* caption, const std::wstring& text) {
  HWND found = nullptr;
  // Each search goes on after the window found last, so a window that fails the test below does
  // not hide a later one with the same caption.
  while ((found = FindWindowExW(nullptr, found, nullptr, caption)) != nullptr) {
    DWORD process = 0;
    GetWindowThreadProcessId(found, &process);
    // Boxes of other programs and hidden windows are passed over. 0xFFFF is the id of a message
    // box's text, and an empty text asked for matches any box.
    if (process == GetCurrentProcessId() && IsWindowVisible(found) &&
        winui_test::control_text(found, 0xFFFF).find(text) != std::wstring::npos)
      return found;
  }
  return nullptr;
}

// A window of the test's thread that starts a second sign command when
// told, as Explorer would while the first runs and its messages flow.
struct SecondCommand {
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_APP) {
      // The pointer is stored only after the window is made. Messages that come during creation
      // are not WM_APP and never reach this line.
      auto* self = reinterpret_cast<SecondCommand*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      // Runs on the window's own thread, inside the message loop of the first command, which is
      // still under way.
      self->result = self->start();
      return 0;
    }
    return DefWindowProcW(window, message, w, l);
  }
  std::function<HRESULT()> start;
  // Starts as S_OK, so the E_FAIL expected later can only come from a second command that did run.
  HRESULT result = S_OK;
};

// The first of three files held by another program: its box comes while
// the run waits; Cancel is pressed behind it, then OK. The other two stay
// as they were, the summary counts the one failure; a command that comes
// meanwhile is refused with its own box.
TEST_F(Extension, CancelWhileTheFirstFilesBoxIsUpLeavesTheOthers) {
  // With no log file named, the boxes come up as real windows, which the driver needs to find and
  // click.
  environment_.set("ZARN_MESSAGE_BOX_LOG", L"");
  console_test::RemovableDrive drive(folder_.path());
  if (!drive.usable()) GTEST_SKIP() << "no removable A: in this prefix";
  use_password_key(drive);
  // A share mode of 0 keeps everyone else from opening the file until the handle is closed, so
  // signing a.txt has to fail.
  HANDLE held = CreateFileW((folder_ / "a.txt").wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  SecondCommand second;
  second.start = [this] { return sign({"b.txt"}); };
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = SecondCommand::procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"caskel_second_command";
  RegisterClassW(&window_class);
  // A message-only window: never shown, but it gets posted messages whenever its thread runs a
  // message loop, the first command's included.
  HWND poster = CreateWindowW(L"caskel_second_command", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(poster, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&second));

  std::wstring failure_text, summary_text, refusal_text;
  winui_test::DialogDriver driver([&] {
    HWND password = type_password(drive);
    if (password == nullptr) return false;
    winui_test::post_click(password, IDOK);
    HWND box = nullptr;
    // Up to 20 seconds for the box of the held file. While it is up the run stands still at the
    // first of the three files.
    if (!winui_test::wait_until([&] { return (box = own_box(L"Файл не подписан!", L"")) != nullptr; }, 20000))
      return false;
    failure_text = winui_test::control_text(box, 0xFFFF);
    winui_test::screenshot(box, "contextmenu_sign_held_file");
    // A second command meanwhile: refused with its own box.
    PostMessageW(poster, WM_APP, 0, 0);
    HWND refusal = nullptr;
    if (!winui_test::wait_until(
            [&] { return (refusal = own_box(L"Quillmark 5.7.5", L"Ждите окончания")) != nullptr; }, 20000))
      return false;
    refusal_text = winui_test::control_text(refusal, 0xFFFF);
    winui_test::post_click(refusal, IDOK);
    // The refusal box has the same caption as the progress dialog, so its handle is handed over to
    // tell the two apart.
    HWND progress = winui_test::wait_for_dialog(L"Quillmark 5.7.5", 20000, refusal);
    if (progress == nullptr) return false;
    winui_test::post_click(progress, IDCANCEL);
    // Gives the posted Cancel time to be handled while the box still holds the run. If OK came
    // first, the run could go on to b.txt.
    Sleep(200);
    winui_test::post_click(box, IDOK);
    HWND summary = nullptr;
    if (!winui_test::wait_until([&] { return (summary = own_box(L"Подпись завершена", L"")) != nullptr; }, 20000))
      return false;
    summary_text = winui_test::control_text(summary, 0xFFFF);
    winui_test::screenshot(summary, "contextmenu_sign_cancelled_summary");
    winui_test::post_click(summary, IDOK);
    return true;
  });
  // S_OK although one file failed and the rest were cancelled: the outcome is told by the summary
  // box.
  EXPECT_EQ(sign({"a.txt", "b.txt", "c.txt"}), S_OK);
  EXPECT_TRUE(driver.finish());
  // The file is held until the run is over, and let go before its size is read below.
  CloseHandle(held);
  DestroyWindow(poster);
  EXPECT_EQ(second.result, E_FAIL);
  const std::wstring a = (folder_ / "a.txt").wstring();
  // Read from the window itself, so the line breaks are real ones, not the escaped pairs of the
  // box log.
  EXPECT_EQ(failure_text, L"Файл: " + a + L"\nНе подписан!\nИспользуется другим приложением\n");
  EXPECT_EQ(refusal_text, L"Ждите окончания текущей операции.");
  // The summary speaks of the three selected files.
  EXPECT_EQ(summary_text, L"Подписано файлов: 0\nОшибок при подписи файлов: 1\nПодписал: " +
                              platform::to_wide(console_test::key_set().user_id, platform::CodePage::utf8));
  // Still one byte each: no signature block was added to the held file or to the two after it.
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) EXPECT_EQ(fs::file_size(folder_ / name), 1u) << name;
}

}  // namespace
