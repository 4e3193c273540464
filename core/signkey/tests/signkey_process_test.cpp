// Key pairs generated here, in a key file with its new password and in
// tablet slots, are loaded again by another process (signkey_load_helper),
// which finds the same public keys and refuses a wrong password.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/generator/generator_testing.h"
#include "core/result_codes.h"
#include "core/signkey/tests/signkey_test_support.h"
#include "testing/carrier_fixture.h"
#include "testing/program_run.h"

namespace {

struct HelperRun {
  int code = -1;
  std::string output;
};

// Gives each test the simulated carrier of SimTest and a generator with a known state, and starts
// the helper program that loads the keys again.
class SignKeyProcess : public carrier_test::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_TRUE(core::library_startup());
    std::uint8_t state[GENERATOR_STATE_SIZE];
    // Cut to bytes: i = 4 gives 221, i = 5 gives 274, stored as 18.
    for (int i = 0; i < 72; ++i) state[i] = static_cast<std::uint8_t>(i * 53 + 9);
    generator_testing::set_state(state, true);
  }
  void TearDown() override {
    // The seed is forgotten before the base class takes its part down, the reverse of the order in
    // SetUp.
    generator_testing::forget_seed();
    SimTest::TearDown();
  }

  // The helper's exit code and the first line it printed.
  HelperRun run(std::vector<std::string> arguments) {
    // The program's path becomes the first element; the vector came by value, so the caller's list
    // is unchanged.
    arguments.insert(arguments.begin(), SIGNKEY_LOAD_HELPER);
    testing_support::ProgramRun program = testing_support::run_program(arguments);
    std::vector<std::string> lines = testing_support::output_lines(program.output);
    // A helper that printed nothing gives an empty string here, and the test then fails on a
    // comparison instead of reading lines[0] of an empty list.
    return {program.code, lines.empty() ? std::string() : lines[0]};
  }

  // Closes the handle it is given. The space between X and Y follows the helper's output, so that
  // "0 " plus this text can be compared with its whole line.
  static std::string public_text(cr_handle pubkey) {
    std::uint8_t record[256] = {};
    char id[64];
    int id_size = sizeof id, record_size = sizeof record;
    EXPECT_EQ(cr_pkey_getinfo(pubkey, id, &id_size, record, &record_size), CR_OK);
    cr_pkey_close(pubkey);
    return hex_encode(record, 32) + " " + hex_encode(record + 64, 32);
  }
};

TEST_F(SignKeyProcess, FileKeyLoadsInAnotherProcessWithItsPassword) {
  int flags = 0;
  cr_handle context = 0;
  ASSERT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context), CR_OK);
  const std::string path = (std::filesystem::path(folder_) / "user.key").string();
  // Filled by cr_gen_elgkey: the password is an output here, and size goes in as the room
  // available.
  char password[8];
  int size = sizeof password;
  cr_handle pubkey = 0;
  ASSERT_EQ(cr_gen_elgkey(context, password, &size, path.c_str(), 0, &pubkey, "PROCESS", nullptr, nullptr), CR_OK);
  const std::string expected = public_text(pubkey);
  // The context is closed before the helper starts, so the key has to come from the file alone.
  cr_uninit(context);

  HelperRun good = run({"file", path, password});
  EXPECT_EQ(good.code, 0) << good.output;
  EXPECT_EQ(good.output, "0 " + expected);

  // The first letter is chosen to differ from the real one: a password starting with 'A' is tried
  // against "CCDEFD", any other against "ACDEFg". Both end in a right check character, so the
  // refusal has to come from the key file's own check and not from the spelling of the password.
  std::string other = password[0] == 'A' ? "CCDEF" : "ACDEF";
  // "ACDEF" and "CCDEF" take the check characters 'g' and 'D'.
  other += other[0] == 'A' ? 'g' : 'D';
  HelperRun wrong = run({"file", path, other});
  // On POSIX an exit code keeps only its low eight bits, so comparing it with a result code works
  // for values up to 255.
  EXPECT_EQ(wrong.code, CR_ERR_KEY_PASSWORD) << wrong.output;
}

TEST_F(SignKeyProcess, TabletKeysLoadInAnotherProcess) {
  add_tablet("t", 0x0C);
  // The tablet must be in the reader before keys are generated into its slots.
  install_reader(1, "t");
  int flags = 0;
  cr_handle context = 0;
  ASSERT_EQ(cr_init(1, "", "", "", nullptr, nullptr, &flags, &context), CR_OK);
  std::string expected[2];
  // Both keys get the identifier "TABLET", so only the public key tells them apart, and a helper
  // that ignored its slot argument would be caught.
  const int slots[2] = {0, 4};
  for (int i = 0; i < 2; ++i) {
    cr_handle pubkey = 0;
    ASSERT_EQ(cr_gen_elgkey_ext(context, "TABLET", nullptr, nullptr, nullptr, 0, slots[i], &pubkey, nullptr, nullptr),
              CR_OK);
    expected[i] = public_text(pubkey);
  }
  cr_uninit(context);
  for (int i = 0; i < 2; ++i) {
    HelperRun loaded = run({"tablet", std::to_string(slots[i])});
    EXPECT_EQ(loaded.code, 0) << loaded.output;
    EXPECT_EQ(loaded.output, "0 " + expected[i]);
  }
  // Slot 3 was not written, so the helper must report an error and not one of the neighbouring
  // keys.
  HelperRun empty = run({"tablet", "3"});
  EXPECT_NE(empty.code, 0) << empty.output;
}

}  // namespace
