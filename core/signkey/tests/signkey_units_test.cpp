// The pieces of signature-key storage, each against values the C++ code did
// not compute itself: the frozen
// labels of the key-protection value (fixture key files made by the
// independent models load to their known public keys), the key-file forms,
// the master-key record and the carrier key slots.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "base/checksums.h"
#include "core/api/library_state.h"
#include "core/generator/generator_testing.h"
#include "core/gost/curve/ec_gost2001.h"
#include "core/mainkey/main_key.h"
#include "core/result_codes.h"
#include "core/signkey/key_file_install.h"
#include "core/signkey/key_password.h"
#include "core/signkey/key_protection.h"
#include "core/signkey/key_slots.h"
#include "core/signkey/master_key_record.h"
#include "core/signkey/private_key_file.h"
#include "core/signkey/signature_keys.h"
#include "core/signkey/tests/signkey_test_support.h"
#include "platform/file_system.h"
#include "testing/file_fault_table.h"
#include "testing/test_folder.h"

namespace {

using namespace signkey_test;

// "x y" of the public key of a private key, hex little-endian.
std::string public_key_hex(const std::uint8_t private_key[32], int set) {
  // Multiplies the base point of the chosen set by the private key. A failure gives "none", which
  // cannot equal a pair of hex numbers, so it appears as an ordinary mismatch in the calling test.
  alignas(16) std::uint8_t buffer[EC_WORKSPACE_MIN_SIZE];
  ec_workspace* workspace = ec_workspace_init(buffer, sizeof buffer);
  ec_point point{};
  if (ec_params_select(set, workspace) != EC_OK || ec_scalar_mul_base(&point, private_key, workspace) != EC_OK)
    return "none";
  return hex_encode(point.x, 32) + " " + hex_encode(point.y, 32);
}

std::string expected_hex(const FixtureKey& key) { return key.x + " " + key.y; }

// Common base of the fixtures below. Those that override SetUp call this one first, because their
// own preparation already uses the library.
class SignKeyUnits : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(core::library_startup()); }
};

// ---- key password ----

TEST_F(SignKeyUnits, PasswordFromRandomRefusesExcludedCharacters) {
  // Each of the first five bytes picks a character by its index in the alphabet: 0, 2, 3, 4, 5
  // give A, C, D, E, F. Index 1 is left out because 'B' is excluded.
  std::uint8_t random[32] = {0, 2, 3, 4, 5};  // "ACDEF", check 'g'
  char out[7];
  ASSERT_TRUE(core::key_password_from_random(random, out));
  EXPECT_STREQ(out, "ACDEFg");
  // 64 mod 62 is 2, so the byte picks 'C' as before and the password stays the same.
  random[1] = 62 + 2;  // byte mod 62
  ASSERT_TRUE(core::key_password_from_random(random, out));
  EXPECT_STREQ(out, "ACDEFg");
  // Each excluded character in a random position means drawing again.
  for (char excluded : std::string("018BGIOjl")) {
    std::uint8_t draw[32] = {0, 2, 3, 4, 5};
    // The alphabet itself still contains the excluded characters, so each has an index that a
    // random byte can hit.
    draw[3] = static_cast<std::uint8_t>(std::string(key_password_alphabet).find(excluded));
    EXPECT_FALSE(core::key_password_from_random(draw, out)) << excluded;
  }
  // "AAACE" would take the excluded check character 'O'.
  std::uint8_t check_excluded[32] = {0, 0, 0, 2, 4};
  // All five drawn characters are allowed here; the draw is refused for its sixth character alone.
  EXPECT_FALSE(core::key_password_from_random(check_excluded, out));
}

