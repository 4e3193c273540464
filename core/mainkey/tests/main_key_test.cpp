// The main key: gk.db3 / uz.db3 (fixtures made by the independent cipher
// model, gen_fixtures.py), the "test" key, generation, key files, and the
// copy on simulated tablets and tokens.
#include "core/mainkey/main_key.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "base/checksums.h"
#include "core/carrier/context_carrier.h"
#include "core/carrier/token.h"
#include "core/generator/generator.h"
#include "core/gost/cipher/gost_cipher_builtin.h"
#include "core/result_codes.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "testing/carrier_fixture.h"
#include "testing/file_fault_table.h"

namespace carrier_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, not an error, so a wrong data directory
// shows up later as a failed load in whichever test asked for the file.
Bytes read_data(const std::string& name) {
  std::ifstream in(std::string(MAINKEY_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file holds the key as hex digits; two digits make one byte, so "0aff" becomes 0x0A, 0xFF.
// Reading stops at the first white space, and the i + 1 bound drops an odd last digit instead of
// reading half a byte.
Bytes model_key() {
  std::ifstream in(std::string(MAINKEY_TEST_DATA_DIR) + "/key.txt");
  std::string text;
  in >> text;
  Bytes key;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) key.push_back(std::stoi(text.substr(i, 2), nullptr, 16));
  return key;
}

// Owns one heap-allocated cipher context. The destructor body runs before the unique_ptr frees the
// memory, so the key is wiped while the context still exists. key() copies out the current 32 key
// bytes; tests read it after a failed load as well, where it must give zeros.
struct Ctx {
  std::unique_ptr<gost_cipher_ctx> ctx{new gost_cipher_ctx()};
  ~Ctx() { gost_cipher_wipe(ctx.get()); }
  Bytes key() const {
    Bytes out(32);
    gost_cipher_key_get(ctx.get(), out.data());
    return out;
  }
};

// Puts bytes straight on disk, bypassing main_key_file_write, so that tests can plant malformed or
// older files. It truncates an existing file but does not create directories: the parent must
// exist.
void write_file(const std::wstring& path, const Bytes& bytes) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Joins the XOR shares of a record. The part count comes from byte 1 and the parts start after the
// 6-byte header: with part_size 32, part 1 begins at 6 + 32 = 38. The caller must pass a record
// that really holds 6 + count * part_size bytes, because no size is checked here.
Bytes xor_of(const std::uint8_t* record, int part_size) {
  Bytes out(part_size, 0);
  for (int p = 0; p < record[1]; ++p)
    for (int i = 0; i < part_size; ++i) out[i] ^= record[6 + p * part_size + i];
  return out;
}

class MainKey : public SimTest {
 protected:
  // Generating a key and reading one from a carrier both draw random bytes, so the generator has
  // to be initialised and seeded before a test body runs. The seed wraps at 256 (i = 7 gives 270,
  // stored as 14), and its 72 bytes are all different because 37 is odd.
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_EQ(generator_init(), CR_OK);
    std::uint8_t seed[72];
    for (int i = 0; i < 72; ++i) seed[i] = static_cast<std::uint8_t>(i * 37 + 11);
    ASSERT_EQ(generator_seed(seed, 72), CR_OK);
  }

  // A successful load through this helper replaces the fixture's copy_, which later carrier and
  // file writes in the same test take as their S-box record. Tests that must keep copy_ call
  // main_key_load_records with a copy of their own. A null `loaded` is redirected to a local, so
  // the loader gets a valid pointer either way.
  cr_result load(Ctx& c, const wchar_t* gk, const wchar_t* uz, const char* password, bool* loaded = nullptr,
                 CarrierPages* carrier = nullptr) {
    core::MainKeySource source;
    source.gk_path = gk;
    source.uz_path = uz;
    source.password = password;
    source.carrier = carrier;
    bool ignored = false;
    return core::main_key_load(c.ctx.get(), source, &copy_, loaded != nullptr ? loaded : &ignored);
  }

  // A context keyed with the model's plain key and S-box.
  void key_with_fixture(Ctx& c) {
    // Overwrites gk.db3 and uz.db3 in the test's directory and, as a side effect, leaves the
    // 518-byte S-box record in copy_. The ASSERT returns from this helper alone; the calling test
    // goes on.
    write_file(path("gk.db3"), read_data("gk_plain.db3"));
    write_file(path("uz.db3"), read_data("uz.db3"));
    ASSERT_EQ(load(c, path("gk.db3").c_str(), path("uz.db3").c_str(), ""), CR_OK);
  }

  // The S-box record of the last load that keyed a context in this test. Its contents depend on
  // the order of the loads: 518 bytes after a load from files, 70 after one from a carrier.
  core::SboxCopy copy_;
};

TEST_F(MainKey, FilesMadeByTheModelLoadTheModelsKey) {
  write_file(path("uz.db3"), read_data("uz.db3"));
  write_file(path("plain.db3"), read_data("gk_plain.db3"));
  write_file(path("protected.db3"), read_data("gk_protected.db3"));
  for (const char* name : {"plain.db3", "protected.db3"}) {
    Ctx c;
    bool loaded = false;
    // The names are compared by content, since == on two char pointers would compare addresses.
    // The plain key needs an empty password; anything else would give 24.
    const char* password = std::strcmp(name, "plain.db3") == 0 ? "" : "secret";
    ASSERT_EQ(load(c, path(name).c_str(), path("uz.db3").c_str(), password, &loaded), CR_OK) << name;
    EXPECT_TRUE(loaded);
    EXPECT_EQ(hex(c.key()), hex(model_key())) << name;
    EXPECT_EQ(copy_.size, 518);
    // The copy is the file's record byte for byte, with its separate parts, and not a joined or
    // rebuilt S-box.
    EXPECT_EQ(hex(Bytes(copy_.record, copy_.record + 518)), hex(read_data("uz.db3")));
  }
}

// Codes of a load from files, each case on its own gk.db3 / uz.db3.
TEST_F(MainKey, FileLoadCodes) {
  Bytes plain = read_data("gk_plain.db3");
  Bytes protected_key = read_data("gk_protected.db3");
  Bytes sbox = read_data("uz.db3");
  // Takes the record by value, so each case alters its own copy and the fixtures stay intact for
  // the rows after it.
  auto with = [](Bytes b, int at, std::uint8_t v) { b[at] = v; return b; };
  // The sizes follow from the part count: 8 key parts need 6 + 8 * 32 = 262 bytes, so 261 is
  // short, and 8 S-box parts need 6 + 8 * 64 = 518, so 517 is short. With both files missing the
  // code is 22, not 21, because the S-box file is read first.
  struct Case {
    const char* what;
    Bytes gk;  // empty: no file
    Bytes uz;
    const char* password;
    int code;
  } cases[] = {
      {"plain, no password", plain, sbox, "", 0},
      {"plain, null password", plain, sbox, nullptr, 0},
      {"plain with a password", plain, sbox, "x", 24},
      {"protected, empty password", protected_key, sbox, "", 24},
      {"protected, null password", protected_key, sbox, nullptr, 24},
      {"protected, wrong password", protected_key, sbox, "Secret", 23},
      {"protected, right password", protected_key, sbox, "secret", 0},
      {"gk count 0", with(plain, 1, 0), sbox, "", 21},
      {"gk count 101", with(plain, 1, 101), sbox, "", 21},
      {"gk of 261 bytes", Bytes(plain.begin(), plain.end() - 1), sbox, "", 21},
      {"gk of one byte", Bytes(plain.begin(), plain.begin() + 1), sbox, "", 21},
      {"gk type 0x30", with(plain, 0, 0x30), sbox, "", 21},
      {"gk check value", with(plain, 2, plain[2] ^ 1), sbox, "", 23},
      {"gk missing", {}, sbox, "", 21},
      {"uz count 0", plain, with(sbox, 1, 0), "", 22},
      {"uz count 101", plain, with(sbox, 1, 101), "", 22},
      {"uz of 517 bytes", plain, Bytes(sbox.begin(), sbox.end() - 1), "", 22},
      {"uz missing", plain, {}, "", 22},
      {"both missing", {}, {}, "", 22},
  };
  int n = 0;
  for (const Case& t : cases) {
    // The increment sits in the second name only, so both files of a case carry the same number.
    // Separate names keep a "missing" case from finding the file of an earlier case, or the gk.db3
    // and uz.db3 that key_with_fixture writes.
    std::wstring gk = path("gk" + std::to_string(n) + ".db3");
    std::wstring uz = path("uz" + std::to_string(n++) + ".db3");
    if (!t.gk.empty()) write_file(gk, t.gk);
    if (!t.uz.empty()) write_file(uz, t.uz);
    Ctx c;
    key_with_fixture(c);  // a failed load must not leave this key behind
    // A marker that no real record has, set after key_with_fixture because that call stores 518.
    // Finding 7 again shows that a failed load did not touch the copy.
    copy_.size = 7;
    bool loaded = true;
    EXPECT_EQ(load(c, gk.c_str(), uz.c_str(), t.password, &loaded), t.code) << t.what;
    if (t.code == 0) {
      EXPECT_TRUE(loaded) << t.what;
      EXPECT_EQ(hex(c.key()), hex(model_key())) << t.what;
      EXPECT_EQ(copy_.size, 518) << t.what;
    } else {
      EXPECT_FALSE(loaded) << t.what;
      // The context held the model's key before this load, so zeros prove that the failure wiped
      // it and did not merely skip the keying.
      EXPECT_EQ(hex(c.key()), hex(Bytes(32, 0))) << t.what;
      EXPECT_EQ(copy_.size, 7) << t.what;
    }
  }
}

// "test" is a key of its own only when both paths are exactly "test".
TEST_F(MainKey, PathsThatNameNoFile) {
  // The code and the flag are separate results. The three rows with an empty path return 0 but
  // load nothing, so a caller has to look at `loaded` as well before using the context. Null means
  // "not given" and is an error here, unlike an empty string.
  struct Case {
    const wchar_t* gk;
    const wchar_t* uz;
    int code;
    bool loaded;
  } cases[] = {
      {L"test", L"test", 0, true},
      {L"test", L"Test", 22, false},  // files of those names, absent here
      {L"Test", L"test", 22, false},
      {L"", L"", 0, false},
      {L"test", L"", 0, false},
      {L"", L"uz.db3", 0, false},
      {nullptr, nullptr, 29, false},  // no files and no carrier
      {L"test", nullptr, 32, false},
  };
  for (const Case& t : cases) {
    Ctx c;
    copy_ = core::SboxCopy{};
    // Starts as the opposite of what is expected, so the load has to write the flag itself, also
    // on the paths that return 22, 29 or 32.
    bool loaded = !t.loaded;
    // The password is not empty on purpose. A plain key loaded from a file would refuse it with
    // 24, while the "test" key has to load regardless.
    EXPECT_EQ(load(c, t.gk, t.uz, "ignored for test", &loaded), t.code);
    EXPECT_EQ(loaded, t.loaded);
    if (t.loaded) {
      Ctx builtin;
      ASSERT_EQ(gost_cipher_load_key(builtin.ctx.get(), gost_cipher_builtin_key_record, 262,
                                     gost_cipher_builtin_sbox_record, 518, nullptr),
                GOST_CIPHER_OK);
      EXPECT_EQ(hex(c.key()), hex(builtin.key()));
      EXPECT_EQ(copy_.size, 518);
      EXPECT_EQ(std::memcmp(copy_.record, gost_cipher_builtin_sbox_record, 518), 0);
    }
  }
}

TEST_F(MainKey, TheTestKeyComesFromTheSettings) {
  Bytes gk = read_data("gk_plain.db3");
  Bytes uz = read_data("uz.db3");
  // The settings hold bare pointers into gk and uz, so both vectors must outlive the load. Getting
  // the model's key back shows that these records were used in place of the process-wide default.
  core::MainKeySettings settings{gk.data(), gk.size(), uz.data(), uz.size()};
  Ctx c;
  core::MainKeySource source;
  source.gk_path = L"test";
  source.uz_path = L"test";
  bool loaded = false;
  ASSERT_EQ(core::main_key_load(c.ctx.get(), source, &copy_, &loaded, settings), CR_OK);
  EXPECT_EQ(hex(c.key()), hex(model_key()));
}

TEST_F(MainKey, TheTestKeySettingDefaultsToTheBuiltInRecords) {
  core::MainKeySettings settings;
  core::MainKeySettingsStorage storage;
  EXPECT_FALSE(core::main_key_settings_from_registry(settings, storage));
  // Compares addresses, not contents: in this case the settings point at the cipher engine's own
  // arrays and nothing in `storage` is referred to.
  EXPECT_EQ(settings.test_key_record, gost_cipher_builtin_key_record);
  EXPECT_EQ(settings.test_sbox_record, gost_cipher_builtin_sbox_record);
}

#ifndef _WIN32
// The machine hive is a file of this process's own on Linux (under Wine the
// registry is shared by every test process, so the values are not set there).
TEST_F(MainKey, TheTestKeySettingNamesItsFiles) {
  // The process number in the name keeps test processes running side by side from sharing a hive,
  // and the removal clears one left by an earlier process with the same number.
  const std::string hive = "main-key-setting-" + std::to_string(::getpid()) + ".reg";
  std::remove(hive.c_str());
  ASSERT_TRUE(platform::set_environment("ZARN_REGISTRY_MACHINE", platform::to_wide(hive, platform::CodePage::utf8)));
  const wchar_t* key = L"SOFTWARE\\Korvane\\Quillmark50";
  auto set = [&](const wchar_t* name, const std::string& path) {
    std::wstring text = platform::to_wide(path, platform::CodePage::utf8);
    platform::RegistryValue value;
    value.type = platform::registry_sz;
    // The registry keeps strings as 16-bit units, low byte first, while wchar_t is 32 bits wide on
    // Linux. Each character is therefore split by hand: 'A' (0x41) is stored as 41 00. The two
    // zero bytes after the loop are the terminator.
    for (wchar_t c : text) {
      value.data.push_back(static_cast<std::uint8_t>(c & 0xFF));
      value.data.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
    }
    value.data.push_back(0);
    value.data.push_back(0);
    ASSERT_TRUE(platform::registry_write(platform::RegistryRoot::local_machine, key, name, value,
                                         platform::RegistryView::registry32));
  };
  const std::string data = MAINKEY_TEST_DATA_DIR;
  set(L"test_gk_file", data + "/gk_plain.db3");
  set(L"test_uz_file", data + "/uz.db3");

  core::MainKeySettings settings;
  core::MainKeySettingsStorage storage;
  // On success the settings point into `storage`, so it has to stay alive for as long as they are
  // used, and a second call with the same storage overwrites the records.
  ASSERT_TRUE(core::main_key_settings_from_registry(settings, storage));
  Ctx c;
  core::MainKeySource source;
  source.gk_path = L"test";
  source.uz_path = L"test";
  bool loaded = false;
  ASSERT_EQ(core::main_key_load(c.ctx.get(), source, &copy_, &loaded, settings), CR_OK);
  EXPECT_EQ(hex(c.key()), hex(model_key()));

  // Named but unreadable: no test key at all, never the built-in one.
  set(L"test_uz_file", data + "/no-such-file");
  // False is also the answer when the values are absent and the built-in records serve. The return
  // value cannot tell the two cases apart, so the load below does: with record sizes of 0 it has
  // to fail.
  EXPECT_FALSE(core::main_key_settings_from_registry(settings, storage));
  Ctx d;
  EXPECT_NE(core::main_key_load(d.ctx.get(), source, &copy_, &loaded, settings), CR_OK);
  EXPECT_FALSE(loaded);

  // The environment belongs to the whole process, so the override is cleared before the file goes;
  // later tests would otherwise be pointed at this hive.
  platform::set_environment("ZARN_REGISTRY_MACHINE", L"");
  std::remove(hive.c_str());
}
#endif

TEST_F(MainKey, GeneratedKeysLoadWithTheirPassword) {
  Ctx keyed;
  key_with_fixture(keyed);
  const std::string long_password(40, 'q');
  // The two wrong codes mark different stages. 24 means that a password was given for a plain key
  // or left out for a protected one, which the type byte settles; 23 means that a password was
  // tried and the check value did not match. "secreT" shows that case counts.
  struct Case {
    const char* password;
    std::uint8_t type;
    const char* wrong;
    int wrong_code;
  } cases[] = {
      {"", 0x21, "x", 24},
      {nullptr, 0x21, "x", 24},
      {"secret", 0x20, "", 24},
      {"secret", 0x20, "secreT", 23},
      {long_password.c_str(), 0x20, "qqqp", 23},
  };
  for (const Case& t : cases) {
    std::uint8_t record[262];
    ASSERT_EQ(core::main_key_generate(*keyed.ctx, t.password, record), CR_OK);
    EXPECT_EQ(record[0], t.type);
    EXPECT_EQ(record[1], 8);
    // The context that generated keeps its key.
    EXPECT_EQ(hex(keyed.key()), hex(model_key()));
    // The record is loaded under the same S-box it was generated with; the check value is tied to
    // that S-box as well as to the key.
    Bytes uz = read_data("uz.db3");
    core::SboxCopy copy;
    Ctx c;
    EXPECT_EQ(core::main_key_load_records(c.ctx.get(), record, 262, uz.data(), 518, t.password, &copy), CR_OK);
    if (t.type == 0x21) {
      // For a plain record the joined parts are the working key itself. With a password they give
      // only the stored form, so the comparison is limited to type 0x21.
      EXPECT_EQ(hex(c.key()), hex(xor_of(record, 32)));
    }
    Ctx wrong;
    EXPECT_EQ(core::main_key_load_records(wrong.ctx.get(), record, 262, uz.data(), 518, t.wrong, &copy),
              t.wrong_code);
  }
  // Protected with a 40-character password: its first 37 count.
  std::uint8_t record[262];
  ASSERT_EQ(core::main_key_generate(*keyed.ctx, long_password.c_str(), record), CR_OK);
  Bytes uz = read_data("uz.db3");
  core::SboxCopy copy;
  Ctx c;
  // Generated with 40 characters and loaded with 37: 6 + 8 * 32 bytes of record load alike,
  // because the last three characters take no part.
  EXPECT_EQ(core::main_key_load_records(c.ctx.get(), record, 262, uz.data(), 518, std::string(37, 'q').c_str(),
                                        &copy),
            CR_OK);
}

TEST_F(MainKey, GenerationRefusesAZeroFirstPart) {
  Ctx keyed;
  key_with_fixture(keyed);
  std::uint8_t random[9 * 32];
  // The first part becomes 1 to 32, so it is not zero. Later values wrap, and index 255 gives a 0
  // byte, which is accepted: a single zero byte is no reason to refuse.
  for (int i = 0; i < 9 * 32; ++i) random[i] = static_cast<std::uint8_t>(i + 1);
  std::uint8_t record[262];
  ASSERT_EQ(core::main_key_generate_from(*keyed.ctx, "", random, record), CR_OK);
  // Part 0 is R enciphered under the zero key, the other parts as drawn.
  EXPECT_NE(std::memcmp(record + 6, random, 32), 0);
  // Parts 1 to 7 lie at 6 + 32 = 38 and take 7 * 32 = 224 bytes, which ends exactly at 262.
  EXPECT_EQ(std::memcmp(record + 6 + 32, random + 32, 7 * 32), 0);
  // Clears the first part alone and leaves the other seven and R as they were, so the refusal can
  // come only from part 0.
  std::memset(random, 0, 32);
  EXPECT_EQ(core::main_key_generate_from(*keyed.ctx, "", random, record), CR_ERR_GEN_GK);
}

TEST_F(MainKey, GeneratedWrittenAndLoadedAgain) {
  Ctx keyed;
  key_with_fixture(keyed);
  std::uint8_t record[262];
  ASSERT_EQ(core::main_key_generate(*keyed.ctx, "pass word", record), CR_OK);
  std::wstring gk = path("keys/gk.db3");
  std::wstring uz = path("keys/uz.db3");
  // main_key_file_write does not create directories, as the "missing/gk.db3" case below shows, so
  // the folder has to be there first.
  std::filesystem::create_directories(std::filesystem::path(path("keys")));
  write_file(gk, Bytes(10, 0xEE));  // an older file is replaced
  ASSERT_EQ(core::main_key_file_write(gk, record, 262), CR_OK);
  // copy_ still holds the S-box from key_with_fixture, the one the new key was generated under. A
  // different load in between would pair the key with another record.
  ASSERT_EQ(core::main_key_file_write(uz, copy_.record, copy_.size), CR_OK);
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(gk)), 262u);
  // The write goes through a temporary file in the same folder. Counting the entries catches one
  // that was not renamed or removed.
  int entries = 0;
  for (auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path("keys")))) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2);  // nothing left beside them
