// The signature-key exports on key files and simulated tablets: generation
// with a new key password, under a master key or into carrier slots,
// loading back (and the fixture keys of the independent models), the
// argument rules and their codes, the master key and its record, the
// reserve key, one-time key pairs and the key objects.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "base/checksums.h"
#include "core/api/context.h"
#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/generator/generator_testing.h"
#include "core/result_codes.h"
#include "core/signkey/key_password.h"
#include "core/signkey/tests/signkey_test_support.h"
#include "testing/carrier_fixture.h"

namespace {

using signkey_test::Bytes;
using signkey_test::fixture_key;
using signkey_test::fixture_values;
using signkey_test::read_data;

class SignKeyExports : public carrier_test::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_TRUE(core::library_startup());
    seed();
  }
  void TearDown() override {
    for (cr_handle handle : opened_) cr_uninit(handle);
    generator_testing::forget_seed();
    SimTest::TearDown();
  }
  static void seed() {
    std::uint8_t state[GENERATOR_STATE_SIZE];
    for (int i = 0; i < 72; ++i) state[i] = static_cast<std::uint8_t>(i * 29 + 3);
    generator_testing::set_state(state, true);
  }

  cr_handle open(int mode, const char* gk = "", const char* uz = "") {
    int flags = 0;
    cr_handle handle = 0;
    cr_init(mode, gk, uz, "", nullptr, nullptr, &flags, &handle);
    if (handle != 0) opened_.push_back(handle);
    return handle;
  }
  cr_handle tablet_context(std::uint8_t family) {
    add_tablet("t", family);
    install_reader(1, "t");
    return open(1);
  }
  cr_handle main_key_context() {
    const std::string data = MAINKEY_TEST_DATA_DIR;
    return open(0, (data + "/gk_plain.db3").c_str(), (data + "/uz.db3").c_str());
  }
  std::string file(const std::string& name) const {
    return (std::filesystem::path(folder_) / name).string();
  }
  static Bytes contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void put(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // "x y letter" of a public key, which is closed.
  static std::string public_text(cr_handle pubkey) {
    std::uint8_t record[256] = {};
    char id[64];
    int id_size = sizeof id, record_size = sizeof record;
    EXPECT_EQ(cr_pkey_getinfo(pubkey, id, &id_size, record, &record_size), CR_OK);
    cr_pkey_close(pubkey);
    return hex_encode(record, 32) + " " + hex_encode(record + 64, 32) + " " +
           static_cast<char>(record[254]);
  }
  static std::string public_of(cr_handle key) {
    cr_handle pubkey = 0;
    EXPECT_EQ(cr_gen_pubkey(0, key, &pubkey), CR_OK);
    return pubkey != 0 ? public_text(pubkey) : "";
  }
  // The key's parameter-set letter.
  static int set_of(cr_handle key) {
    int set = 0;
    EXPECT_EQ(cr_get_param(key, CR_PARAM_PARAMSET, &set), CR_OK);
    return set;
  }

  // Loads a file key with its password; the key handle, or 0.
  cr_result load_file(cr_handle context, const char* password, int length, const std::string& path,
                      cr_handle* key, std::string* id = nullptr) {
    char buffer[40] = {};
    int size = sizeof buffer;
    cr_result result = cr_load_elgkey(context, password, length, path.c_str(), 0, nullptr, nullptr, buffer, &size,
                                      key);
    if (result == CR_OK && id != nullptr) *id = std::string(buffer, static_cast<std::size_t>(size));
    return result;
  }
  cr_result load_slot(cr_handle context, int slot, cr_handle* key, const void* record = nullptr) {
    char id[40];
    int size = sizeof id;
    if (record != nullptr)
      return cr_load_elgkey_mk_ext(context, record, 108, nullptr, 0, nullptr, nullptr, id, &size, slot, key);
    return cr_load_elgkey_ext(context, nullptr, 0, nullptr, 0, nullptr, nullptr, id, &size, slot, key);
  }

  std::vector<cr_handle> opened_;
};

