#include "platform/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/registry_hive.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using platform::RegistryHive;
using platform::RegistryRoot;
using platform::RegistryValue;

namespace {

using Bytes = std::vector<std::uint8_t>;

RegistryValue sz(const std::wstring& text, std::uint32_t type = platform::registry_sz) {
  return RegistryValue{type, platform::registry_utf16_bytes(text)};
}

RegistryValue dword(std::uint32_t n) {
  return RegistryValue{platform::registry_dword,
                       {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)}};
}

// A multi-string: each text with its zero, and one more zero at the end.
RegistryValue multi(const std::vector<std::wstring>& texts) {
  RegistryValue v{platform::registry_multi_sz, {}};
  for (const auto& t : texts) {
    Bytes b = platform::registry_utf16_bytes(t);
    v.data.insert(v.data.end(), b.begin(), b.end());
  }
  v.data.push_back(0);
  v.data.push_back(0);
  return v;
}

Bytes as_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes utf16_file(const std::wstring& text) {
  Bytes out{0xFF, 0xFE};
  Bytes body = platform::registry_utf16_bytes(text);
  out.insert(out.end(), body.begin(), body.end() - 2);
  return out;
}

bool parse(RegistryHive& hive, const Bytes& bytes, std::string* error = nullptr) {
  return hive.parse(bytes.data(), bytes.size(), error);
}

Bytes read_whole(const std::wstring& path) {
  Bytes out;
  std::FILE* f = platform::open_file(path, "rb");
  if (f == nullptr) return out;
  std::uint8_t chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + got);
  std::fclose(f);
  return out;
}