#ifndef _WIN32
  struct stat info;
  ASSERT_EQ(::stat(std::filesystem::path(gk).c_str(), &info), 0);
  // The mask drops the file-type bits. The old file was made with ordinary permissions, so 0600
  // also shows that it was replaced by a new file and not written into.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
  Ctx c;
  EXPECT_EQ(load(c, gk.c_str(), uz.c_str(), "pass word"), CR_OK);
  // Reuses the context just keyed. The space is part of the password, so leaving it out gives the
  // check-value error.
  EXPECT_EQ(load(c, gk.c_str(), uz.c_str(), "password"), CR_ERR_GK_CHECK);
  // A write that cannot be made leaves no trace and reports 47.
  EXPECT_EQ(core::main_key_file_write(path("missing/gk.db3"), record, 262), CR_ERR_WRITE_FILE);
  EXPECT_EQ(core::main_key_file_write(gk, record, 0), CR_ERR_PARAM);
}

// Every write, sync and rename of a main-key file failing in turn: the old
// file stays byte for byte, nothing is left beside it, 47 comes back.
TEST_F(MainKey, FileWriteFaultsKeepTheOldFile) {
  Ctx keyed;
  key_with_fixture(keyed);
  std::uint8_t record[262];
  ASSERT_EQ(core::main_key_generate(*keyed.ctx, "pass word", record), CR_OK);
  const std::filesystem::path keys(path("keys"));
  std::filesystem::create_directories(keys);
  const std::wstring gk = path("keys/gk.db3");
  std::map<std::string, std::string> before;
  file_faults::run_table(
      {platform::FileStep::write, platform::FileStep::sync, platform::FileStep::rename},
      [&] {
        // Restores the 10-byte old file before a run, and the snapshot follows it so that the
        // comparison covers this content. Taken the other way round, it would describe the result
        // of the previous run.
        write_file(gk, Bytes(10, 0xEE));
        before = file_faults::snapshot(keys);
      },
      [&] { return core::main_key_file_write(gk, record, 262); },
      [&](const file_faults::Fault& fault, int result) {
        EXPECT_EQ(result, CR_ERR_WRITE_FILE) << file_faults::describe(fault);
        EXPECT_EQ(file_faults::snapshot(keys), before) << file_faults::describe(fault);
      });
  // A run that hits a fault leaves 10 bytes, so 262 here shows that the last run wrote the file
  // and that the table did not consist of failures alone.
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(gk)), 262u);
}

