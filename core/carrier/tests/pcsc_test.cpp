// The token path end to end through pcsc-lite: pcscd (started by
// testing/virtual_token/with_pcscd.sh) with vpcd readers, and the virtual
// token (testing/virtual_token) started here for each test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/checksums.h"
#include "core/api/context.h"
#include "core/api/handle_table.h"
#include "core/api/library_state.h"
#include "core/carrier/raw_pages.h"
#include "core/carrier/token.h"
#include "core/carrier/touch_memory.h"
#include "core/cr_api.h"
#include "core/generator/generator_testing.h"
#include "core/mainkey/main_key.h"
#include "core/result_codes.h"
#include "platform/device_sim.h"
#include "platform/lock.h"
#include "platform/pcsc.h"
#include "testing/carrier_fixture.h"
#include "testing/program_run.h"
#include "testing/test_folder.h"


namespace carrier_test {
namespace {

namespace sim = platform::sim;

// Carriers live in a folder of this test's own; the virtual tokens get it
// as their ZARN_CARRIER_SIM (for their log) while this process has none
// and so reaches the real pcsc-lite.
class Pcsc : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* port = std::getenv("ZARN_VPCD_PORT");
    const char* lower = std::getenv("ZARN_VPCD_LOWER_PORT");
    const char* token = std::getenv("ZARN_VIRTUAL_TOKEN");
    if (port == nullptr || lower == nullptr || token == nullptr)
      GTEST_SKIP() << "run through testing/virtual_token/with_pcscd.sh (ctest -L pcsc)";
    port_ = std::atoi(port);
    lower_port_ = std::atoi(lower);
    token_program_ = token;
    ASSERT_EQ(std::getenv("ZARN_CARRIER_SIM"), nullptr);
    core::token_close();
  }
  void TearDown() override {
    core::token_close();
    for (int pid : tokens_) testing_support::stop_program(pid);
    tokens_.clear();
  }

  std::string carrier(const std::string& name, const std::vector<std::uint8_t>& ident) {
    std::filesystem::path path = folder_ / name;
    std::filesystem::create_directories(path);
    sim::write_file(path.wstring() + L"/rom", hex(ident) + "\n");
    return path.string();
  }
  void set_faults(const std::string& name, const std::string& text) {
    sim::write_file((folder_ / name / "faults").wstring(), text);
  }
  std::vector<std::uint8_t> page(const std::string& name, int address) {
    std::string image;
    sim::read_file((folder_ / name / "pages").wstring(), image);
    std::vector<std::uint8_t> bytes(32, 0);
    for (std::size_t i = 0; i < 32; ++i)
      if (address + i < image.size()) bytes[i] = static_cast<std::uint8_t>(image[address + i]);
    return bytes;
  }

  // Starts a virtual token on a vpcd port and waits until it is connected.
  int start_token(const std::string& carrier_folder, int port) {
    int pid = testing_support::start_virtual_token(token_program_, port, carrier_folder, folder_.path().string());
    if (pid > 0) tokens_.push_back(pid);
    return pid;
  }
  void stop(int pid) {
    testing_support::stop_program(pid);
    tokens_.erase(std::remove(tokens_.begin(), tokens_.end(), pid), tokens_.end());
  }

  // pcscd notices a card within its polling period: open until it does.
  cr_result open_token(int seconds = 15) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    cr_result result;
    while ((result = core::token_open()) != CR_OK && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return result;
  }

  int log_count(const std::string& text) {
    std::string log;
    sim::read_file((folder_ / "log").wstring(), log, 1 << 22);
    int count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }

  int port_ = 0, lower_port_ = 0;
  std::string token_program_;
  testing_support::TestFolder folder_{"carrier-pcsc"};
  std::vector<int> tokens_;
};

const std::vector<std::uint8_t> ident_1188 = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

TEST_F(Pcsc, ReadersAreListedLowerCaseFirst) {
  platform::pcsc::Context* context = nullptr;
  ASSERT_EQ(platform::pcsc::establish_context(&context), platform::pcsc::status_success);
  std::vector<char> names;
  ASSERT_EQ(platform::pcsc::list_readers(context, names), platform::pcsc::status_success);
  std::vector<std::string> readers;
  for (std::size_t at = 0; at < names.size() && names[at] != '\0'; at += readers.back().size() + 1)
    readers.emplace_back(names.data() + at);
  platform::pcsc::release_context(context);
  ASSERT_GE(readers.size(), 2u);
  EXPECT_EQ(readers.front().rfind("amicon lower case", 0), 0u) << readers.front();
  bool amicon = false;
  for (const std::string& reader : readers) amicon |= reader.rfind("AMICON Virtual Token", 0) == 0;
  EXPECT_TRUE(amicon);
}