void write_whole(const std::wstring& path, const Bytes& bytes) {
  std::FILE* f = platform::open_file(path, "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

// The values written through the API on Windows, exported by Wine's regedit
// into data/wine_regedit_export.reg (scripts/gen_registry_fixture.sh), and
// expected back from that export by the Linux parser.
const wchar_t kReferenceKey[] = L"Software\\ZarnTest\\Reference";
struct ReferenceValue {
  const wchar_t* subkey;
  const wchar_t* name;
  RegistryValue value;
};
std::vector<ReferenceValue> reference_values() {
  Bytes blob(100);
  for (int i = 0; i < 100; ++i) blob[i] = static_cast<std::uint8_t>(i * 7);
  return {
      {L"", L"", sz(L"по умолчанию")},
      {L"", L"Text", sz(L"C:\\Program Files\\Zarn \"quoted\"")},
      {L"", L"Ключ шифрования", sz(L"Значение; не комментарий")},
      {L"", L"Empty", sz(L"")},
      {L"", L"Number", dword(0x0A)},
      {L"", L"Large", dword(0xFEDCBA98)},
      {L"", L"Blob", RegistryValue{platform::registry_binary, blob}},
      {L"", L"EmptyBlob", RegistryValue{platform::registry_binary, {}}},
      {L"", L"List", multi({L"one", L"два", L"three"})},
      {L"", L"Path", sz(L"%APPDATA%\\zarn", platform::registry_expand_sz)},
      {L"", L"QWord", RegistryValue{11, {1, 2, 3, 4, 5, 6, 7, 8}}},
      {L"Подраздел", L"Inner", sz(L"x")},
  };
}

void expect_reference(const RegistryHive& hive, const std::wstring& root) {
  for (const auto& r : reference_values()) {
    std::wstring key = root + L"\\" + kReferenceKey + (r.subkey[0] ? std::wstring(L"\\") + r.subkey : L"");
    const RegistryValue* got = hive.find(key, r.name);
    ASSERT_NE(got, nullptr) << platform::from_wide(r.name, platform::CodePage::utf8);
    EXPECT_EQ(got->type, r.value.type) << platform::from_wide(r.name, platform::CodePage::utf8);
    EXPECT_EQ(got->data, r.value.data) << platform::from_wide(r.name, platform::CodePage::utf8);
  }
}

}  // namespace

// ---- Names ---------------------------------------------------------------

TEST(RegistryNames, FoldLatinGreekAndCyrillic) {
  const struct {
    const wchar_t* a;
    const wchar_t* b;
  } same[] = {
      {L"Software\\Korvane", L"SOFTWARE\\korvane"},
      {L"ÀÉÎÕÜ", L"àéîõü"},
      {L"ĀĞŁŽ", L"āğłž"},
      {L"КЛЮЧ Ёлка Їжак ЎЄ", L"ключ ёлка їжак ўє"},
      {L"ΣΩ", L"σω"},
  };
  for (const auto& c : same) EXPECT_EQ(platform::registry_fold(c.a), platform::registry_fold(c.b));
  // Different letters stay different, also across scripts that look alike.
  EXPECT_NE(platform::registry_fold(L"Е"), platform::registry_fold(L"Ё"));
  EXPECT_NE(platform::registry_fold(L"A"), platform::registry_fold(L"А"));  // Latin vs Cyrillic
  EXPECT_NE(platform::registry_fold(L"×"), platform::registry_fold(L"÷"));
}

TEST(RegistryNames, NormalizesKeyPaths) {
  EXPECT_EQ(RegistryHive::normalize_path(L"HKCU\\Software\\X\\"), L"HKEY_CURRENT_USER\\Software\\X");
  EXPECT_EQ(RegistryHive::normalize_path(L"hkey_local_machine\\SOFTWARE"), L"HKEY_LOCAL_MACHINE\\SOFTWARE");
  EXPECT_EQ(RegistryHive::normalize_path(L"HKEY_NOWHERE\\X"), L"");
  EXPECT_EQ(RegistryHive::normalize_path(L"HKCU\\a\\\\b"), L"");
  EXPECT_EQ(RegistryHive::normalize_path(L"HKCU\\" + std::wstring(256, L'k')), L"");
  std::wstring deep = L"HKCU";
  for (int i = 0; i < 513; ++i) deep += L"\\k";
  EXPECT_EQ(RegistryHive::normalize_path(deep), L"");
}

// ---- The text format ------------------------------------------------------

TEST(RegistryHiveParse, ReadsEveryFormOfRegedit5) {
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; a comment line\r\n"
      "[HKEY_CURRENT_USER\\Software\\Korvane\\Quillmark60]\r\n"
      "@=\"default\"\r\n"
      "\"pathSetupDll\"=\"C:\\\\Program Files\\\\Zarn\"\r\n"
      "\"Quote\"=\"say \\\"hi\\\"\"\r\n"
      "\"Кириллица\"=\"Значение\"\r\n"
      "  \"Spaced\" = dword:0000000A  ; trailing comment\r\n"
      "\"Short\"=dword:a\r\n"
      "\"Blob\"=hex:00,01,ff,\\\r\n"
      "  10,20\r\n"
      "\"Multi\"=hex(7):61,00,00,00,\\\r\n"
      "; a comment inside the continuation\r\n"
      "  62,00,00,00,00,00\r\n"
      "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n"
      "\"None\"=hex(0):\r\n"
      "\"Gone\"=\"x\"\r\n"
      "\"Gone\"=-\r\n"
      "[HKEY_CURRENT_USER\\Software\\Old]\r\n"
      "\"v\"=\"1\"\r\n"
      "[HKEY_CURRENT_USER\\Software\\Old\\Child]\r\n"
      "\"v\"=\"2\"\r\n"
      "[-HKEY_CURRENT_USER\\Software\\OLD]\r\n"
      "[HKCU\\SOFTWARE\\KORVANE\\quillmark60]\r\n"
      "\"Later\"=\"same key, other spelling\"\r\n";
  RegistryHive hive;
  std::string error;
  ASSERT_TRUE(parse(hive, as_bytes(text), &error)) << error;
  const std::wstring key = L"HKEY_CURRENT_USER\\software\\korvane\\QUILLMARK60";
  const struct {
    const wchar_t* name;
    RegistryValue expected;
  } cases[] = {
      {L"", sz(L"default")},
      {L"PATHSETUPDLL", sz(L"C:\\Program Files\\Zarn")},
      {L"quote", sz(L"say \"hi\"")},
      {L"КИРИЛЛИЦА", sz(L"Значение")},
      {L"spaced", dword(10)},
      {L"Short", dword(10)},
      {L"Blob", RegistryValue{platform::registry_binary, {0, 1, 0xFF, 0x10, 0x20}}},
      {L"Multi", multi({L"a", L"b"})},
      {L"Expand", sz(L"%A%", platform::registry_expand_sz)},
      {L"None", RegistryValue{0, {}}},
      {L"Later", sz(L"same key, other spelling")},
  };
  for (const auto& c : cases) {
    const RegistryValue* got = hive.find(key, c.name);
    ASSERT_NE(got, nullptr) << platform::from_wide(c.name, platform::CodePage::utf8);
    EXPECT_EQ(got->type, c.expected.type);
    EXPECT_EQ(got->data, c.expected.data) << platform::from_wide(c.name, platform::CodePage::utf8);
  }
  EXPECT_EQ(hive.find(key, L"Gone"), nullptr);
  EXPECT_EQ(hive.find(L"HKCU\\Software\\Old", L"v"), nullptr);
  EXPECT_EQ(hive.find(L"HKCU\\Software\\Old\\Child", L"v"), nullptr);
  EXPECT_EQ(hive.ordered_keys().size(), 1u);  // the other spelling is the same key
}

TEST(RegistryHiveParse, AcceptsUtf16Utf8BomAndRegedit4In1251) {
  const std::wstring text =
      L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Тест]\r\n\"Имя\"=\"Значение\"\r\n";
  RegistryHive hive;
  ASSERT_TRUE(parse(hive, utf16_file(text)));
  EXPECT_EQ(hive.find(L"HKLM\\software\\тест", L"имя")->data, sz(L"Значение").data);

  Bytes utf8{0xEF, 0xBB, 0xBF};
  std::string body = platform::from_wide(text, platform::CodePage::utf8);
  utf8.insert(utf8.end(), body.begin(), body.end());
  ASSERT_TRUE(parse(hive, utf8));
  EXPECT_EQ(hive.find(L"HKLM\\software\\тест", L"имя")->data, sz(L"Значение").data);

  // REGEDIT4 text and its string-typed hex data are in 1251.
  std::string ansi = platform::from_wide(
      L"REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Тест]\n\"Имя\"=\"Значение\"\n"
      L"\"Список\"=hex(7):e0,00,e1,00,00\n",
      platform::CodePage::cp1251);
  ASSERT_TRUE(parse(hive, as_bytes(ansi)));
  EXPECT_EQ(hive.find(L"HKLM\\SOFTWARE\\Тест", L"Имя")->data, sz(L"Значение").data);
  EXPECT_EQ(hive.find(L"HKLM\\SOFTWARE\\Тест", L"Список")->data, multi({L"а", L"б"}).data);
}

