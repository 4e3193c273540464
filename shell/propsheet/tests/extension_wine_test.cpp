// Lumeron64.dll as Explorer meets it: registered by regsvr32, made through
// CoCreateInstance and given the shell's own CF_HDROP data object, asked
// for its page with callbacks that accept or refuse it.
#include "properties_wine_fixture.h"

namespace lumeron_test {
namespace {

TEST(PropertiesRegistration, WritesItsEntriesOnceAndTakesBothTreesAway) {
  for (int time = 0; time < 2; ++time) {
    ASSERT_EQ(regsvr32({L"/s"}), 0u);
    EXPECT_EQ(read_text(HKEY_CLASSES_ROOT, class_key(), nullptr), L"CASKEL.PROPERTIES");
    EXPECT_EQ(read_text(HKEY_CLASSES_ROOT, class_key() + L"\\ProgID", nullptr), L"CASKEL.PROPERTIES");
    const std::wstring server = read_text(HKEY_CLASSES_ROOT, class_key() + L"\\InProcServer32", nullptr);
    EXPECT_EQ(server, short_path(dll_path()));
    EXPECT_EQ(server.find(L' '), std::wstring::npos);
    EXPECT_EQ(read_text(HKEY_CLASSES_ROOT, class_key() + L"\\InProcServer32", L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(read_text(HKEY_CLASSES_ROOT, L"CASKEL.PROPERTIES\\CLSID", nullptr), clsid_text);
    EXPECT_EQ(read_text(HKEY_CLASSES_ROOT, handler_key, nullptr), clsid_text);
    EXPECT_EQ(subkeys(HKEY_CLASSES_ROOT, class_key()), (std::vector<std::wstring>{L"InProcServer32", L"ProgID"}));
  }
  ASSERT_EQ(regsvr32({L"/s", L"/u"}), 0u);
  EXPECT_EQ(read_text(HKEY_CLASSES_ROOT, class_key(), nullptr), L"(none)");
  EXPECT_EQ(read_text(HKEY_CLASSES_ROOT, L"Caskel.Properties\\CLSID", nullptr), L"(none)");
  EXPECT_EQ(read_text(HKEY_CLASSES_ROOT, handler_key, nullptr), L"(none)");
  EXPECT_EQ(regsvr32({L"/s", L"/u"}), 0u);
}

TEST(PropertiesRegistration, AKeyThatCannotBeMadeFailsIt) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, class_key().c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(regsvr32({L"/s"}), 5u);
  regsvr32({L"/s", L"/u"});
}

TEST_F(Properties, OneSignedFileGetsThePage) {
  IShellPropSheetExt* extension = nullptr;
  EXPECT_EQ(initialize({"plain.txt", "signed.txt"}, &extension), E_FAIL);
  if (extension != nullptr) extension->Release();

  // Unsigned: no page, no box.
  ASSERT_EQ(initialize({"plain.txt"}, &extension), S_OK);
  ASSERT_NE(extension, nullptr);
  EXPECT_EQ(extension->AddPages(take_page, 0), S_OK);
  EXPECT_EQ(offered, 0);
  EXPECT_EQ(extension->ReplacePage(0, take_page, 0), E_FAIL);
  extension->Release();
  EXPECT_EQ(can_unload(), S_OK);

  // Signed, the shell refusing the page: it is destroyed, nothing lives on.
  ASSERT_EQ(initialize({"signed.txt"}, &extension), S_OK);
  EXPECT_EQ(extension->AddPages(refuse_page, 0), S_OK);
  EXPECT_EQ(offered, 1);
  extension->Release();
  EXPECT_EQ(can_unload(), S_OK);

  // Taken: the page holds the server until the shell lets it go.
  ASSERT_EQ(initialize({"signed.txt"}, &extension), S_OK);
  EXPECT_EQ(extension->AddPages(take_page, 0), S_OK);
  extension->Release();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(can_unload(), S_FALSE);
  DestroyPropertySheetPage(taken[0]);
  EXPECT_EQ(can_unload(), S_OK);
  EXPECT_EQ(boxes(), "");

  // A missing setting: its box, no page.
  values_.erase("operator");
  apply();
  ASSERT_EQ(initialize({"signed.txt"}, &extension), S_OK);
  EXPECT_EQ(extension->AddPages(take_page, 0), E_FAIL);
  extension->Release();
  EXPECT_EQ(boxes(), "Ошибка\terror\tНе могу прочитать параметр operator из реестра\n");
}

}  // namespace
}  // namespace lumeron_test