TEST_F(SignKeyUnits, GeneratedPasswordsAvoidExcludedCharacters) {
  std::uint8_t state[GENERATOR_STATE_SIZE];
  // With a fixed state the 300 passwords are the same in every run, so the count of characters at
  // the end cannot fail by chance.
  for (int i = 0; i < 72; ++i) state[i] = static_cast<std::uint8_t>(i * 37 + 1);
  generator_testing::set_state(state, true);
  std::set<char> seen;
  for (int n = 0; n < 300; ++n) {
    // Five drawn characters, the check character and the terminating zero.
    char password[7];
    ASSERT_EQ(core::key_password_generate(password), CR_OK);
    ASSERT_EQ(std::strlen(password), 6u);
    EXPECT_TRUE(key_password_check(password)) << password;
    for (char c : std::string(password)) {
      EXPECT_FALSE(core::key_password_excluded(c)) << password;
      EXPECT_NE(std::strchr(key_password_alphabet, c), nullptr) << password;
      seen.insert(c);
    }
  }
  // 62 characters less the 9 excluded ones leave 53. The 1800 characters drawn give each about 34
  // chances to appear.
  EXPECT_EQ(seen.size(), 53u);  // every allowed character turns up
  generator_testing::forget_seed();
}

// ---- the key-protection value and the key-file forms ----

TEST_F(SignKeyUnits, LabelsAreFrozen) {
  // The label goes into the protection value. A changed label would give other values, and keys
  // already stored in files or on carriers would no longer load.
  EXPECT_STREQ(key_label_file, "ZARN-KEYFILE");
  EXPECT_STREQ(key_label_carrier, "ZARN-CARRIER");
  EXPECT_EQ(std::strlen(key_label_file), 12u);
  EXPECT_EQ(std::strlen(key_label_carrier), 12u);
}

TEST_F(SignKeyUnits, FixtureKeyFilesLoadToTheirPublicKeys) {
  const std::string password = fixture_values()["password"];
  struct Case {
    const char* file;
    int set;
  };
  // One file for each form, of 69, 66 and 64 bytes. The first gives set 1, and both older forms
  // load as set 2.
  for (const Case& c : {Case{"password_A.key", 1}, Case{"old_folded.key", 2}, Case{"old_plain.key", 2}}) {
    std::wstring path = std::filesystem::path(data_path(c.file)).wstring();
    core::KeyGuard guard;
    guard.password = password.c_str();
    core::LoadedKey key;
    ASSERT_EQ(core::signature_key_load_file(path, guard, &key), CR_OK) << c.file;
    EXPECT_EQ(key.set, c.set) << c.file;
    FixtureKey expected = fixture_key(c.file);
    // A wrong private key would still be 32 plausible bytes, so the comparison is made on the
    // public key that the independent models computed.
    EXPECT_EQ(public_key_hex(key.private_key, key.set), expected_hex(expected)) << c.file;
    // The identifier field has 32 bytes; one more is for the terminating zero.
    char id[33];
    core::key_id_from_field(key.id_field, id);
    EXPECT_EQ(id, expected.id);
  }
}