TEST_F(SignKeyExports, FileKeyWithAGeneratedPassword) {
  cr_handle context = open(0);
  const std::string path = file("user.key");
  char password[16] = {};
  int size = 6;
  cr_handle pubkey = 0;
  EXPECT_EQ(cr_gen_elgkey(context, password, &size, path.c_str(), 0, &pubkey, "USER-01", nullptr, nullptr),
            CR_ERR_BUFFER);
  EXPECT_EQ(size, 7);
  EXPECT_FALSE(std::filesystem::exists(path));
  size = sizeof password;
  ASSERT_EQ(cr_gen_elgkey(context, password, &size, path.c_str(), 0, &pubkey, "USER-01", nullptr, nullptr), CR_OK);
  EXPECT_EQ(size, 6);
  ASSERT_EQ(std::strlen(password), 6u);
  EXPECT_TRUE(key_password_check(password));
  const std::string generated = public_text(pubkey);
  EXPECT_EQ(generated.back(), 'B');
  const Bytes stored = contents(path);
  ASSERT_EQ(stored.size(), 69u);
  EXPECT_EQ(stored[64], 'B');
  EXPECT_EQ(std::string(stored.begin() + 32, stored.begin() + 39), "USER-01");
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif

  // The check character is tested before the file is looked at: a wrong
  // one gives 9 for a file that does not even exist.
  std::string wrong = password;
  wrong[5] = wrong[5] == 'A' ? 'C' : 'A';
  cr_handle key = 0;
  EXPECT_EQ(load_file(context, wrong.c_str(), 6, file("absent.key"), &key), CR_ERR_KEY_PASSWORD);
  EXPECT_EQ(load_file(context, password, 6, file("absent.key"), &key), CR_ERR_OPEN_FILE);
  EXPECT_EQ(load_file(context, password, 5, path, &key), CR_ERR_PARAM);
  EXPECT_EQ(load_file(context, password, 7, path, &key), CR_ERR_PARAM);
  // Another password with a right check character: the check value refuses it.
  std::string other = password[0] == 'A' ? "CCDEF" : "ACDEF";
  other += key_password_check_char(other.c_str());
  EXPECT_EQ(load_file(context, other.c_str(), 6, path, &key), CR_ERR_KEY_PASSWORD);
  EXPECT_EQ(key, 0);

  std::string id;
  ASSERT_EQ(load_file(context, password, 6, path, &key, &id), CR_OK);
  EXPECT_EQ(id, "USER-01");
  EXPECT_EQ(public_of(key), generated);
  EXPECT_EQ(set_of(key), 'B');
  cr_handle again = 0;
  char id_buffer[33];
  int id_size = sizeof id_buffer;
  ASSERT_EQ(cr_read_skey(context, password, 6, path.c_str(), id_buffer, &id_size, &again), CR_OK);
  EXPECT_EQ(public_of(again), generated);

  // A second key never replaces the first.
  size = sizeof password;
  char second[16];
  EXPECT_EQ(cr_gen_elgkey(context, second, &size, path.c_str(), 0, &pubkey, "USER-02", nullptr, nullptr),
            CR_ERR_OPEN_FILE);
  EXPECT_EQ(contents(path), stored);
  int files = 0;
  for (auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder_)))
    files += entry.path().filename().string().rfind("user.key", 0) == 0 ? 1 : 0;
  EXPECT_EQ(files, 1);
}