TEST(RegistryHiveParse, RefusesMalformedText) {
  const char* const bad[] = {
      "",
      "REGEDIT5\r\n",
      "Windows Registry Editor Version 4.00\r\n",
      "Windows Registry Editor Version 5.00\r\n\"v\"=\"before any key\"\r\n",
      "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X\r\n",
      "Windows Registry Editor Version 5.00\r\n[HKEY_SOMEWHERE\\X]\r\n",
      "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\n\"v\"=\"unterminated\r\n",
      "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\n\"v\"=\"bad \\q escape\"\r\n",
      "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\n\"v\"=\"a\" junk\r\n",
      "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\n\"v\"\r\n",
      "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\n\"v\"=dword:123456789\r\n",
      "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\n\"v\"=dword:\r\n",
      "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\n\"v\"=hex:0g\r\n",
      "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\n\"v\"=hex:123\r\n",
      "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\n\"v\"=hex:01,,02\r\n",
      "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\n\"v\"=hex(7:00\r\n",
      "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\n\"v\"=hex:01,\\\r\n",
      "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\n\"v\"=hex:01,\\\r\n\r\n02\r\n",
      "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\n\"v\"=str:x\r\n",
      "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\nv=\"unquoted name\"\r\n",
      "Windows Registry Editor Version 5.00\r\n[-HKEY_CURRENT_USER\\X]\r\n\"v\"=\"under a deleted key\"\r\n",
  };
  for (const char* text : bad) {
    RegistryHive hive;
    std::string error;
    EXPECT_FALSE(parse(hive, as_bytes(text), &error)) << text;
    EXPECT_TRUE(hive.ordered_keys().empty());
  }
  // An odd-length UTF-16 text, and one over the size limit.
  Bytes odd = utf16_file(L"Windows Registry Editor Version 5.00\r\n");
  odd.push_back(0);
  RegistryHive hive;
  EXPECT_FALSE(parse(hive, odd));
  Bytes huge(platform::registry_hive_max_bytes + 1, ' ');
  EXPECT_FALSE(parse(hive, huge));
}