TEST_F(SignKeyUnits, KeyFileFormsAndTheirChecks) {
  const std::string password = fixture_values()["password"];
  // Goes through the three steps of a load: parse by length, recover the private key from the
  // stored bytes and the password, then verify. The middle step returns no result, so a wrong
  // password simply gives another key, and only the verify step can tell. A parse error is
  // returned at once.
  auto verify = [&](Bytes file, const char* with_password) {
    KeyFileContent content;
    cr_result result = core::key_file_parse(file.data(), static_cast<int>(file.size()), &content);
    if (result != CR_OK) return result;
    std::uint8_t private_key[32];
    core::key_protection_password(with_password, content.stored, private_key);
    return core::key_file_verify(content, private_key);
  };
  const Bytes key69 = read_data("password_A.key");
  const Bytes key66 = read_data("old_folded.key");
  const Bytes key64 = read_data("old_plain.key");
  ASSERT_EQ(key69.size(), 69u);
  EXPECT_EQ(verify(key69, password.c_str()), CR_OK);
  EXPECT_EQ(verify(key66, password.c_str()), CR_OK);
  EXPECT_EQ(verify(key64, password.c_str()), CR_OK);
  // Another password with a right check character: the check value tells.
  EXPECT_EQ(verify(key69, "ACDEFg"), CR_ERR_KEY_PASSWORD);
  EXPECT_EQ(verify(key66, "ACDEFg"), CR_ERR_KEY_PASSWORD);
  // The 64-byte form has nothing to check with.
  EXPECT_EQ(verify(key64, "ACDEFg"), CR_OK);

  Bytes letter = key69;
  // Byte 64 of the 69-byte form is the letter. Changing it alone, with key and password right,
  // must already be refused.
  letter[64] = 'D';
  EXPECT_EQ(verify(letter, password.c_str()), CR_ERR_KEY_PASSWORD);
  Bytes check = key69;
  // Changes the top bit of the last byte of the file, so the comparison has to cover the check
  // value to its end.
  check[68] ^= 0x80;
  EXPECT_EQ(verify(check, password.c_str()), CR_ERR_KEY_PASSWORD);
  // The 66-byte form ends in two fold bytes, and each of them has to count.
  for (int fold_byte : {64, 65}) {
    Bytes folded = key66;
    folded[fold_byte] ^= 1;
    EXPECT_EQ(verify(folded, password.c_str()), CR_ERR_KEY_PASSWORD) << fold_byte;
  }
  // The lengths lie around the accepted 64, 66 and 69, with 0 and 1 as extremes and 108, the size
  // of a master-key record. Each must be refused by the parser, before a password matters.
  for (std::size_t size : {0u, 1u, 32u, 63u, 65u, 67u, 68u, 70u, 108u}) {
    Bytes other(size, 0x41);
    EXPECT_EQ(verify(other, password.c_str()), CR_ERR_READ_FILE) << size;
  }
}

class KeyFileInstall : public SignKeyUnits {
 protected:
  void SetUp() override {
    SignKeyUnits::SetUp();
  }
  // Counts regular files of any name, so a temporary file left behind by an install is noticed
  // too.
  int files_in_folder() const {
    int count = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder_)) count += entry.is_regular_file() ? 1 : 0;
    return count;
  }
  testing_support::TestFolder folder_{"signkey-install"};
};

TEST_F(KeyFileInstall, NewFileOnlyAndNeverOverAnExistingOne) {
  const Bytes first(69, 0x11), second(69, 0x22);
  std::filesystem::path key = folder_ / "user.key";
  ASSERT_EQ(core::key_file_install(key.wstring(), first.data(), 69), CR_OK);
  {
    std::ifstream in(key, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), first);
  }
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(stat(key.c_str(), &info), 0);
  // Only the owner may read and write the key file; group and others have no access.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
  // The second content differs from the first, so the comparison below would show even a partial
  // overwrite.
  EXPECT_EQ(core::key_file_install(key.wstring(), second.data(), 69), CR_ERR_OPEN_FILE);
  std::ifstream in(key, std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), first);
  EXPECT_EQ(files_in_folder(), 1);  // nothing left beside it
  // A missing folder is an error and is not created on the way.
  EXPECT_EQ(core::key_file_install((folder_ / "missing" / "a.key").wstring(), first.data(), 69), CR_ERR_OPEN_FILE);
  EXPECT_EQ(files_in_folder(), 1);
}