TEST_F(SignKeyExports, ArgumentRules) {
  cr_handle context = open(0);
  const std::string path = file("k.key");
  char password[16];
  int size = sizeof password;
  cr_handle out = 0;
  char id[40];
  int id_size = sizeof id;
  EXPECT_EQ(cr_gen_elgkey(context, password, &size, path.c_str(), 1, &out, "A", nullptr, nullptr),
            CR_ERR_NOT_AVAILABLE);
  Bytes record(108);
  EXPECT_EQ(cr_gen_elgkey_mk(context, record.data(), 108, path.c_str(), 1, &out, "A", nullptr, nullptr),
            CR_ERR_NOT_AVAILABLE);
  EXPECT_EQ(cr_load_elgkey(context, "ABCDEF", 6, path.c_str(), 1, nullptr, nullptr, id, &id_size, &out),
            CR_ERR_NOT_AVAILABLE);
  EXPECT_EQ(cr_load_elgkey_mk(context, record.data(), 108, path.c_str(), 1, nullptr, nullptr, id, &id_size, &out),
            CR_ERR_NOT_AVAILABLE);

  EXPECT_EQ(cr_gen_elgkey(context, password, &size, path.c_str(), 0, nullptr, "A", nullptr, nullptr), CR_ERR_PARAM);
  EXPECT_EQ(cr_gen_elgkey(context, password, &size, path.c_str(), 0, &out, nullptr, nullptr, nullptr), CR_ERR_PARAM);
  EXPECT_EQ(cr_gen_elgkey(context, password, &size, path.c_str(), 0, &out, "", nullptr, nullptr), CR_ERR_LENGTH);
  EXPECT_EQ(cr_gen_elgkey(context, password, nullptr, path.c_str(), 0, &out, "A", nullptr, nullptr), CR_ERR_PARAM);
  EXPECT_EQ(cr_gen_elgkey(context, nullptr, &size, path.c_str(), 0, &out, "A", nullptr, nullptr), CR_ERR_PARAM);
  EXPECT_EQ(cr_gen_keypair(context, password, &size, nullptr, &out, "A"), CR_ERR_PARAM);
  EXPECT_EQ(cr_gen_keypair_mk(context, record.data(), 108, nullptr, &out, "A"), CR_ERR_PARAM);
  EXPECT_EQ(cr_gen_elgkey_ext(context, "A", nullptr, nullptr, path.c_str(), 0, 6, &out, nullptr, nullptr),
            CR_ERR_PARAM);
  EXPECT_EQ(cr_gen_elgkey_mk(context, record.data(), 107, path.c_str(), 0, &out, "A", nullptr, nullptr),
            CR_ERR_LENGTH);
  EXPECT_EQ(cr_gen_elgkey_mk(context, nullptr, 108, path.c_str(), 0, &out, "A", nullptr, nullptr), CR_ERR_PARAM);
  // The master-key forms need the main key; carrier keys a carrier.
  EXPECT_EQ(cr_gen_elgkey_mk(context, record.data(), 108, path.c_str(), 0, &out, "A", nullptr, nullptr),
            CR_ERR_NO_GKUZ);
  EXPECT_EQ(cr_gen_elgkey(context, nullptr, nullptr, nullptr, 0, &out, "A", nullptr, nullptr), CR_ERR_NO_CARRIER);
  EXPECT_FALSE(std::filesystem::exists(path));

  id_size = 32;
  EXPECT_EQ(cr_load_elgkey(context, "ABCDEF", 6, path.c_str(), 0, nullptr, nullptr, id, &id_size, &out),
            CR_ERR_BUFFER);
  EXPECT_EQ(id_size, 33);
  EXPECT_EQ(cr_load_elgkey(context, "ABCDEF", 6, path.c_str(), 0, nullptr, nullptr, nullptr, &id_size, &out),
            CR_ERR_PARAM);
  EXPECT_EQ(cr_load_elgkey(context, nullptr, 0, path.c_str(), 0, nullptr, nullptr, id, &id_size, &out),
            CR_ERR_PARAM);  // a file key needs its password
  EXPECT_EQ(cr_load_elgkey(context, "ABCDEF", 6, nullptr, 0, nullptr, nullptr, id, &id_size, &out),
            CR_ERR_PARAM);  // a carrier key takes none
  EXPECT_EQ(cr_read_skey(context, "ABCDEF", 6, nullptr, id, &id_size, &out), CR_ERR_PARAM);
  EXPECT_EQ(cr_load_elgkey_mk(context, nullptr, 108, path.c_str(), 0, nullptr, nullptr, id, &id_size, &out),
            CR_ERR_PARAM);
  EXPECT_EQ(cr_load_elgkey_mk(context, record.data(), 109, path.c_str(), 0, nullptr, nullptr, id, &id_size, &out),
            CR_ERR_LENGTH);

  generator_testing::forget_seed();
  EXPECT_EQ(cr_gen_elgkey(context, password, &size, path.c_str(), 0, &out, "A", nullptr, nullptr), CR_ERR_NO_RNG);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SignKeyExports, KeyStoredWithoutProtectionIsItsOwnImage) {
  cr_handle context = open(0);
  const std::string path = file("plain.key");
  cr_handle pubkey = 0;
  ASSERT_EQ(cr_gen_elgkey(context, nullptr, nullptr, path.c_str(), 0, &pubkey, "PLAIN", nullptr, nullptr), CR_OK);
  const std::string generated = public_text(pubkey);
  const Bytes stored = contents(path);
  ASSERT_EQ(stored.size(), 69u);
  char id[40];
  int id_size = sizeof id;
  cr_handle key = 0;
  ASSERT_EQ(cr_load_elgkey_ext(context, nullptr, 0, reinterpret_cast<const char*>(stored.data()), -1, nullptr,
                               nullptr, id, &id_size, 0, &key),
            CR_OK);
  EXPECT_STREQ(id, "PLAIN");
  EXPECT_EQ(public_of(key), generated);
}

