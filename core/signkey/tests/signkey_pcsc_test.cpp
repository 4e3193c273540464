// Key slots on the virtual USB token through pcscd (started by
// testing/virtual_token/with_pcscd.sh): keys generated into every slot
// load back, the directory page is sealed, the reserve key takes slot 0.
#include <gtest/gtest.h>


#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/checksums.h"
#include "core/api/library_state.h"
#include "core/carrier/token.h"
#include "core/cr_api.h"
#include "core/generator/generator_testing.h"
#include "core/result_codes.h"
#include "core/signkey/tests/signkey_test_support.h"
#include "platform/device_sim.h"
#include "testing/carrier_fixture.h"
#include "testing/program_run.h"
#include "testing/test_folder.h"


namespace {

namespace sim = platform::sim;
using signkey_test::Bytes;

// Runs the token program on a folder of its own: SetUp writes the ROM identifier there,
// start_token launches the program and waits for the card, and page() reads back what the token
// stored.
class SignKeyPcsc : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* port = std::getenv("ZARN_VPCD_PORT");
    const char* token = std::getenv("ZARN_VIRTUAL_TOKEN");
    // A skip in SetUp leaves out the test body, but TearDown still runs.
    if (port == nullptr || token == nullptr)
      GTEST_SKIP() << "run through testing/virtual_token/with_pcscd.sh (ctest -L pcsc)";
    port_ = std::atoi(port);
    token_program_ = token;
    // With this variable set the library would work with the simulated reader, and the test would
    // not go through pcscd.
    ASSERT_EQ(std::getenv("ZARN_CARRIER_SIM"), nullptr);
    ASSERT_TRUE(core::library_startup());
    // Drops a token connection that may already be open, so that start_token opens one to the
    // program it has just started.
    core::token_close();
    std::filesystem::create_directories(folder_ / "tok");
    // The identifier has to be in the folder before start_token launches the program on it.
    sim::write_file((folder_ / "tok" / "rom").wstring(), "1122334455667788\n");
    std::uint8_t state[GENERATOR_STATE_SIZE];
    // A fixed pattern cut to bytes: i = 14 gives 243, i = 15 gives 260, stored as 4. TearDown
    // forgets this state so that it does not reach later tests.
    for (int i = 0; i < 72; ++i) state[i] = static_cast<std::uint8_t>(i * 17 + 5);
    generator_testing::set_state(state, true);
  }
  void TearDown() override {
    core::token_close();
    generator_testing::forget_seed();
    testing_support::stop_program(token_);
  }

  // Returns false when the program does not start or no card answers in time. The open call is
  // repeated every 200 ms for up to 15 seconds, and the answer comes from token_present, not from
  // the last open.
  bool start_token() {
    token_ = testing_support::start_virtual_token(token_program_, port_, (folder_ / "tok").string(),
                                                  folder_.path().string());
    if (token_ < 0) return false;
    // pcscd notices a card within its polling period.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (core::token_open() != CR_OK && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return core::token_present();
  }
  // Reads the token's own page file and not the library, so a check sees what really arrived on
  // the token. Bytes beyond the end of a short or absent file come back as zeros.
  Bytes page(int address) {
    std::string image;
    sim::read_file((folder_ / "tok" / "pages").wstring(), image);
    Bytes bytes(32, 0);
    for (std::size_t i = 0; i < 32; ++i)
      if (address + i < image.size()) bytes[i] = static_cast<std::uint8_t>(image[address + i]);
    return bytes;
  }
  // Takes over the handle: the public key is closed here and must not be used afterwards. The text
  // is X and Y run together, 128 hex digits.
  static std::string public_text(cr_handle pubkey) {
    std::uint8_t record[256] = {};
    char id[64];
    int id_size = sizeof id, record_size = sizeof record;
    EXPECT_EQ(cr_pkey_getinfo(pubkey, id, &id_size, record, &record_size), CR_OK);
    cr_pkey_close(pubkey);
    return hex_encode(record, 32) + hex_encode(record + 64, 32);
  }
  // Loads a slot and returns its public key as text, or an empty string with the load's error in
  // result. The private key is closed first, because the public key has a handle of its own.
  static std::string loaded_public(cr_handle context, int slot, cr_result* result) {
    char id[40];
    int id_size = sizeof id;
    cr_handle key = 0, pubkey = 0;
    *result = cr_load_elgkey_ext(context, nullptr, 0, nullptr, 0, nullptr, nullptr, id, &id_size, slot, &key);
    if (*result != CR_OK) return "";
    EXPECT_EQ(cr_gen_pubkey(0, key, &pubkey), CR_OK);
    cr_elgkey_close(0, key);
    return public_text(pubkey);
  }

  int port_ = 0;
  int token_ = 0;
  std::string token_program_;
  testing_support::TestFolder folder_{"signkey-pcsc"};
};

TEST_F(SignKeyPcsc, SlotsOnTheVirtualToken) {
  ASSERT_TRUE(start_token());
  int flags = 0;
  cr_handle context = 0;
  ASSERT_EQ(cr_init(2, "", "", "", nullptr, nullptr, &flags, &context), CR_OK);
  ASSERT_NE(flags & CR_INIT_FLAG_TOKEN, 0);
  std::string publics[6];
  // All six slots are filled before the first is read back, so a slot that overwrote another one's
  // pages would show in the loop further down.
  for (int slot = 0; slot < 6; ++slot) {
    std::uint8_t rom[8];
    int rom_length = 8;
    cr_handle pubkey = 0;
    const std::string id = "TOKEN-" + std::to_string(slot);
    ASSERT_EQ(cr_gen_elgkey_ext(context, id.c_str(), nullptr, nullptr, nullptr, 0, slot, &pubkey, rom, &rom_length),
              CR_OK)
        << slot;
    EXPECT_EQ(rom[0], 0x06);  // the token's family
    publics[slot] = public_text(pubkey);
  }
  const Bytes directory = page(0);
  // The CRC covers bytes 0-29 and is stored low byte first in bytes 30 and 31.
  EXPECT_EQ(directory[30] | directory[31] << 8, crc16_compute(directory.data(), 30));
  // Slot letters start at byte 24, so byte 25 belongs to slot 1, the reserve, whose entry is '5'.
  EXPECT_EQ(directory[25], '5');
  for (int slot = 0; slot < 6; ++slot) {
    cr_result result;
    EXPECT_EQ(loaded_public(context, slot, &result), publics[slot]) << slot;
    EXPECT_EQ(result, CR_OK) << slot;
  }
  // Activating the reserve moves the key of slot 1 into slot 0: slot 0 must now give publics[1],
  // and slot 1 must no longer load.
  ASSERT_EQ(cr_change_elgkey(context, nullptr, nullptr), CR_OK);
  cr_result result;
  EXPECT_EQ(loaded_public(context, 0, &result), publics[1]);
  // The text returned is of no interest here; the call is made for its result code.
  loaded_public(context, 1, &result);
  EXPECT_NE(result, CR_OK);
  cr_uninit(context);
}

}  // namespace