// Every write, sync and rename of an install failing in turn: no key file
// and nothing beside it; 47 for a file not written whole, 12 for one not
// moved into place.
TEST_F(KeyFileInstall, FaultsLeaveNoFile) {
  const Bytes key(69, 0x33);
  const std::filesystem::path target = folder_ / "new.key";
  std::map<std::string, std::string> before;
  file_faults::run_table(
      {platform::FileStep::write, platform::FileStep::sync, platform::FileStep::rename},
      [&] {
        // A run that goes through leaves the key in place. Without this removal the next run would
        // be refused for the existing file, and the injected fault would not be what is tested.
        std::filesystem::remove(target);
        std::ofstream(folder_ / "other.key", std::ios::binary) << "another key";
        // Taken last, so the snapshot holds other.key and no target; the check after each fault
        // then covers leftovers and damage to the neighbour at once.
        before = file_faults::snapshot(folder_);
      },
      [&] { return core::key_file_install(target.wstring(), key.data(), 69); },
      [&](const file_faults::Fault& fault, int result) {
        // A failed write or sync means the content is not whole, so the write error is expected; a
        // failed rename gives the same code as a target that already exists.
        EXPECT_EQ(result, fault.step == platform::FileStep::rename ? CR_ERR_OPEN_FILE : CR_ERR_WRITE_FILE)
            << file_faults::describe(fault);
        EXPECT_EQ(file_faults::snapshot(folder_), before) << file_faults::describe(fault);
      });
  // After the table the complete key must be in place, which shows that the last run got past
  // every step.
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), key);
}

TEST_F(KeyFileInstall, MoveWithoutReplacing) {
  std::filesystem::path from = folder_ / "from", to = folder_ / "to";
  std::ofstream(from) << "new";
  std::ofstream(to) << "old";
  // With the target present the move must fail and keep the source; once the target is removed,
  // the same call succeeds.
  EXPECT_FALSE(platform::rename_no_replace(from.wstring(), to.wstring()));
  EXPECT_TRUE(std::filesystem::exists(from));
  std::filesystem::remove(to);
  EXPECT_TRUE(platform::rename_no_replace(from.wstring(), to.wstring()));
  EXPECT_FALSE(std::filesystem::exists(from));
  std::ifstream in(to);
  std::string text;
  in >> text;
  // The text shows that the content was moved, not just the name freed.
  EXPECT_EQ(text, "new");
}

// ---- the master-key record ----

class MasterKeyRecord : public SignKeyUnits {
 protected:
  void SetUp() override {
    SignKeyUnits::SetUp();
    const std::string data = MAINKEY_TEST_DATA_DIR;
    Bytes gk = read_file(data + "/gk_plain.db3"), uz = read_file(data + "/uz.db3");
    core::SboxCopy ignored;
    // Loads the main key into main_, which the open and build calls of these tests then use. The
    // call also hands out an S-box copy that is not needed here.
    ASSERT_EQ(core::main_key_load_records(&main_, gk.data(), static_cast<int>(gk.size()), uz.data(),
                                          static_cast<int>(uz.size()), "", &ignored),
              CR_OK);
  }
  // main_ holds key material, so it is wiped after each test.
  void TearDown() override { gost_cipher_wipe(&main_); }
  static Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  gost_cipher_ctx main_{};
};

TEST_F(MasterKeyRecord, FixtureOpensAndBuildsByteForByte) {
  const Bytes record = read_data("mask.key");
  const Bytes master = from_hex(fixture_values()["master"]);
  ASSERT_EQ(record.size(), 108u);
  std::uint8_t opened[64];
  ASSERT_EQ(core::master_key_record_open(&main_, record.data(), opened), CR_OK);
  // The expected master key comes from the fixture text, so opening is checked without relying on
  // the build function.
  EXPECT_EQ(Bytes(opened, opened + 64), master);
  // The same W and random bytes build the very same record.
  std::uint8_t random[36];
  // The build takes 36 random bytes. They are picked out of the fixture: 32 from record bytes 0-31
  // and 4 from bytes 40-43, the random half of the synchro.
  std::memcpy(random, record.data(), 32);
  std::memcpy(random + 32, record.data() + 40, 4);
  std::uint8_t built[108];
  ASSERT_EQ(core::master_key_record_build_from(&main_, master.data(), random, built), CR_OK);
  // With the random bytes given, the build has nothing left to chance, so all 108 bytes can be
  // compared.
  EXPECT_EQ(Bytes(built, built + 108), record);
  // The main key stays in place for the next record.
  ASSERT_EQ(core::master_key_record_open(&main_, built, opened), CR_OK);
}