// A key image whose value is 0 modulo q would sign with a zero scalar: it
// is refused at load, with the code cr_gen_pubkey gives for it; a value one
// above q is the key 1 and loads. The orders are RFC 4357's (no multiple of
// q above q itself fits in 32 bytes on these curves).
TEST_F(SignKeyExports, KeyImagesOfZeroModuloQAreRefused) {
  struct Set {
    char letter;
    const char* q;  // big-endian hex
  };
  const char* const q_a = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF6C611070995AD10045841B09B761B893";
  const char* const q_b = "800000000000000000000000000000015F700CFFF1A624E5E497161BCC8A198F";
  const char* const q_c = "9B9F605F5A858107AB1EC85E6B41C8AA582CA3511EDDFB74F02F3A6598980BB9";
  const Set sets[] = {{'A', q_a}, {'B', q_b}, {'C', q_c}, {'X', q_a}, {'Y', q_c}};
  cr_handle context = open(0);
  for (const Set& set : sets) {
    SCOPED_TRACE(set.letter);
    ASSERT_EQ(cr_set_param(context, CR_PARAM_PARAMSET, set.letter), CR_OK);
    Bytes q(32);
    for (int i = 0; i < 32; ++i) {
      q[31 - i] = static_cast<std::uint8_t>(std::stoi(std::string(set.q + 2 * i, 2), nullptr, 16));
    }
    Bytes q_plus_one = q;
    for (std::size_t i = 0; i < 32 && ++q_plus_one[i] == 0; ++i) {
    }
    struct Case {
      Bytes value;
      cr_result expected;
    };
    for (const Case& c : {Case{q, CR_ERR_NO_MEMORY}, Case{Bytes(32, 0), CR_ERR_NO_MEMORY}, Case{q_plus_one, CR_OK}}) {
      Bytes image = c.value;
      const char name[] = "ZERO";
      image.insert(image.end(), name, name + 4);
      image.resize(64, 0);
      char id[40];
      int id_size = sizeof id;
      cr_handle key = 0;
      EXPECT_EQ(cr_load_elgkey_ext(context, nullptr, 0, reinterpret_cast<const char*>(image.data()), -1, nullptr,
                                   nullptr, id, &id_size, 0, &key),
                c.expected);
      if (c.expected != CR_OK) {
        EXPECT_EQ(key, 0);
        continue;
      }
      // The key 1 has a public key and signs.
      cr_handle pubkey = 0;
      ASSERT_EQ(cr_gen_pubkey(0, key, &pubkey), CR_OK);
      const std::uint8_t data[3] = {1, 2, 3};
      std::uint8_t signature[64];
      int size = sizeof signature;
      EXPECT_EQ(cr_sign_buf(0, key, data, 3, signature, &size), CR_OK);
      EXPECT_EQ(cr_check_buf(context, pubkey, data, 3, signature, 64), CR_OK);
      cr_pkey_close(pubkey);
      EXPECT_EQ(cr_elgkey_close(0, key), CR_OK);
    }
  }
}

TEST_F(SignKeyExports, FileFormsAndFixtures) {
  cr_handle context = open(0);
  const std::string password = fixture_values()["password"];
  struct Case {
    const char* name;
    char letter;
  };
  for (const Case& c : {Case{"password_A.key", 'A'}, Case{"old_folded.key", 'B'}, Case{"old_plain.key", 'B'}}) {
    const std::string path = file(c.name);
    put(path, read_data(c.name));
    cr_handle key = 0;
    std::string id;
    ASSERT_EQ(load_file(context, password.c_str(), 6, path, &key, &id), CR_OK) << c.name;
    const auto expected = fixture_key(c.name);
    EXPECT_EQ(id, expected.id);
    EXPECT_EQ(set_of(key), c.letter) << c.name;
    EXPECT_EQ(public_of(key), expected.x + " " + expected.y + " " + c.letter) << c.name;
  }
  cr_handle key = 0;
  EXPECT_EQ(load_file(context, "ACDEFg", 6, file("password_A.key"), &key), CR_ERR_KEY_PASSWORD);
  Bytes longer = read_data("password_A.key");
  for (std::size_t size : {67u, 70u, 1u}) {
    longer.resize(size, 0);
    put(file("odd.key"), longer);
    EXPECT_EQ(load_file(context, password.c_str(), 6, file("odd.key"), &key), CR_ERR_READ_FILE) << size;
  }
}