// The main key copied to a carrier and read back: pages, codes and shares.
class MainKeyCarrier : public MainKey {
 protected:
  // Generates a key under the fixture S-box, writes it to `carrier` and
  // returns the key a load of the record gives.
  Bytes copy_generated(CarrierPages& carrier, const char* password, std::uint8_t rom[8]) {
    Ctx keyed;
    // Does two jobs: it gives the S-box to generate under and fills copy_, which is then written
    // to the carrier beside the key.
    key_with_fixture(keyed);
    std::uint8_t record[262];
    EXPECT_EQ(core::main_key_generate(*keyed.ctx, password, record), CR_OK);
    EXPECT_EQ(core::main_key_write_carrier(carrier, record, 262, copy_.record, copy_.size, rom), CR_OK);
    // The expected key comes from loading the record, not from XORing its parts, because under a
    // password the stored key differs from the working one. The separate S-box copy leaves copy_
    // as the writer used it.
    Ctx from_record;
    core::SboxCopy unused;
    EXPECT_EQ(core::main_key_load_records(from_record.ctx.get(), record, 262, copy_.record, copy_.size, password,
                                          &unused),
              CR_OK);
    return from_record.key();
  }

  // Both reads of the carrier give records that differ and load the key.
  void read_back_twice(CarrierPages& carrier, const char* password, const Bytes& key) {
    // Two reads are kept side by side because the parts are redrawn on each one. The records must
    // differ while their XOR, and so the loaded key and S-box, stays the same.
    std::uint8_t gk[2][262];
    std::uint8_t uz[2][518];
    std::uint8_t rom[8];
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(core::main_key_read_carrier(carrier, gk[i], uz[i], rom), CR_OK);
      EXPECT_EQ(gk[i][1], 8);
      EXPECT_EQ(uz[i][0], 64);
      EXPECT_EQ(uz[i][1], 8);
      EXPECT_EQ(hex(xor_of(uz[i], 64)), hex(xor_of(read_data("uz.db3").data(), 64)));
      Ctx c;
      core::SboxCopy copy;
      ASSERT_EQ(core::main_key_load_records(c.ctx.get(), gk[i], 262, uz[i], 518, password, &copy), CR_OK);
      EXPECT_EQ(hex(c.key()), hex(key));
    }
    // Equal records would mean that the shares were not drawn afresh, which the key comparisons
    // above could not reveal.
    EXPECT_NE(hex(Bytes(gk[0], gk[0] + 262)), hex(Bytes(gk[1], gk[1] + 262)));
    EXPECT_NE(hex(Bytes(uz[0], uz[0] + 518)), hex(Bytes(uz[1], uz[1] + 518)));
    // Loading straight from the carrier gives the same key; the S-box copy
    // is the 70-byte one-part record.
    Ctx direct;
    bool loaded = false;
    ASSERT_EQ(load(direct, nullptr, nullptr, password, &loaded, &carrier), CR_OK);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(hex(direct.key()), hex(key));
    // 6 header bytes and one 64-byte part. After this helper copy_ no longer holds the 518-byte
    // record from the file.
    EXPECT_EQ(copy_.size, 70);
  }
};