TEST_F(MasterKeyRecord, AnyChangedByteFailsToOpen) {
  const Bytes record = read_data("mask.key");
  // Bytes 40-43 are only the synchro's random half: a change there garbles
  // the master key, which its imitation value then refuses.
  for (int at = 0; at < 108; ++at) {
    Bytes changed = record;
    changed[static_cast<std::size_t>(at)] ^= 0x01;
    std::uint8_t opened[64];
    // Filled with 0xEE so that the zeros expected below can only have been written by the failing
    // call: a refused record must not leave a half-opened master key behind.
    std::memset(opened, 0xEE, sizeof opened);
    EXPECT_EQ(core::master_key_record_open(&main_, changed.data(), opened), CR_ERR_MASTER_KEY) << at;
    EXPECT_EQ(Bytes(opened, opened + 64), Bytes(64, 0)) << at;
  }
}

// ---- carrier key slots ----

TEST_F(SignKeyUnits, SlotPages) {
  // Slot 0 uses pages 64 and 96, slot 1 uses 192 and 224. From slot 2 the identifier page is 512 +
  // (slot - 2) * 64, so slot 4 starts at 640. The value page follows 32 bytes after the identifier
  // page in each slot.
  const int pages[6][2] = {{64, 96}, {192, 224}, {512, 544}, {576, 608}, {640, 672}, {704, 736}};
  for (int slot = 0; slot < 6; ++slot) {
    EXPECT_EQ(core::key_slot_id_page(slot), pages[slot][0]) << slot;
    EXPECT_EQ(core::key_slot_value_page(slot), pages[slot][1]) << slot;
  }
}

// A tablet filled with the fixture pages before each test. The ROM identifier must be the one the
// pages were made for, because the stored keys are bound to it.
class FixtureTablet : public SignKeyUnits {
 protected:
  void SetUp() override {
    SignKeyUnits::SetUp();
    for (auto& [address, page] : fixture_tablet()) tablet_.set_page(address, page);
  }
  // Gives the public key of a slot as text, or an empty string with the error in result. Both
  // fixture keys have the letter 'B', which goes with set 2.
  std::string load(int slot, cr_result* result) {
    CarrierKey key;
    std::uint8_t rom[8];
    *result = core::key_slot_load(tablet_, slot, nullptr, &key, rom);
    if (*result != CR_OK) return "";
    EXPECT_EQ(key.letter, 'B');
    return public_key_hex(key.private_key, 2);
  }
  MemoryCarrier tablet_{from_hex(fixture_values()["rom"])};
};

TEST_F(FixtureTablet, OlderLayoutAndReserveLetterLoad) {
  cr_result result;
  EXPECT_EQ(load(0, &result), expected_hex(fixture_key("slot0")));
  EXPECT_EQ(result, CR_OK);
  EXPECT_EQ(load(1, &result), expected_hex(fixture_key("slot1")));
  EXPECT_EQ(result, CR_OK);
  // The directory stores '5' for the reserve while load() saw 'B', so the letter is translated
  // when the key is read.
  EXPECT_EQ(tablet_.page(0)[25], '5');
}