TEST_F(Pcsc, OpenRomIdentifierPagesAndClose) {
  std::string tok = carrier("tok", ident_1188);
  ASSERT_GT(start_token(tok, port_), 0);
  ASSERT_EQ(open_token(), CR_OK);
  EXPECT_EQ(core::token_mode(), 1);
  EXPECT_TRUE(core::token_present());

  std::uint8_t rom[8];
  int length = 8;
  ASSERT_EQ(core::tm_read_rom_id({0, true}, rom, &length), CR_OK);
  std::vector<std::uint8_t> expected = {0x06, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  expected.push_back(crc8_onewire(expected.data(), 7));
  EXPECT_EQ(hex(std::vector<std::uint8_t>(rom, rom + 8)), hex(expected));

  core::CarrierSettings settings{0, true};
  for (int address : {0, 96, 256, 736}) {
    std::vector<std::uint8_t> data = pattern(address / 32);
    ASSERT_EQ(core::tm_write_page(settings, address, 32, data.data()), CR_OK) << address;
    EXPECT_EQ(hex(page("tok", address)), hex(data));
    std::uint8_t out[32] = {};
    ASSERT_EQ(core::tm_read_page(settings, address, 32, out), CR_OK) << address;
    EXPECT_EQ(hex(std::vector<std::uint8_t>(out, out + 32)), hex(data));
  }
  // The raw page workers over the same token.
  core::ContextCarrier token{settings};
  std::vector<std::uint8_t> control = pattern(40);
  ASSERT_EQ(core::write_tm(token, control.data(), 32), CR_OK);
  std::uint8_t read_back[32];
  int size = 32;
  ASSERT_EQ(core::read_tm(token, read_back, &size), CR_OK);
  EXPECT_EQ(std::memcmp(read_back, control.data(), 32), 0);
  EXPECT_GT(log_count("vpcd apdu DD0B2200 -> 9000"), 0);

  core::token_close();
  std::uint8_t out[32];
  EXPECT_FALSE(core::token_present());
  EXPECT_EQ(core::tm_read_page(settings, 0, 32, out), CR_ERR_READ_TM);
  // Found again by a new open.
  ASSERT_EQ(open_token(), CR_OK);
  EXPECT_EQ(core::tm_read_page(settings, 0, 32, out), CR_OK);
}

TEST_F(Pcsc, LowerCaseReaderIsNotTheToken) {
  // A token in the lower-case reader only: not found.
  std::string other = carrier("other", {0x00, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x00});
  ASSERT_GT(start_token(other, lower_port_), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(core::token_open(), CR_ERR_NO_TM_DRIVER);
  EXPECT_EQ(log_count("vpcd apdu"), 0);
  // With a token in the AMICON reader too, that one is used.
  std::string tok = carrier("tok", ident_1188);
  ASSERT_GT(start_token(tok, port_), 0);
  ASSERT_EQ(open_token(), CR_OK);
  std::uint8_t rom[8];
  ASSERT_EQ(core::token_read_rom_id(rom), CR_OK);
  EXPECT_EQ(rom[1], 0x22);
}

TEST_F(Pcsc, AbsentToken) {
  // No token in the reader: the connection fails, and so does the open.
  EXPECT_EQ(core::token_open(), CR_ERR_NO_TM_DRIVER);
  EXPECT_FALSE(core::token_pcsc_found());

  std::string tok = carrier("tok", ident_1188);
  int token = start_token(tok, port_);
  ASSERT_GT(token, 0);
  ASSERT_EQ(open_token(), CR_OK);
  // The token is pulled out.
  stop(token);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(core::token_present());
  std::uint8_t out[32];
  EXPECT_EQ(core::tm_read_page({0, true}, 0, 32, out), CR_ERR_READ_TM);
  auto elapsed = std::chrono::steady_clock::now() - start;
  // Each command was transmitted 5 times, 250 ms apart.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 2 * 4 * 250 - 50);
}

TEST_F(Pcsc, StatusWordsAndAnswerLengths) {
  std::string tok = carrier("tok", ident_1188);
  ASSERT_GT(start_token(tok, port_), 0);
  ASSERT_EQ(open_token(), CR_OK);
  std::uint8_t answer[258];
  std::size_t received = sizeof answer;
  EXPECT_EQ(core::token_command(0xA1, 8, 0, nullptr, 0, answer, &received), 0);
  EXPECT_EQ(received, 10u);
  set_faults("tok", "status_fault=1\nstatus=6A82\n");
  received = sizeof answer;
  EXPECT_EQ(core::token_command(0xA1, 8, 0, nullptr, 0, answer, &received), 0x82);
  std::uint8_t out[32];
  set_faults("tok", "short_answer=1\n");
  EXPECT_EQ(core::tm_read_page({0, true}, 64, 32, out), CR_ERR_READ_TM);
  set_faults("tok", "long_answer=1\n");
  EXPECT_EQ(core::tm_read_page({0, true}, 64, 32, out), CR_ERR_READ_TM);
  EXPECT_EQ(core::tm_read_page({0, true}, 64, 32, out), CR_OK);
}

cr_context* context_of(cr_handle handle) {
  platform::LockGuard guard(core::table_lock());
  return static_cast<cr_context*>(core::handle_table().find(handle));
}

std::vector<std::uint8_t> context_key(cr_handle handle) {
  std::vector<std::uint8_t> key(GOST_CIPHER_KEY_SIZE);
  gost_cipher_key_get(&context_of(handle)->cipher, key.data());
  return key;
}

TEST_F(Pcsc, MainKeyWithPasswordToTokenAndBack) {
  ASSERT_TRUE(core::library_startup());
  generator_testing::forget_seed();
  generator_testing::set_random_library(L"generator_test_random.dll");
  std::string tok = carrier("tok", ident_1188);
  ASSERT_GT(start_token(tok, port_), 0);
  ASSERT_EQ(open_token(), CR_OK);

  int flags = 0;
  cr_handle maker = 0;
  ASSERT_EQ(cr_init(2, "test", "test", "", nullptr, nullptr, &flags, &maker), CR_OK);
  EXPECT_NE(flags & CR_INIT_FLAG_MAIN_KEY, 0);
  ASSERT_EQ(cr_init_random(nullptr), CR_OK);
  std::uint8_t image[262];
  int size = sizeof image;
  ASSERT_EQ(cr_gen_gk(maker, "secret", image, &size, nullptr, nullptr), CR_OK);
  ASSERT_EQ(size, 262);

  std::uint8_t rom[8] = {};
  int rom_length = 8;
  ASSERT_EQ(cr_gk_copy_tm(maker, image, 262, rom, &rom_length), CR_OK);
  EXPECT_EQ(rom_length, 8);
  EXPECT_EQ(rom[1], 0x22);

  std::uint8_t key_record[262], sbox_record[518];
  int key_size = sizeof key_record, sbox_size = sizeof sbox_record;
  ASSERT_EQ(cr_gk_read_tm(maker, key_record, &key_size, sbox_record, &sbox_size, nullptr, nullptr), CR_OK);
  EXPECT_EQ(key_size, 262);
  EXPECT_EQ(sbox_size, 518);

  // The generated image and the records read back load to one key.
  auto load = [](const std::uint8_t* record, const std::uint8_t* sbox, int sbox_length, const char* password) {
    gost_cipher_ctx ctx{};
    core::SboxCopy ignored;
    std::vector<std::uint8_t> key;
    if (core::main_key_load_records(&ctx, record, 262, sbox, sbox_length, password, &ignored) == CR_OK) {
      key.resize(GOST_CIPHER_KEY_SIZE);
      gost_cipher_key_get(&ctx, key.data());
    }
    gost_cipher_wipe(&ctx);
    return key;
  };
  const core::SboxCopy sbox = context_of(maker)->sbox_copy;
  std::vector<std::uint8_t> generated = load(image, sbox.record, sbox.size, "secret");
  ASSERT_FALSE(generated.empty());
  EXPECT_TRUE(load(image, sbox.record, sbox.size, "wrong").empty());
  // The token keeps the password protection: the records read back need it.
  EXPECT_EQ(load(key_record, sbox_record, sbox_size, "secret"), generated);
  EXPECT_TRUE(load(key_record, sbox_record, sbox_size, "wrong").empty());

  // A context made from the token alone holds the same key.
  flags = 0;
  cr_handle from_token = 0;
  ASSERT_EQ(cr_init(2, nullptr, nullptr, "secret", nullptr, nullptr, &flags, &from_token), CR_OK);
  EXPECT_NE(flags & CR_INIT_FLAG_MAIN_KEY, 0);
  EXPECT_EQ(context_of(from_token)->main_key_loaded, 1);
  EXPECT_EQ(context_key(from_token), generated);
  EXPECT_NE(context_key(from_token), context_key(maker));

  // A wrong password finds no key on the token.
  cr_handle refused = 0;
  flags = 0;
  EXPECT_NE(cr_init(2, nullptr, nullptr, "wrong", nullptr, nullptr, &flags, &refused), CR_OK);
  EXPECT_EQ(flags & CR_INIT_FLAG_MAIN_KEY, 0);
  if (refused != 0) cr_uninit(refused);

  cr_uninit(from_token);
  cr_uninit(maker);
  generator_testing::set_random_library(nullptr);
  generator_testing::forget_seed();
}

}  // namespace
}  // namespace carrier_test