TEST(RegistryHiveParse, SerializeParsesBackToTheSameValues) {
  RegistryHive hive;
  const std::wstring key = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Perflib\\"
                           L"CurrentLanguage";
  // A Counter as large as the generator reads (250000 bytes).
  std::vector<std::wstring> counters;
  for (std::size_t bytes = 0; bytes < 250000; bytes += 2 * (counters.back().size() + 1))
    counters.push_back(counters.size() % 2 ? L"Счётчик " + std::to_wstring(counters.size())
                                           : std::to_wstring(counters.size() + 1));
  RegistryValue counter = multi(counters);
  const struct {
    std::wstring key, name;
    RegistryValue value;
  } values[] = {
      {key, L"Counter", counter},
      {L"HKLM\\SOFTWARE\\Microsoft\\Cryptography\\RNG", L"Seed", RegistryValue{3, Bytes(80, 0xA5)}},
      {L"HKCU\\Software\\X", L"", sz(L"default with \"quotes\", \\ and\nnewline")},
      {L"HKCU\\Software\\X", L"weird \"name\"\\", dword(7)},
      {L"HKCU\\Software\\X", L"inner zero", RegistryValue{1, {'a', 0, 0, 0, 'b', 0, 0, 0}}},
      {L"HKCU\\Software\\X", L"no terminator", RegistryValue{1, {'a', 0}}},
      {L"HKCU\\Software\\X", L"odd dword", RegistryValue{4, {1, 2, 3}}},
      {L"HKCU\\Software\\X", L"big type", RegistryValue{0xFFFF0001u, {9}}},
  };
  for (const auto& v : values) ASSERT_TRUE(hive.set(v.key, v.name, v.value));
  Bytes text = hive.serialize();
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text[0], 0xFF);
  EXPECT_EQ(text[1], 0xFE);
  RegistryHive back;
  std::string error;
  ASSERT_TRUE(parse(back, text, &error)) << error;
  for (const auto& v : values) {
    const RegistryValue* got = back.find(v.key, v.name);
    ASSERT_NE(got, nullptr) << platform::from_wide(v.name, platform::CodePage::utf8);
    EXPECT_EQ(got->type, v.value.type);
    EXPECT_EQ(got->data, v.value.data) << platform::from_wide(v.name, platform::CodePage::utf8);
  }
  // Parents are made as a real hive has them; regedit's line width holds.
  EXPECT_NE(back.ordered_keys().size(), 0u);
  EXPECT_EQ(back.serialize(), text);
  std::wstring wide = platform::registry_utf16_text(text.data() + 2, text.size() - 2);
  std::size_t start = 0, longest = 0;
  for (std::size_t end; (end = wide.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
    if (end > start && std::wstring(L"\"@[").find(wide[start]) == std::wstring::npos) longest = std::max(longest, end - start);
  EXPECT_LE(longest, 80u);
  EXPECT_NE(wide.find(L"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft]\r\n"), std::wstring::npos);
}

// Wine's regedit as the referee of the format: its export of the reference
// key (written through the registry API under Wine) read by our parser.
TEST(RegistryHiveParse, ReadsWineRegeditExport) {
  Bytes fixture = read_whole(platform::to_wide(ZARN_REGISTRY_TEST_DATA "/wine_regedit_export.reg",
                                               platform::CodePage::utf8));
  ASSERT_FALSE(fixture.empty()) << "missing fixture; see scripts/gen_registry_fixture.sh";
  RegistryHive hive;
  std::string error;
  ASSERT_TRUE(parse(hive, fixture, &error)) << error;
  expect_reference(hive, L"HKEY_CURRENT_USER");
}

#ifndef _WIN32

// ---- The Linux hive files -------------------------------------------------

class RegistryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zarn-registry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    user_ = platform::to_wide(folder_ + "/user.reg", platform::CodePage::utf8);
    machine_ = platform::to_wide(folder_ + "/machine.reg", platform::CodePage::utf8);
    platform::set_environment("ZARN_REGISTRY_USER", user_);
    platform::set_environment("ZARN_REGISTRY_MACHINE", machine_);
  }
  void TearDown() override {
    platform::set_environment("ZARN_REGISTRY_USER", L"");
    platform::set_environment("ZARN_REGISTRY_MACHINE", L"");
    std::string command = "rm -rf '" + folder_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    DIR* dir = opendir(folder_.c_str());
    while (dirent* e = dir ? readdir(dir) : nullptr)
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    if (dir) closedir(dir);
    return names;
  }
  std::string folder_;
  std::wstring user_, machine_;
};