TEST_F(FixtureTablet, DamageIsFound) {
  struct Case {
    const char* what;
    int address, offset, slot;
    cr_result expected;
  };
  // Each case flips one bit at the given page address and offset, then loads the slot that depends
  // on it.
  const Case cases[] = {
      {"directory CRC", 0, 31, 1, CR_ERR_CRC},
      {"slot 1 check value", 0, 4, 1, CR_ERR_CRC},  // the CRC resealed below
      {"slot 1 letter", 0, 25, 1, CR_ERR_CRC},
      {"older layout's CRC in the stored value", 96, 31, 0, CR_ERR_CRC},
      {"older layout's check bytes", 0, 20, 0, CR_ERR_CRC},
      {"slot 1 identifier", 192, 3, 1, CR_ERR_CRC},
  };
  const auto pages = fixture_tablet();
  for (const Case& c : cases) {
    Bytes page = pages.at(c.address);
    page[static_cast<std::size_t>(c.offset)] ^= 0x04;
    // The directory is sealed again when its first 30 bytes were changed. Its CRC is then right,
    // and the error has to come from the damaged field itself. The case at offset 31 stays
    // unsealed, because there the CRC is the damage.
    if (c.address == 0 && c.offset < 30) core::key_directory_seal(page.data());
    // A new carrier for each case keeps damage from adding up and starts rom_reads at zero.
    MemoryCarrier tablet(from_hex(fixture_values()["rom"]));
    for (auto& [address, bytes] : pages) tablet.set_page(address, bytes);
    tablet.set_page(c.address, page);
    CarrierKey key;
    std::uint8_t rom[8];
    EXPECT_EQ(core::key_slot_load(tablet, c.slot, nullptr, &key, rom), c.expected) << c.what;
    EXPECT_EQ(tablet.rom_reads, 8) << c.what;  // every attempt was made
  }
  // Another tablet's identifier gives another key, which its check refuses.
  MemoryCarrier other(from_hex("0c11223344556700"));
  for (auto& [address, bytes] : pages) other.set_page(address, bytes);
  CarrierKey key;
  std::uint8_t rom[8];
  // Both layouts are tried: slot 1 in the newer one, slot 0 in the older one.
  EXPECT_EQ(core::key_slot_load(other, 1, nullptr, &key, rom), CR_ERR_CRC);
  EXPECT_EQ(core::key_slot_load(other, 0, nullptr, &key, rom), CR_ERR_CRC);
}

TEST_F(SignKeyUnits, SlotWriteLoadAndReserveActivation) {
  MemoryCarrier tablet(from_hex("0c0102030405069a"));
  Bytes stored(64);
  for (int slot = 0; slot < 6; ++slot) {
    // Gives each slot its own content: slot 1 starts at 41, slot 2 at 81. The identifier half
    // starts at i = 32 with 33 for slot 0 and 233 for slot 5, never zero, so no slot looks empty.
    for (int i = 0; i < 64; ++i) stored[i] = static_cast<std::uint8_t>(slot * 40 + i + 1);
    std::uint8_t private_key[32];
    std::uint8_t rom[8];
    // The ROM identifier is needed first, because the private key follows from the label, this
    // identifier and the stored bytes together.
    ASSERT_EQ(core::key_slot_rom_id(tablet, slot, rom), CR_OK);
    core::key_protection_value(key_label_carrier, rom, stored.data(), private_key);
    int letter = "ABCXYB"[slot];
    // The check value is computed over the private key and the identifier half, so a later load
    // can detect a change in either.
    ASSERT_EQ(core::key_slot_write(tablet, slot, stored.data(), core::key_check_value(private_key, stored.data() + 32),
                                   letter),
              CR_OK);
    // The first half of the stored bytes goes to the value page and the second half, the
    // identifier, to the page before it.
    EXPECT_EQ(tablet.page(core::key_slot_value_page(slot)), Bytes(stored.begin(), stored.begin() + 32));
    EXPECT_EQ(tablet.page(core::key_slot_id_page(slot)), Bytes(stored.begin() + 32, stored.end()));
    CarrierKey key;
    ASSERT_EQ(core::key_slot_load(tablet, slot, nullptr, &key, rom), CR_OK) << slot;
    EXPECT_EQ(Bytes(key.private_key, key.private_key + 32), Bytes(private_key, private_key + 32));
    EXPECT_EQ(key.letter, letter);
  }
  Bytes directory = tablet.page(0);
  // Each write changes the shared directory page, so its seal must still be right after the sixth.
  EXPECT_TRUE(core::key_directory_sealed(directory.data()));
  // Bytes 24-29 hold one letter per slot. Slots 1 and 5 were both written with 'B', but only slot
  // 1, the reserve, is stored as '5'.
  EXPECT_EQ(std::string(directory.begin() + 24, directory.begin() + 30), "A5CXYB");

  CarrierKey reserve;
  std::uint8_t rom[8];
  // Loaded before the activation, since slot 1 can no longer be read afterwards and slot 0 is
  // compared with this copy.
  ASSERT_EQ(core::key_slot_load(tablet, 1, nullptr, &reserve, rom), CR_OK);
  ASSERT_EQ(core::key_slot_activate_reserve(tablet, rom), CR_OK);
  CarrierKey now;
  ASSERT_EQ(core::key_slot_load(tablet, 0, nullptr, &now, rom), CR_OK);
  EXPECT_EQ(Bytes(now.private_key, now.private_key + 32), Bytes(reserve.private_key, reserve.private_key + 32));
  // In slot 0 the moved key has its ordinary letter again.
  EXPECT_EQ(now.letter, 'B');
  // Both pages of slot 1 are overwritten with 0x55, so the activated key does not remain on the
  // tablet twice.
  EXPECT_EQ(tablet.page(192), Bytes(32, 0x55));
  EXPECT_EQ(tablet.page(224), Bytes(32, 0x55));
  EXPECT_NE(core::key_slot_load(tablet, 1, nullptr, &reserve, rom), CR_OK);
  // The letter of slot 1 is cleared in the directory as well.
  EXPECT_EQ(tablet.page(0)[25], 0);
  EXPECT_EQ(core::key_slot_load(tablet, 2, nullptr, &reserve, rom), CR_OK);  // others untouched
}