TEST_F(MainKeyCarrier, TabletPagesKeepTheGeneratorBytes) {
  add_tablet("t", 0x0C);
  install_reader(1, "t");
  Bytes shared(32, 0);
  // Fills the generator area with recognisable values, 0xA2 at byte 2 up to 0xB3 at byte 19. The
  // checksum is then taken over bytes 2 to 31 and stored low byte first, so the tablet starts out
  // with a consistent base page.
  for (int i = 2; i < 20; ++i) shared[i] = static_cast<std::uint8_t>(0xA0 + i);
  std::uint16_t crc = crc16_compute(shared.data() + 2, 30);
  shared[0] = static_cast<std::uint8_t>(crc);
  shared[1] = static_cast<std::uint8_t>(crc >> 8);
  set_page("t", 128, shared);
  core::ContextCarrier tablet{{1, false}};
  std::uint8_t rom[8];
  Bytes key = copy_generated(tablet, "pw", rom);
  EXPECT_EQ(rom[0], 0x0C);
  Bytes base = page("t", 128);
  // The main-key write has to change the headers and the checksum in this page, yet carry these 18
  // bytes over unchanged.
  EXPECT_EQ(hex(Bytes(base.begin() + 2, base.begin() + 20)), hex(Bytes(shared.begin() + 2, shared.begin() + 20)));
  EXPECT_EQ(base[20], 64);
  EXPECT_EQ(base[26], 0x20);
  crc = crc16_compute(base.data() + 2, 30);
  // The shift binds tighter than the |, so this is low byte + high byte * 256. The checksum must
  // match the new contents, since the old one covered empty headers.
  EXPECT_EQ(base[0] | base[1] << 8, crc);
  Bytes sbox = xor_of(read_data("uz.db3").data(), 64);
  // The carrier holds the joined S-box, not the file's eight parts: its first 32 bytes at 128 + 32
  // = 160 and the rest at 128 + 64 = 192.
  EXPECT_EQ(hex(page("t", 160)), hex(Bytes(sbox.begin(), sbox.begin() + 32)));
  EXPECT_EQ(hex(page("t", 192)), hex(Bytes(sbox.begin() + 32, sbox.end())));
  read_back_twice(tablet, "pw", key);
}