TEST_F(RegistryFiles, WritesReadBackByEitherCaseAndKeepsRootsApart) {
  const std::wstring key = L"SOFTWARE\\Korvane\\Quillmark60";
  ASSERT_TRUE(platform::registry_write(RegistryRoot::current_user, key, L"pathSetupDll", sz(L"C:\\Zarn")));
  ASSERT_TRUE(platform::registry_write(RegistryRoot::current_user, key, L"Режим", dword(2)));
  ASSERT_TRUE(platform::registry_write(RegistryRoot::local_machine, L"SOFTWARE\\Korvane\\Quillmark50",
                                       L"dll_path", sz(L"D:\\Old")));
  // Rewriting a value keeps its first spelling and replaces its data.
  ASSERT_TRUE(platform::registry_write(RegistryRoot::current_user, key, L"PATHSETUPDLL", sz(L"C:\\Новый")));

  std::wstring text;
  std::uint32_t number = 0;
  EXPECT_TRUE(platform::registry_read_string(RegistryRoot::current_user, L"software\\KORVANE\\quillmark60",
                                             L"pathsetupdll", text));
  EXPECT_EQ(text, L"C:\\Новый");
  EXPECT_TRUE(platform::registry_read_dword(RegistryRoot::current_user, key, L"РЕЖИМ", number));
  EXPECT_EQ(number, 2u);
  EXPECT_TRUE(platform::registry_read_string(RegistryRoot::local_machine, L"SOFTWARE\\Korvane\\Quillmark50",
                                             L"dll_path", text));
  EXPECT_EQ(text, L"D:\\Old");
  // Wrong root, wrong type, missing key and missing value.
  EXPECT_FALSE(platform::registry_read_string(RegistryRoot::local_machine, key, L"pathSetupDll", text));
  EXPECT_FALSE(platform::registry_read_dword(RegistryRoot::current_user, key, L"pathSetupDll", number));
  EXPECT_FALSE(platform::registry_read_string(RegistryRoot::current_user, key, L"Режим", text));
  EXPECT_FALSE(platform::registry_read_string(RegistryRoot::current_user, L"SOFTWARE\\None", L"x", text));
  EXPECT_FALSE(platform::registry_read_string(RegistryRoot::current_user, key, L"missing", text));

  // The file is a regedit export, value names as first written.
  RegistryHive hive;
  ASSERT_TRUE(parse(hive, read_whole(user_)));
  const auto keys = hive.ordered_keys();
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back()->path, L"HKEY_CURRENT_USER\\SOFTWARE\\Korvane\\Quillmark60");
  EXPECT_EQ(keys.back()->ordered_values().front()->name, L"pathSetupDll");
  // Nothing left beside the hives; the user's hive is the owner's only.
  EXPECT_EQ(entries().size(), 2u);
  struct stat state {};
  ASSERT_EQ(stat(platform::from_wide(user_, platform::CodePage::utf8).c_str(), &state), 0);
  EXPECT_EQ(state.st_mode & 0777, 0600u);
}