TEST_F(SignKeyUnits, SlotFamiliesAndFailures) {
  MemoryCarrier family08(from_hex("0801020304050600"));
  std::uint8_t rom[8];
  // A tablet of family 08 offers slot 0 but not slot 1.
  EXPECT_EQ(core::key_slot_rom_id(family08, 1, rom), CR_ERR_READ_TM);
  EXPECT_EQ(core::key_slot_rom_id(family08, 0, rom), CR_OK);
  CarrierKey key;
  // The same refusal has different codes: the load reports a write error, while key_slot_rom_id
  // and the activation report a read error.
  EXPECT_EQ(core::key_slot_load(family08, 1, nullptr, &key, rom), CR_ERR_WRITE_TM);
  // One read for each of the two calls above and one for the load.
  EXPECT_EQ(family08.rom_reads, 3);  // at once, not 8 attempts
  EXPECT_EQ(core::key_slot_activate_reserve(family08, rom), CR_ERR_READ_TM);

  MemoryCarrier absent(Bytes{});
  EXPECT_EQ(core::key_slot_load(absent, 0, nullptr, &key, rom), CR_ERR_NO_TM);

  MemoryCarrier empty(from_hex("0c0102030405069a"));
  Bytes directory(32, 0);
  // The seal makes the directory valid, so the load gets past it and fails on the identifier page,
  // which is all zeros.
  core::key_directory_seal(directory.data());
  empty.set_page(0, directory);
  EXPECT_EQ(core::key_slot_load(empty, 0, nullptr, &key, rom), CR_ERR_READ_TM);  // empty identifier

  Bytes stored(64, 0x31);
  MemoryCarrier flaky(from_hex("0c0102030405069a"));
  flaky.fail_writes = 4;  // the directory's fifth try succeeds
  EXPECT_EQ(core::key_slot_write(flaky, 2, stored.data(), 1, 'B'), CR_OK);
  // Five failures use up every try for the directory page and leave the counter at zero, so the
  // next case has read failures only.
  flaky.fail_writes = 5;
  EXPECT_EQ(core::key_slot_write(flaky, 2, stored.data(), 1, 'B'), CR_ERR_WRITE_TM);
  // Five tries with two reads each make 10.
  flaky.fail_reads = 10;  // the directory never reads alike twice within 5 tries
  EXPECT_EQ(core::key_slot_write(flaky, 2, stored.data(), 1, 'B'), CR_ERR_READ_TM);
}

}  // namespace
