// A one-component key written to the virtual USB token through pcscd
// (started by testing/virtual_token/with_pcscd.sh): the key loads back from
// the token and signs what its public key file checks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "apps/keygen/one_component_keys.h"
#include "apps/keygen/tests/key_signs.h"
#include "core/api/library_state.h"
#include "core/binding/core_linked.h"
#include "core/carrier/token.h"
#include "core/cr_api.h"
#include "core/generator/generator_testing.h"
#include "core/result_codes.h"
#include "platform/codepage.h"
#include "platform/device_sim.h"
#include "testing/fake_dialog_view.h"
#include "testing/program_run.h"
#include "testing/test_folder.h"

namespace {

namespace sim = platform::sim;

class KeygenPcsc : public ::testing::Test {
 protected:
  // The order matters: the folder and its rom file exist before the token program starts on that
  // folder, and the generator state is set before a key is made.
  void SetUp() override {
    const char* port = std::getenv("ZARN_VPCD_PORT");
    const char* token = std::getenv("ZARN_VIRTUAL_TOKEN");
    if (port == nullptr || token == nullptr)
      GTEST_SKIP() << "run through testing/virtual_token/with_pcscd.sh (ctest -L pcsc)";
    ASSERT_EQ(std::getenv("ZARN_CARRIER_SIM"), nullptr);
    ASSERT_TRUE(core::library_startup());
    core::token_close();
    std::filesystem::create_directories(folder_ / "tok");
    sim::write_file((folder_ / "tok" / "rom").wstring(), "1122334455667788\n");
    std::uint8_t state[GENERATOR_STATE_SIZE];
    // The product is cut to one byte: index 15 gives 260, stored as 4.
    for (int i = 0; i < 72; ++i) state[i] = static_cast<std::uint8_t>(i * 17 + 5);
    generator_testing::set_state(state, true);
    token_ = testing_support::start_virtual_token(token, std::atoi(port), (folder_ / "tok").string(),
                                                  folder_.path().string());
    ASSERT_GE(token_, 0);
    // The token may answer only some time after its program starts, so the open is retried every
    // 200 ms for up to 15 seconds; one still absent fails the assertion after the loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (core::token_open() != CR_OK && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(core::token_present());
  }
  // GoogleTest runs this also after a skip or a failed assertion in SetUp, when token_ may still
  // be 0 or negative; hence the condition on stopping the program. The token is closed while its
  // program still runs.
  void TearDown() override {
    core::token_close();
    generator_testing::forget_seed();
    if (token_ > 0) testing_support::stop_program(token_);
  }

  int token_ = 0;
  // Destroyed with the fixture, after TearDown, so the folder outlasts the program that uses it.
  testing_support::TestFolder folder_{"keygen-pcsc"};
};

TEST_F(KeygenPcsc, AKeyOnTheTokenLoadsAndSigns) {
  keygen::FerrowState state;
  state.core = binding::linked_core();
  // Does nothing and returns 0, so the generator keeps the state SetUp gave it.
  state.operations.init_prnd_key = [](keygen::FerrowState&, int, int, const std::string&) { return 0; };
  keygen::OneComponentRequest request;
  request.identifier = L"ABCD0001sToken";
  request.carrier_mode = 2;
  request.public_key_folder = (folder_ / "pub").wstring();
  testing_support::FakeDialogView page;
  keygen::GenerateOneComponentKeys(state, page, request);
  ASSERT_FALSE(page.boxes.empty());
  EXPECT_EQ(page.boxes.back().caption, L"Ключи ЭП созданы успешно!");

  std::string public_file;
  ASSERT_TRUE(sim::read_file((folder_ / "pub" / "ABCD0001.key").wstring(), public_file));
  ASSERT_EQ(public_file.size(), 288u);
  int flags = 0;
  cr_handle context = 0;
  ASSERT_EQ(cr_init(2, "", "", "", nullptr, nullptr, &flags, &context), 0);
  char id[100] = {};
  int id_length = sizeof id;
  cr_handle key = 0;
  ASSERT_EQ(cr_load_elgkey_ext(context, nullptr, 0, nullptr, 0, nullptr, nullptr, id, &id_length, 0, &key), 0);
  EXPECT_STREQ(id, "ABCD0001sToken");
  // This call also closes the key and the context, so neither may be used after it.
  keygen_test::expect_key_signs(context, key, public_file, "ABCD0001sToken");
}

}  // namespace