TEST_F(MainKeyCarrier, Family08UsesPagesFromZero) {
  add_tablet("t", 0x08);
  install_reader(2, "t");
  core::ContextCarrier tablet{{2, false}};
  std::uint8_t rom[8];
  Bytes key = copy_generated(tablet, "", rom);
  EXPECT_EQ(page("t", 0)[26], 0x21);
  EXPECT_EQ(page("t", 0)[20], 64);
  Bytes sbox = xor_of(read_data("uz.db3").data(), 64);
  EXPECT_EQ(hex(page("t", 32)), hex(Bytes(sbox.begin(), sbox.begin() + 32)));
  EXPECT_EQ(hex(page("t", 64)), hex(Bytes(sbox.begin() + 32, sbox.end())));
  // Page 128 is the base for the other families. Finding it still zero shows that nothing was
  // written there for family 0x08.
  EXPECT_EQ(hex(page("t", 128)), hex(Bytes(32, 0)));
  read_back_twice(tablet, "", key);
}

TEST_F(MainKeyCarrier, OnTheToken) {
  add_carrier_rom("tok", {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  set_pcsc_readers("AMICON Token|tok\n");
  // The simulated carrier and the reader list have to be in place before this call, which looks
  // for the token among them.
  ASSERT_EQ(core::token_open(), CR_OK);
  core::ContextCarrier token{{0, true}};
  std::uint8_t rom[8];
  Bytes key = copy_generated(token, "token pw", rom);
  // The family byte is 0x06, although the identifier planted above starts with 0x11.
  EXPECT_EQ(rom[0], 0x06);
  read_back_twice(token, "token pw", key);
}

TEST_F(MainKeyCarrier, Faults) {
  add_tablet("t", 0x0C);
  install_reader(1, "t");
  core::ContextCarrier tablet{{1, false}};
  std::uint8_t rom[8];
  // Leaves a good plain key on the tablet.
  copy_generated(tablet, "", rom);
  std::uint8_t gk[262];
  std::uint8_t uz[518];
  Ctx c;

  // Writes: one failed round is retried, a carrier that never takes them is 35.
  set_faults("t", "write_fail=1\n");
  // The retry hides the single failure, so the checks inside copy_generated pass. The tablet now
  // holds a new key, again without a password.
  copy_generated(tablet, "", rom);
  set_faults("t", "write_fail=40\n");
  Ctx keyed;
  // Needed for the S-box as much as for the key: the writes below pass copy_ as their S-box
  // record.
  key_with_fixture(keyed);
  std::uint8_t record[262];
  ASSERT_EQ(core::main_key_generate(*keyed.ctx, "", record), CR_OK);
  EXPECT_EQ(core::main_key_write_carrier(tablet, record, 262, copy_.record, copy_.size, rom), CR_ERR_WRITE_TM);
  set_faults("t", "bad_readback=40\n");
  EXPECT_EQ(core::main_key_write_carrier(tablet, record, 262, copy_.record, copy_.size, rom), CR_ERR_WRITE_TM);
  set_faults("t", "");
  // The records are valid apart from the size passed. A count of 8 calls for 262 and 518 bytes, so
  // 261, 200 and 517 are all too short and give 32.
  EXPECT_EQ(core::main_key_write_carrier(tablet, record, 261, copy_.record, copy_.size, rom), CR_ERR_PARAM);
  EXPECT_EQ(core::main_key_write_carrier(tablet, record, 200, copy_.record, copy_.size, rom), CR_ERR_PARAM);
  EXPECT_EQ(core::main_key_write_carrier(tablet, record, 262, copy_.record, 517, rom), CR_ERR_PARAM);

  // Reads and loads.
  set_faults("t", "read_fail=1\n");  // the second try reads
  EXPECT_EQ(core::main_key_read_carrier(tablet, gk, uz, rom), CR_OK);
  set_faults("t", "read_fail=40\n");
  EXPECT_EQ(core::main_key_read_carrier(tablet, gk, uz, rom), CR_ERR_READ_TM);
  set_faults("t", "absent=1\n");
  EXPECT_EQ(load(c, nullptr, nullptr, "", nullptr, &tablet), CR_ERR_NO_TM);
  set_faults("t", "");
  Bytes base = page("t", 128);
  // Type 0x22 lies within the record's general range 0x20 to 0x2F, but a carrier may hold only
  // 0x20 or 0x21. The checksum bytes are not updated, and the result is still the header's own
  // code.
  set_page("t", 128, [&] { Bytes b = base; b[26] = 0x22; return b; }());
  EXPECT_EQ(core::main_key_read_carrier(tablet, gk, uz, rom), CR_ERR_READ_GK);
  // Starts again from the saved page, so the bad type of the step before is gone and only the
  // S-box header is wrong.
  set_page("t", 128, [&] { Bytes b = base; b[20] = 63; return b; }());
  EXPECT_EQ(load(c, nullptr, nullptr, "", nullptr, &tablet), CR_ERR_READ_UZ);
  set_page("t", 128, base);
  // The key on the tablet is plain, so any password is refused with 24 before its value matters.
  EXPECT_EQ(load(c, nullptr, nullptr, "wrong", nullptr, &tablet), CR_ERR_PASSWORD);
  // 128 + 96 = 224 is the page of the stored key. One flipped bit leaves the headers valid, so the
  // pages still read and only the check value exposes the change.
  Bytes stored = page("t", 224);
  stored[0] ^= 1;
  set_page("t", 224, stored);
  EXPECT_EQ(load(c, nullptr, nullptr, "", nullptr, &tablet), CR_ERR_GK_CHECK);

  // A family that holds no main key.
  add_tablet("other", 0x01);
  // The carrier object names a reader, not a tablet, so the same `tablet` now reaches the new one.
  // The unsuitable family is reported as 35 when writing and as 31 when reading.
  install_reader(1, "other");
  EXPECT_EQ(core::main_key_write_carrier(tablet, record, 262, copy_.record, copy_.size, rom), CR_ERR_WRITE_TM);
  EXPECT_EQ(core::main_key_read_carrier(tablet, gk, uz, rom), CR_ERR_READ_TM);
}

}  // namespace
}  // namespace carrier_test