TEST_F(SignKeyExports, ParameterSetOfTheContext) {
  cr_handle context = open(0);
  ASSERT_EQ(cr_set_param(context, CR_PARAM_PARAMSET, 'C'), CR_OK);
  const std::string path = file("c.key");
  char password[8];
  int size = sizeof password;
  cr_handle pubkey = 0;
  ASSERT_EQ(cr_gen_keypair(context, password, &size, path.c_str(), &pubkey, "SET-C"), CR_OK);
  const std::string generated = public_text(pubkey);
  EXPECT_EQ(generated.back(), 'C');
  EXPECT_EQ(contents(path)[64], 'C');
  ASSERT_EQ(cr_set_param(context, CR_PARAM_PARAMSET, 'A'), CR_OK);
  cr_handle key = 0;
  ASSERT_EQ(load_file(context, password, 6, path, &key), CR_OK);
  EXPECT_EQ(set_of(key), 'C');  // the key's letter, not the context's set
  EXPECT_EQ(public_of(key), generated);
}

TEST_F(SignKeyExports, MasterKeyAndItsRecord) {
  cr_handle without_main_key = open(0);
  cr_handle context = main_key_context();
  ASSERT_NE(context, 0);
  std::uint8_t master[64];
  int size = 63;
  EXPECT_EQ(cr_gen_masterkey(context, master, &size), CR_ERR_BUFFER);
  EXPECT_EQ(size, 64);
  EXPECT_EQ(cr_gen_masterkey(context, nullptr, &size), CR_ERR_PARAM);
  size = 100;
  ASSERT_EQ(cr_gen_masterkey(context, master, &size), CR_OK);
  EXPECT_EQ(size, 64);

  std::uint8_t record[120];
  size = sizeof record;
  EXPECT_EQ(cr_install_masterkey(context, master, 63, record, &size), CR_ERR_PARAM);
  EXPECT_EQ(cr_install_masterkey(context, master, 64, nullptr, &size), CR_ERR_PARAM);
  size = 100;
  EXPECT_EQ(cr_install_masterkey(context, master, 64, record, &size), CR_ERR_BUFFER);
  EXPECT_EQ(size, 108);
  EXPECT_EQ(cr_install_masterkey(without_main_key, master, 64, record, &size), CR_ERR_NO_GKUZ);
  size = sizeof record;
  ASSERT_EQ(cr_install_masterkey(context, master, 64, record, &size), CR_OK);
  EXPECT_EQ(size, 108);

  const std::string path = file("mk.key");
  cr_handle pubkey = 0;
  ASSERT_EQ(cr_gen_elgkey_mk(context, record, 108, path.c_str(), 0, &pubkey, "MK-USER", nullptr, nullptr), CR_OK);
  const std::string generated = public_text(pubkey);
  char id[40];
  int id_size = sizeof id;
  cr_handle key = 0;
  ASSERT_EQ(cr_load_elgkey_mk(context, record, 108, path.c_str(), 0, nullptr, nullptr, id, &id_size, &key), CR_OK);
  EXPECT_STREQ(id, "MK-USER");
  EXPECT_EQ(public_of(key), generated);
  // The identifier is stored under the master key too.
  const Bytes stored = contents(path);
  EXPECT_EQ(std::string(stored.begin(), stored.end()).find("MK-USER"), std::string::npos);
  for (int at : {44, 60, 75, 100, 107}) {
    std::uint8_t changed[108];
    std::memcpy(changed, record, 108);
    changed[at] ^= 0x20;
    id_size = sizeof id;
    EXPECT_EQ(cr_load_elgkey_mk(context, changed, 108, path.c_str(), 0, nullptr, nullptr, id, &id_size, &key),
              CR_ERR_MASTER_KEY)
        << at;
  }
  id_size = sizeof id;
  EXPECT_EQ(cr_read_skey_mk(context, record, 108, path.c_str(), id, &id_size, &key), CR_OK);
  EXPECT_EQ(cr_gen_keypair_mk(context, record, 108, file("mk2.key").c_str(), &pubkey, "MK-2"), CR_OK);
  cr_pkey_close(pubkey);

  // The fixture record and key of the independent models.
  const Bytes mask = read_data("mask.key");
  put(file("master_C.key"), read_data("master_C.key"));
  id_size = sizeof id;
  ASSERT_EQ(cr_load_elgkey_mk(context, mask.data(), 108, file("master_C.key").c_str(), 0, nullptr, nullptr, id,
                              &id_size, &key),
            CR_OK);
  const auto expected = fixture_key("master_C.key");
  EXPECT_EQ(public_of(key), expected.x + " " + expected.y + " C");
  id_size = sizeof id;
  EXPECT_EQ(cr_load_elgkey_mk(context, record, 108, file("master_C.key").c_str(), 0, nullptr, nullptr, id,
                              &id_size, &key),
            CR_ERR_KEY_PASSWORD);  // another master key
}

