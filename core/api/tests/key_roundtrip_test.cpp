// The main road of the key exports end to end: a key pair generated into a
// key file, its public key kept in a base, then, from a fresh context, the
// key loaded with its password, the signer found in the base by identifier
// and a file signed and checked against the base.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/generator/generator.h"
#include "core/generator/generator_testing.h"
#include "core/result_codes.h"
#include "platform/file_system.h"
#include "testing/test_folder.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary mode so that the sizes checked below are exact on every platform. A file that
// cannot be opened gives an empty vector.
std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Starts each test from a fixed generator state, set after generator_init, so a run does not
// depend on outside randomness for its start. Byte i is i * 37 + 11 cut to 8 bits, for example 270
// - 256 = 14 for i = 7. Temporary files are directed into the test folder.
class KeyRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::library_startup());
    ASSERT_EQ(generator_init(), CR_OK);
    std::uint8_t state[GENERATOR_STATE_SIZE];
    for (std::size_t i = 0; i < sizeof state; ++i) state[i] = static_cast<std::uint8_t>(i * 37 + 11);
    generator_testing::set_state(state, true);
    environment_.set_temp(folder_.path());
  }

  // Gives a new context without key files and sets its parameter set by letter. Each pass calls it
  // twice with the same letter, so the context that loads the key and checks the signature matches
  // the one that made them.
  cr_handle open_context(int letter) {
    int flags = 0;
    cr_handle context = 0;
    EXPECT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context), CR_OK);
    EXPECT_EQ(cr_set_param(context, CR_PARAM_PARAMSET, letter), CR_OK);
    return context;
  }

  std::string in_folder(const char* name) const { return (folder_ / name).string(); }

  testing_support::TestFolder folder_{"key-roundtrip"};
  testing_support::EnvironmentScope environment_;
};

TEST_F(KeyRoundTrip, GeneratedKeyIsFoundInItsBaseAndItsSignaturesCheck) {
  for (int letter : {'A', 'B', 'C'}) {
    SCOPED_TRACE(static_cast<char>(letter));
    const std::string key_path = in_folder("secret.key");
    const std::string base_path = in_folder("pub.db");
    const std::string data_path = in_folder("payment.txt");
    // Each letter uses the same paths, so the key file and base of the pass before must go first.
    fs::remove(key_path);
    fs::remove(base_path);
    { std::ofstream(base_path, std::ios::binary); }
    { std::ofstream(data_path, std::ios::binary) << "платёжное поручение " << letter; }
    const char id[] = "Operator 01";

    cr_handle context = open_context(letter);
    char password[16] = {};
    // In goes the room in the buffer, out comes the password's length, 6.
    int password_size = sizeof password;
    cr_handle generated = 0;
    ASSERT_EQ(cr_gen_elgkey(context, password, &password_size, key_path.c_str(), 0, &generated, id, nullptr,
                            nullptr),
              CR_OK);
    EXPECT_EQ(password_size, 6);
    EXPECT_EQ(read_file(key_path).size(), 69u);

    cr_handle base = 0;
    ASSERT_EQ(cr_pkbase_load(context, base_path.c_str(), 0, 1, &base), CR_OK);
    // Another key goes in first, so the signer is not simply the first record.
    cr_handle other_key = 0, other_pub = 0;
    ASSERT_EQ(cr_gen_onetime_keypair(context, &other_key, &other_pub, "Operator 02"), CR_OK);
    ASSERT_EQ(cr_pkbase_add(base, other_pub, nullptr, 0), CR_OK);
    ASSERT_EQ(cr_pkbase_add(base, generated, nullptr, 0), CR_OK);
    ASSERT_EQ(cr_pkbase_save(base, base_path.c_str()), CR_OK);
    // Two records of 288 bytes each, 576 in all.
    EXPECT_EQ(read_file(base_path).size(), 2u * 288);
    // The generated public key and other_pub are not counted, because public keys do not belong to
    // the context. They outlive it: generated is read again further down, and both need their own
    // cr_pkey_close.
    EXPECT_EQ(cr_uninit(context), CR_OPEN_OBJECTS + 2);  // the one-time key and the base
    cr_pkey_close(other_pub);

    context = open_context(letter);
    char loaded_id[40] = {};
    int id_size = sizeof loaded_id;
    cr_handle key = 0;
    ASSERT_EQ(cr_load_elgkey(context, password, 6, key_path.c_str(), 0, nullptr, nullptr, loaded_id, &id_size, &key),
              CR_OK);
    EXPECT_STREQ(loaded_id, id);

    ASSERT_EQ(cr_pkbase_load(context, base_path.c_str(), 0, 0, &base), CR_OK);
    cr_handle found = 0;
    ASSERT_EQ(cr_pkbase_find(base, id, nullptr, nullptr, &found), CR_OK);
    std::uint8_t found_record[256], generated_record[256];
    // The size is set to the buffer's room before each call, since the call may write to it.
    int size = 256;
    ASSERT_EQ(cr_pkey_getinfo(found, nullptr, nullptr, found_record, &size), CR_OK);
    size = 256;
    ASSERT_EQ(cr_pkey_getinfo(generated, nullptr, nullptr, generated_record, &size), CR_OK);
    // The key found by identifier must be the one that was generated, byte for byte, and not the
    // other key stored ahead of it.
    EXPECT_EQ(std::vector<std::uint8_t>(found_record, found_record + 256),
              std::vector<std::uint8_t>(generated_record, generated_record + 256));

    const std::vector<std::uint8_t> original = read_file(data_path);
    ASSERT_EQ(cr_sign_file(context, key, data_path.c_str()), CR_OK);
    // The signature block is 71 bytes plus the identifier without its closing zero: sizeof id is
    // 12, so the file grows by 71 + 11 = 82.
    EXPECT_EQ(read_file(data_path).size(), original.size() + 71 + sizeof id - 1);
    char signer[40] = {};
    int signer_size = sizeof signer;
    EXPECT_EQ(cr_check_file(context, base, data_path.c_str(), 1, 1, signer, &signer_size), CR_OK);
    EXPECT_STREQ(signer, id);
    EXPECT_EQ(read_file(data_path), original);  // the block was cut

    // A wrong password is refused by the key file's check value.
    char wrong[8] = {};
    std::copy(password, password + 6, wrong);
    // Changes the first character whatever it was: an A becomes C and anything else becomes A, so
    // the password is sure to be wrong.
    wrong[0] = wrong[0] == 'A' ? 'C' : 'A';
    cr_handle refused = 0;
    // The earlier load used id_size for its result, so the full room is given again.
    id_size = sizeof loaded_id;
    int code = cr_load_elgkey(context, wrong, 6, key_path.c_str(), 0, nullptr, nullptr, loaded_id, &id_size,
                              &refused);
    EXPECT_EQ(code, CR_ERR_KEY_PASSWORD);
    EXPECT_EQ(refused, 0);

    // Public keys are closed one by one, while the loaded key and the base are left open on
    // purpose for cr_uninit to count and release.
    EXPECT_EQ(cr_pkey_close(found), CR_OK);
    EXPECT_EQ(cr_pkey_close(generated), CR_OK);
    EXPECT_EQ(cr_uninit(context), CR_OPEN_OBJECTS + 2);  // the key and the base
  }
}

}  // namespace