TEST_F(RegistryFiles, GeneratorEntropyValuesOfFullSize) {
  RegistryValue counter = multi({std::wstring(125000, L'7'), L"1"});
  ASSERT_GE(counter.data.size(), 250000u);
  const std::wstring perflib = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Perflib\\CurrentLanguage";
  ASSERT_TRUE(platform::registry_write(RegistryRoot::local_machine, perflib, L"Counter", counter));
  ASSERT_TRUE(platform::registry_write(RegistryRoot::local_machine, L"SOFTWARE\\Microsoft\\Cryptography\\RNG",
                                       L"Seed", RegistryValue{platform::registry_binary, Bytes(80, 0x5A)}));
  RegistryValue got;
  ASSERT_TRUE(platform::registry_read(RegistryRoot::local_machine, perflib, L"Counter", got));
  EXPECT_EQ(got.type, platform::registry_multi_sz);
  EXPECT_EQ(got.data, counter.data);
  ASSERT_TRUE(platform::registry_read(RegistryRoot::local_machine, L"software\\microsoft\\cryptography\\rng",
                                      L"seed", got));
  EXPECT_EQ(got.data, Bytes(80, 0x5A));
}

TEST_F(RegistryFiles, MalformedHiveIsNeitherReadNorReplaced) {
  const Bytes broken = as_bytes(
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n"
      "\"kept\"=\"yes\"\r\n\"typo\"=dwrod:1\r\n");
  write_whole(user_, broken);
  std::wstring text;
  EXPECT_FALSE(platform::registry_read_string(RegistryRoot::current_user, L"Software\\X", L"kept", text));
  EXPECT_FALSE(platform::registry_write(RegistryRoot::current_user, L"Software\\X", L"new", sz(L"v")));
  EXPECT_EQ(read_whole(user_), broken);
  EXPECT_EQ(entries().size(), 1u);
}

TEST_F(RegistryFiles, AHiveRewrittenInPlaceIsReadAnew) {
  // Same size, same file, within one clock tick: only the contents differ.
  auto hive_text = [](char digit) {
    return as_bytes(std::string("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n"
                                "\"v\"=\"") + digit + "\"\r\n");
  };
  std::wstring text;
  for (char digit : {'1', '2', '1', '3'}) {
    write_whole(user_, hive_text(digit));
    ASSERT_TRUE(platform::registry_read_string(RegistryRoot::current_user, L"Software\\X", L"v", text));
    EXPECT_EQ(text, std::wstring(1, static_cast<wchar_t>(digit)));
  }
  // A hive that turns malformed is not read from what was parsed before.
  write_whole(user_, as_bytes("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n"
                              "\"v\"=dwrod:1\r\n"));
  EXPECT_FALSE(platform::registry_read_string(RegistryRoot::current_user, L"Software\\X", L"v", text));
  std::remove(platform::from_wide(user_, platform::CodePage::utf8).c_str());
  EXPECT_FALSE(platform::registry_read_string(RegistryRoot::current_user, L"Software\\X", L"v", text));
}