TEST_F(SignKeyExports, TabletSlots) {
  cr_handle context = tablet_context(0x0C);
  ASSERT_NE(context, 0);
  std::string publics[6];
  std::uint8_t rom[8];
  int rom_length = 7;
  cr_handle pubkey = 0;
  EXPECT_EQ(cr_gen_elgkey(context, nullptr, nullptr, nullptr, 0, &pubkey, "SLOT-0", rom, &rom_length),
            CR_ERR_BUFFER);
  EXPECT_EQ(rom_length, 8);
  for (int slot = 0; slot < 6; ++slot) {
    std::string id = "SLOT-" + std::to_string(slot);
    rom_length = 8;
    ASSERT_EQ(cr_gen_elgkey_ext(context, id.c_str(), nullptr, nullptr, nullptr, 0, slot, &pubkey, rom, &rom_length),
              CR_OK)
        << slot;
    EXPECT_EQ(Bytes(rom, rom + 8), carrier_test::rom_of(0x0C, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    publics[slot] = public_text(pubkey);
  }
  const Bytes directory = page("t", 0);
  std::uint16_t crc = crc16_compute(directory.data(), 30);
  EXPECT_EQ(directory[30] | directory[31] << 8, crc);
  EXPECT_EQ(std::string(directory.begin() + 24, directory.begin() + 30), "B5BBBB");
  const Bytes slot2_id = page("t", 512);
  EXPECT_EQ(std::string(slot2_id.begin(), slot2_id.begin() + 6), "SLOT-2");
  for (int slot = 0; slot < 6; ++slot) {
    cr_handle key = 0;
    ASSERT_EQ(load_slot(context, slot, &key), CR_OK) << slot;
    EXPECT_EQ(set_of(key), 'B');
    EXPECT_EQ(public_of(key), publics[slot]) << slot;
  }
  cr_handle key = 0;
  char id[40];
  int id_size = sizeof id;
  EXPECT_EQ(cr_load_elgkey_ext(context, "ABCDEF", 6, nullptr, 0, nullptr, nullptr, id, &id_size, 0, &key),
            CR_ERR_PARAM);

  // The reserve key becomes the key in use.
  rom_length = 8;
  ASSERT_EQ(cr_change_elgkey(context, rom, &rom_length), CR_OK);
  EXPECT_EQ(rom_length, 8);
  ASSERT_EQ(load_slot(context, 0, &key), CR_OK);
  EXPECT_EQ(set_of(key), 'B');
  EXPECT_EQ(public_of(key), publics[1]);
  EXPECT_NE(load_slot(context, 1, &key), CR_OK);
  EXPECT_EQ(page("t", 192), Bytes(32, 0x55));
  EXPECT_EQ(page("t", 224), Bytes(32, 0x55));
  EXPECT_EQ(cr_change_elgkey(open(0), nullptr, nullptr), CR_ERR_NO_CARRIER);
}

TEST_F(SignKeyExports, Family08HoldsSlotZeroOnly) {
  cr_handle context = tablet_context(0x08);
  cr_handle pubkey = 0, key = 0;
  EXPECT_EQ(cr_gen_elgkey_ext(context, "R", nullptr, nullptr, nullptr, 0, 1, &pubkey, nullptr, nullptr),
            CR_ERR_READ_TM);
  EXPECT_EQ(load_slot(context, 1, &key), CR_ERR_WRITE_TM);
  EXPECT_EQ(cr_change_elgkey(context, nullptr, nullptr), CR_ERR_READ_TM);
  ASSERT_EQ(cr_gen_elgkey(context, nullptr, nullptr, nullptr, 0, &pubkey, "ZERO", nullptr, nullptr), CR_OK);
  const std::string generated = public_text(pubkey);
  ASSERT_EQ(load_slot(context, 0, &key), CR_OK);
  EXPECT_EQ(public_of(key), generated);
}

TEST_F(SignKeyExports, FixtureTabletAndMasterKeySlots) {
  add_carrier_rom("f", from_hex(fixture_values()["rom"]));
  for (auto& [address, bytes] : signkey_test::fixture_tablet()) set_page("f", address, bytes);
  install_reader(1, "f");
  const std::string data = MAINKEY_TEST_DATA_DIR;
  cr_handle context = open(1, (data + "/gk_plain.db3").c_str(), (data + "/uz.db3").c_str());
  ASSERT_NE(context, 0);
  for (int slot : {0, 1}) {
    cr_handle key = 0;
    ASSERT_EQ(load_slot(context, slot, &key), CR_OK) << slot;
    const auto expected = fixture_key("slot" + std::to_string(slot));
    EXPECT_EQ(public_of(key), expected.x + " " + expected.y + " B");
  }
  // A key under the master key in slot 3 of the same tablet.
  const Bytes mask = read_data("mask.key");
  cr_handle pubkey = 0;
  ASSERT_EQ(cr_gen_elgkey_mk_ext(context, "MK-SLOT", mask.data(), 108, nullptr, 0, 3, &pubkey, nullptr, nullptr),
            CR_OK);
  const std::string generated = public_text(pubkey);
  cr_handle key = 0;
  ASSERT_EQ(load_slot(context, 3, &key, mask.data()), CR_OK);
  EXPECT_EQ(public_of(key), generated);
  EXPECT_EQ(load_slot(context, 3, &key), CR_ERR_CRC);  // without the master key
  EXPECT_EQ(load_slot(context, 1, &key, mask.data()), CR_ERR_CRC);  // a carrier-bound key
}

TEST_F(SignKeyExports, OneTimeKeysAndKeyObjects) {
  cr_handle context = open(0);
  cr_handle key = 0, pubkey = 0;
  EXPECT_EQ(cr_gen_onetime_keypair(context, nullptr, &pubkey, "ONCE"), CR_ERR_PARAM);
  EXPECT_EQ(cr_gen_onetime_keypair(context, &key, nullptr, "ONCE"), CR_ERR_PARAM);
  ASSERT_EQ(cr_gen_onetime_keypair(context, &key, &pubkey, "ONCE"), CR_OK);
  EXPECT_EQ(public_of(key), public_text(pubkey));
  char id[8];
  int size = 4;
  EXPECT_EQ(cr_elgkey_getid(0, key, id, &size), CR_ERR_BUFFER);
  EXPECT_EQ(size, 5);
  ASSERT_EQ(cr_elgkey_getid(0, key, id, &size), CR_OK);
  EXPECT_STREQ(id, "ONCE");
  EXPECT_EQ(size, 4);
  EXPECT_EQ(cr_elgkey_getid(0, key, nullptr, &size), CR_ERR_PARAM);
  cr_handle no_pubkey = 0;
  EXPECT_EQ(cr_gen_pubkey(0, key, nullptr), CR_ERR_PARAM);
  EXPECT_EQ(cr_gen_pubkey(0, context, &no_pubkey), CR_ERR_OBJECT);
  EXPECT_EQ(cr_elgkey_close(0, context), CR_ERR_OBJECT);
  EXPECT_EQ(cr_elgkey_close(0, key), CR_OK);
  EXPECT_EQ(cr_elgkey_close(0, key), CR_ERR_HANDLE);
  EXPECT_EQ(cr_elgkey_getid(0, key, id, &size), CR_ERR_HANDLE);

  // A key image with an empty identifier has no identifier to give.
  Bytes image(64, 0);
  image[0] = 7;
  char loaded_id[40];
  int loaded_size = sizeof loaded_id;
  ASSERT_EQ(cr_load_elgkey_ext(context, nullptr, 0, reinterpret_cast<const char*>(image.data()), -1, nullptr,
                               nullptr, loaded_id, &loaded_size, 0, &key),
            CR_OK);
  EXPECT_EQ(loaded_size, 0);
  size = sizeof id;
  EXPECT_EQ(cr_elgkey_getid(0, key, id, &size), CR_ERR_LENGTH);
  // Keys go with their context.
  EXPECT_EQ(cr_uninit(context), CR_OPEN_OBJECTS + 1);
  opened_.clear();
}

}  // namespace
