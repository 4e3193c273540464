// Word found from the Office keys: their order, HKEY_LOCAL_MACHINE before
// HKEY_CURRENT_USER, both registry views, and the values passed over.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/find_winword.h"
#include "platform/codepage.h"
#include "testing/office_registry.h"

namespace {

using platform::RegistryRoot;
using platform::RegistryView;
using testing_support::wide_text_value;

// The key of version 16.0, shared by the cases that set it for the machine, for the user or for
// both.
const wchar_t word_16[] = L"16.0\\Word\\InstallRoot";

// The search goes by version first and by root second: the user's 12.0 beats the machine's 16.0,
// and the machine wins just within the same version. Version 8.0 differs from the others, with its
// folder in the value BinDirPath directly under the version's key.
TEST(FindWinWord, TheFirstOfficeKeyWithAPathWins) {
  testing_support::TestFolder folder("find-winword");
  testing_support::OfficeRegistry office(folder.path());
  using Put = std::function<void()>;
  // Gives back a step to run later and writes nothing yet. The whole table is built before the
  // first case runs, so writing at once would mix the values of all the cases.
  const auto put = [&](RegistryRoot root, const std::wstring& key, const wchar_t* name, const std::wstring& path,
                       RegistryView view = RegistryView::native, std::uint32_t type = platform::registry_sz) {
    // The key and the path are copied, as the strings passed in are gone by the time the step
    // runs. The registry is held by reference, since the steps must write to the one that the test
    // clears.
    return [=, &office] { office.put(root, key, name, wide_text_value(path, type), view); };
  };
  const RegistryRoot hklm = RegistryRoot::local_machine, hkcu = RegistryRoot::current_user;
  const struct {
    const char* what;
    std::vector<Put> values;
    // An empty string is the answer when no usable path was found.
    std::wstring expected;
  } cases[] = {
      {"no Office", {}, L""},
      {"the user's Word 2016", {put(hkcu, word_16, L"Path", L"C:\\Office 16\\Мои программы\\")},
       L"C:\\Office 16\\Мои программы\\WinWord.exe"},
      {"Office 97 first, its folder without a separator",
       {put(hklm, word_16, L"Path", L"C:\\Office16\\"), put(hklm, L"8.0", L"BinDirPath", L"C:\\Office97\\bin")},
       L"C:\\Office97\\bin\\WinWord.exe"},
      {"the machine's before the user's",
       {put(hkcu, word_16, L"Path", L"C:\\User\\"), put(hklm, word_16, L"Path", L"C:\\Machine\\")},
       L"C:\\Machine\\WinWord.exe"},
      {"the older version first",
       {put(hklm, word_16, L"Path", L"C:\\Office16\\"), put(hkcu, L"12.0\\Word\\InstallRoot", L"Path", L"C:\\Office12\\")},
       L"C:\\Office12\\WinWord.exe"},
      {"a 32-bit Office in its own view",
       {put(hklm, L"29.0\\Word\\InstallRoot", L"Path", L"C:\\Office32\\", RegistryView::registry32)},
       L"C:\\Office32\\WinWord.exe"},
      {"a 64-bit Office in its own view",
       {put(hklm, L"15.0\\Word\\InstallRoot", L"Path", L"C:\\Office64\\", RegistryView::registry64)},
       L"C:\\Office64\\WinWord.exe"},
      {"not a plain string, too long, empty: passed over",
       {put(hklm, L"9.0\\Word\\InstallRoot", L"Path", L"C:\\Expand\\", RegistryView::native,
            platform::registry_expand_sz),
        put(hklm, L"10.0\\Word\\InstallRoot", L"Path", L"C:\\" + std::wstring(264, L'x') + L"\\"),
        put(hklm, L"11.0\\Word\\InstallRoot", L"Path", L""),
        put(hklm, L"30.0\\Word\\InstallRoot", L"Path", L"C:\\Thirty\\"), put(hkcu, word_16, L"Path", L"C:\\Fine\\")},
       L"C:\\Fine\\WinWord.exe"},
  };
  for (const auto& c : cases) {
    // Drops the values of the case before, which could otherwise win the search.
    office.clear();
    for (const Put& value : c.values) value();
    // Both sides are compared as UTF-8, so a failure prints the Cyrillic folder names readably.
    EXPECT_EQ(platform::from_wide(common::FindWinWord(), platform::CodePage::utf8),
              platform::from_wide(c.expected, platform::CodePage::utf8))
        << c.what;
  }
}

}  // namespace