TEST_F(RegistryFiles, ASettledHiveRewrittenInPlaceIsReadAnew) {
  // Once the file's last change is seconds old its stamp alone serves; a
  // later rewrite in place, of the same size, must still be seen.
  auto hive_text = [](char digit) {
    return as_bytes(std::string("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n"
                                "\"v\"=\"") + digit + "\"\r\n");
  };
  write_whole(user_, hive_text('1'));
  std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  std::wstring text;
  for (int read = 0; read < 2; ++read) {
    ASSERT_TRUE(platform::registry_read_string(RegistryRoot::current_user, L"Software\\X", L"v", text));
    EXPECT_EQ(text, L"1");
  }
  write_whole(user_, hive_text('2'));
  ASSERT_TRUE(platform::registry_read_string(RegistryRoot::current_user, L"Software\\X", L"v", text));
  EXPECT_EQ(text, L"2");
}

TEST_F(RegistryFiles, FailedReplaceKeepsTheOldHive) {
  ASSERT_TRUE(platform::registry_write(RegistryRoot::current_user, L"Software\\X", L"a", sz(L"1")));
  const Bytes before = read_whole(user_);
  // A read-only folder: the new file beside the hive cannot be made.
  ASSERT_EQ(chmod(folder_.c_str(), 0500), 0);
  bool wrote = platform::registry_write(RegistryRoot::current_user, L"Software\\X", L"b", sz(L"2"));
  ASSERT_EQ(chmod(folder_.c_str(), 0700), 0);
  if (geteuid() != 0) {
    EXPECT_FALSE(wrote);
  }
  if (!wrote) {
    EXPECT_EQ(read_whole(user_), before);
  }
  std::wstring text;
  EXPECT_TRUE(platform::registry_read_string(RegistryRoot::current_user, L"Software\\X", L"a", text));
  EXPECT_EQ(text, L"1");
}

TEST_F(RegistryFiles, UserHiveDefaultsUnderXdgConfigHome) {
  platform::set_environment("ZARN_REGISTRY_USER", L"");
  const std::wstring saved = platform::environment("XDG_CONFIG_HOME");
  platform::set_environment("XDG_CONFIG_HOME", platform::to_wide(folder_, platform::CodePage::utf8));
  bool wrote = platform::registry_write(RegistryRoot::current_user, L"Software\\X", L"v", dword(5));
  platform::set_environment("XDG_CONFIG_HOME", saved);
  ASSERT_TRUE(wrote);
  RegistryHive hive;
  ASSERT_TRUE(parse(hive, read_whole(platform::to_wide(folder_ + "/zarn/user.reg", platform::CodePage::utf8))));
  EXPECT_EQ(hive.find(L"HKCU\\Software\\X", L"V")->data, dword(5).data);
}

#else

// ---- The real registry (under Wine: the test prefix's) --------------------

namespace {

// Runs a program with an argument list and waits for it.
DWORD run_and_wait(std::wstring command_line) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, &command_line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return 0xFFFFFFFF;
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

std::wstring temporary_file(const wchar_t* stem) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + stem + std::to_wstring(GetCurrentProcessId()) + L".reg";
}

}  // namespace

TEST(RegistryWindows, WritesReferenceKeyAndRegeditExportsItAsWeParseIt) {
  const std::wstring base = kReferenceKey;
  RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str());
  for (const auto& r : reference_values()) {
    std::wstring key = base + (r.subkey[0] ? std::wstring(L"\\") + r.subkey : L"");
    ASSERT_TRUE(platform::registry_write(RegistryRoot::current_user, key, r.name, r.value));
  }
  for (const auto& r : reference_values()) {
    std::wstring key = base + (r.subkey[0] ? std::wstring(L"\\") + r.subkey : L"");
    RegistryValue got;
    ASSERT_TRUE(platform::registry_read(RegistryRoot::current_user, key, r.name, got));
    EXPECT_EQ(got.type, r.value.type);
    EXPECT_EQ(got.data, r.value.data);
  }
  // The live referee: regedit's export of what we wrote.
  const std::wstring file = temporary_file(L"zarn-export-");
  ASSERT_EQ(run_and_wait(L"regedit.exe /E \"" + file + L"\" \"HKEY_CURRENT_USER\\" + base + L"\""), 0u);
  Bytes exported = read_whole(file);
  DeleteFileW(file.c_str());
  RegistryHive hive;
  std::string error;
  ASSERT_TRUE(parse(hive, exported, &error)) << error;
  expect_reference(hive, L"HKEY_CURRENT_USER");
}

// regedit as the referee of our writer: it imports what we serialise.
TEST(RegistryWindows, RegeditImportsWhatWeSerialize) {
  const std::wstring base = L"HKEY_CURRENT_USER\\Software\\ZarnTest\\Imported";
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\ZarnTest\\Imported");
  RegistryHive hive;
  for (const auto& r : reference_values())
    ASSERT_TRUE(hive.set(base + (r.subkey[0] ? std::wstring(L"\\") + r.subkey : L""), r.name, r.value));
  const std::wstring file = temporary_file(L"zarn-import-");
  write_whole(file, hive.serialize());
  ASSERT_EQ(run_and_wait(L"regedit.exe /S \"" + file + L"\""), 0u);
  DeleteFileW(file.c_str());
  for (const auto& r : reference_values()) {
    std::wstring key = L"Software\\ZarnTest\\Imported" + (r.subkey[0] ? std::wstring(L"\\") + r.subkey : L"");
    RegistryValue got;
    ASSERT_TRUE(platform::registry_read(RegistryRoot::current_user, key, r.name, got))
        << platform::from_wide(r.name, platform::CodePage::utf8);
    EXPECT_EQ(got.type, r.value.type);
    EXPECT_EQ(got.data, r.value.data) << platform::from_wide(r.name, platform::CodePage::utf8);
  }
}

TEST(RegistryWindows, NamesIgnoreCaseAndMissingEntriesAreFalse) {
  const std::wstring key = L"Software\\ZarnTest\\Case";
  ASSERT_TRUE(platform::registry_write(RegistryRoot::current_user, key, L"Режим", dword(3)));
  std::uint32_t number = 0;
  EXPECT_TRUE(platform::registry_read_dword(RegistryRoot::current_user, L"SOFTWARE\\zarntest\\CASE", L"РЕЖИМ",
                                            number));
  EXPECT_EQ(number, 3u);
  std::wstring text;
  EXPECT_FALSE(platform::registry_read_string(RegistryRoot::current_user, key, L"Режим", text));  // a DWORD
  EXPECT_FALSE(platform::registry_read_dword(RegistryRoot::current_user, key, L"missing", number));
  EXPECT_FALSE(platform::registry_read_dword(RegistryRoot::current_user, L"Software\\ZarnTest\\None", L"x", number));
}

TEST(RegistryWindows, ThirtyTwoBitViewAndLargeMultiString) {
  // The suite's settings sit in the 32-bit view: a 64-bit program reaches
  // them only through it.
  const std::wstring key = L"SOFTWARE\\ZarnTest\\View";
  ASSERT_TRUE(platform::registry_write(RegistryRoot::local_machine, key, L"v", dword(32),
                                       platform::RegistryView::registry32));
  std::uint32_t number = 0;
  EXPECT_TRUE(platform::registry_read_dword(RegistryRoot::local_machine, key, L"v", number,
                                            platform::RegistryView::registry32));
  EXPECT_EQ(number, 32u);
#ifdef _WIN64
  EXPECT_FALSE(platform::registry_read_dword(RegistryRoot::local_machine, key, L"v", number));
#endif
  RegistryValue counter = multi({std::wstring(125000, L'7'), L"1"});
  ASSERT_GE(counter.data.size(), 250000u);
  ASSERT_TRUE(platform::registry_write(RegistryRoot::local_machine, key, L"Counter", counter));
  RegistryValue got;
  ASSERT_TRUE(platform::registry_read(RegistryRoot::local_machine, key, L"Counter", got));
  EXPECT_EQ(got.type, platform::registry_multi_sz);
  EXPECT_EQ(got.data, counter.data);
}

#endif
