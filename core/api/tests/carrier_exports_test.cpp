// The carrier and main-key exports on simulated tablets: the frame's
// carrier need, the ROM identifier, the control-value page, the key slots,
// and the main key generated, copied to and read from a tablet.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/api/context.h"
#include "core/api/handle_table.h"
#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/generator/generator_testing.h"
#include "core/mainkey/main_key.h"
#include "core/result_codes.h"
#include "platform/lock.h"
#include "testing/carrier_fixture.h"

namespace {

using carrier_test::pattern;
using carrier_test::rom_of;
using Bytes = std::vector<std::uint8_t>;

const Bytes serial = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

// Runs the exports against simulated readers. The random generator starts unseeded in each test,
// so a test that needs it calls cr_init_random first, and contexts opened through the fixture are
// closed in TearDown.
class CarrierExports : public carrier_test::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_TRUE(core::library_startup());
    generator_testing::forget_seed();
    generator_testing::set_random_library(L"generator_test_random.dll");
  }
  void TearDown() override {
    // The contexts are closed first, while the random library and the simulated readers are still
    // set up.
    for (cr_handle handle : opened_) cr_uninit(handle);
    generator_testing::set_random_library(nullptr);
    generator_testing::forget_seed();
    SimTest::TearDown();
  }

  // A context on a tablet of `family` in reader 1 (the last context).
  cr_handle tablet_context(std::uint8_t family, const char* gk = "", const char* uz = "") {
    add_tablet("t", family, serial);
    install_reader(1, "t");
    return open(1, gk, uz);
  }
  cr_handle open(int mode, const char* gk, const char* uz) {
    int flags = 0;
    cr_handle handle = 0;
    // The result code is not checked here: a handle of 0 tells the caller that opening failed, and
    // it is not recorded for closing.
    cr_init(mode, gk, uz, "", nullptr, nullptr, &flags, &handle);
    if (handle != 0) opened_.push_back(handle);
    return handle;
  }
  static cr_context* context_of(cr_handle handle) {
    platform::LockGuard guard(core::table_lock());
    // The lock covers only the look-up. The pointer returned stays usable because the tests keep
    // the context open until TearDown.
    return static_cast<cr_context*>(core::handle_table().find(handle));
  }

  std::vector<cr_handle> opened_;
};

TEST_F(CarrierExports, TmNumber) {
  cr_handle files = open(0, "", "");
  std::uint8_t rom[20] = {};
  int length = 20;
  // With no carrier or with handle 0 the length comes back as 0; a buffer that is too small gets
  // the needed 8 instead.
  EXPECT_EQ(cr_get_tm_number(files, rom, &length), CR_ERR_NO_CARRIER);
  EXPECT_EQ(length, 0);
  length = 20;
  EXPECT_EQ(cr_get_tm_number(0, rom, &length), CR_ERR_NOT_INIT);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(cr_get_tm_number(files, nullptr, &length), CR_ERR_PARAM);
  EXPECT_EQ(cr_get_tm_number(files, rom, nullptr), CR_ERR_PARAM);

  cr_handle handle = tablet_context(0x0C);
  ASSERT_NE(handle, 0);
  length = 7;
  EXPECT_EQ(cr_get_tm_number(handle, rom, &length), CR_ERR_BUFFER);
  EXPECT_EQ(length, 8);
  length = 20;
  ASSERT_EQ(cr_get_tm_number(handle, rom, &length), CR_OK);
  EXPECT_EQ(length, 8);
  EXPECT_EQ(Bytes(rom, rom + 8), rom_of(0x0C, serial));
}

// cr_write_tm and cr_read_tm take no handle and work on the context opened last. The control
// values are the 32-byte page at address 256: 30 bytes of data followed by a two-byte CRC that the
// write fills in itself.
TEST_F(CarrierExports, ControlValuePageRoundTripAndCrc) {
  ASSERT_NE(tablet_context(0x0C), 0);
  const Bytes original = pattern(3);
  Bytes data = original;
  ASSERT_EQ(cr_write_tm(data.data(), 31), CR_ERR_PARAM);
  ASSERT_EQ(cr_write_tm(data.data(), 32), CR_OK);
  EXPECT_EQ(page("t", 256), data);  // bytes 30-31 now the CRC, in the caller's buffer too
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 30), Bytes(original.begin(), original.begin() + 30));
  EXPECT_NE(Bytes(data.begin() + 30, data.end()), Bytes(original.begin() + 30, original.end()));

  std::uint8_t read[32] = {};
  int size = 31;
  EXPECT_EQ(cr_read_tm(read, &size), CR_ERR_BUFFER);
  EXPECT_EQ(size, 32);
  ASSERT_EQ(cr_read_tm(read, &size), CR_OK);
  EXPECT_EQ(Bytes(read, read + 32), data);

  Bytes broken = data;
  // One flipped bit in the stored CRC is enough: the data bytes are unchanged, yet the read is
  // refused with CR_ERR_CRC.
  broken[31] ^= 1;
  set_page("t", 256, broken);
  EXPECT_EQ(cr_read_tm(read, &size), CR_ERR_CRC);
}

TEST_F(CarrierExports, LastContextMustHaveACarrier) {
  std::uint8_t buffer[160] = {};
  int size = 32;
  core::last_context().store(0);
  EXPECT_EQ(cr_read_tm(buffer, &size), CR_ERR_HANDLE);
  ASSERT_NE(tablet_context(0x0C), 0);
  open(0, "", "");  // now the last context, without a carrier
  // The tablet context is still open, but the exports do not fall back to it; only the last
  // context counts.
  EXPECT_EQ(cr_read_tm(buffer, &size), CR_ERR_NO_CARRIER);
  EXPECT_EQ(cr_write_tm(buffer, 32), CR_ERR_NO_CARRIER);
  size = 64;
  EXPECT_EQ(cr_read_tmkey(buffer, &size), CR_ERR_NO_CARRIER);
  EXPECT_EQ(cr_write_tmkey(buffer, 64), CR_ERR_NO_CARRIER);
}

TEST_F(CarrierExports, KeySlotForms) {
  ASSERT_NE(tablet_context(0x0C), 0);
  std::uint8_t buffer[200] = {};
  // The two forms read here have 64 and 160 bytes. A length of 63 is too short for the small form
  // and is answered with 64, 65 matches neither and is refused, and a read with 200 bytes of room
  // returns 160.
  int size = 65;
  EXPECT_EQ(cr_read_tmkey(buffer, &size), CR_ERR_PARAM);
  size = 63;
  EXPECT_EQ(cr_read_tmkey(buffer, &size), CR_ERR_BUFFER);
  EXPECT_EQ(size, 64);
  EXPECT_EQ(cr_write_tmkey(buffer, 65), CR_ERR_PARAM);

  Bytes record = pattern(5, 64);
  ASSERT_EQ(cr_write_tmkey(record.data(), 64), CR_OK);
  // The 64-byte record does not follow address order: its first half goes to page 96 and its
  // second half to page 64.
  Bytes value(record.begin(), record.begin() + 32);
  Bytes identifier(record.begin() + 32, record.end());
  EXPECT_EQ(page("t", 96), value);
  EXPECT_EQ(page("t", 64), identifier);
  size = 64;
  ASSERT_EQ(cr_read_tmkey(buffer, &size), CR_OK);
  EXPECT_EQ(Bytes(buffer, buffer + 64), record);

  // In the 160-byte form page 224 comes out at bytes 96 to 127.
  set_page("t", 224, pattern(7));
  size = 200;
  ASSERT_EQ(cr_read_tmkey(buffer, &size), CR_OK);
  EXPECT_EQ(size, 160);
  EXPECT_EQ(Bytes(buffer + 96, buffer + 128), pattern(7));
}

// On family 08 the control-value page and the 160-byte key form are refused with CR_ERR_READ_TM,
// while the 64-byte form can still be read.
TEST_F(CarrierExports, Family08IsRefusedWhereTheFamilyIsChecked) {
  ASSERT_NE(tablet_context(0x08), 0);
  std::uint8_t buffer[160] = {};
  int size = 32;
  EXPECT_EQ(cr_read_tm(buffer, &size), CR_ERR_READ_TM);
  EXPECT_EQ(cr_write_tm(buffer, 32), CR_ERR_READ_TM);
  size = 160;
  EXPECT_EQ(cr_read_tmkey(buffer, &size), CR_ERR_READ_TM);
  EXPECT_EQ(cr_write_tmkey(buffer, 160), CR_ERR_READ_TM);
  size = 64;
  EXPECT_EQ(cr_read_tmkey(buffer, &size), CR_OK);
}

TEST_F(CarrierExports, ThreePageReadStopsAtTheFirstPage) {
  cr_handle handle = tablet_context(0x0C);
  set_page("t", 416, pattern(1));
  set_page("t", 64, pattern(2));
  std::uint8_t buffer[96];
  // The 0xEE filling shows that the call itself writes the zeros into the last 64 bytes. Neither
  // the filling nor the data set on page 64 may appear there.
  std::memset(buffer, 0xEE, sizeof buffer);
  ASSERT_EQ(cr_read_three_tm_page(handle, buffer), CR_OK);
  EXPECT_EQ(Bytes(buffer, buffer + 32), pattern(1));
  EXPECT_EQ(Bytes(buffer + 32, buffer + 96), Bytes(64, 0));
  EXPECT_EQ(cr_read_three_tm_page(open(0, "", ""), buffer), CR_ERR_NO_CARRIER);
}

// The main key a record loads to under the test S-box.
Bytes key_of(const std::uint8_t* record, int size, const core::SboxCopy& sbox, const char* password) {
  auto ctx = std::make_unique<gost_cipher_ctx>();
  core::SboxCopy ignored;
  // An empty result means that the record was refused, for example for a wrong password, and the
  // tests rely on that to tell failure from success.
  if (core::main_key_load_records(ctx.get(), record, size, sbox.record, sbox.size, password, &ignored) != CR_OK)
    return {};
  Bytes key(GOST_CIPHER_KEY_SIZE);
  gost_cipher_key_get(ctx.get(), key.data());
  gost_cipher_wipe(ctx.get());
  return key;
}

TEST_F(CarrierExports, GenerateMainKeyImage) {
  cr_handle none = open(0, "", "");
  std::uint8_t image[300] = {};
  int size = 300;
  ASSERT_EQ(cr_init_random(nullptr), CR_OK);
  EXPECT_EQ(cr_gen_gk(none, "", image, &size, nullptr, nullptr), CR_ERR_NO_GKUZ);
  cr_handle handle = open(0, "test", "test");
  EXPECT_EQ(cr_gen_gk(handle, nullptr, image, &size, nullptr, nullptr), CR_ERR_PARAM);
  size = 261;
  EXPECT_EQ(cr_gen_gk(handle, "", image, &size, nullptr, nullptr), CR_ERR_BUFFER);
  EXPECT_EQ(size, 262);
  // Without an image the carrier is needed.
  EXPECT_EQ(cr_gen_gk(handle, "", nullptr, nullptr, nullptr, nullptr), CR_ERR_NO_CARRIER);

  const core::SboxCopy& sbox = context_of(handle)->sbox_copy;
  for (const char* password : {"", "secret"}) {
    SCOPED_TRACE(password);
    size = 300;
    ASSERT_EQ(cr_gen_gk(handle, password, image, &size, nullptr, nullptr), CR_OK);
    EXPECT_EQ(size, 262);
    // The first byte records whether a password was used: 0x21 for the empty one, 0x20 for
    // "secret".
    EXPECT_EQ(image[0], password[0] ? 0x20 : 0x21);
    EXPECT_EQ(image[1], 8);
    EXPECT_FALSE(key_of(image, 262, sbox, password).empty());
  }
  // The image still holds the record made with "secret" in the last pass of the loop.
  EXPECT_TRUE(key_of(image, 262, sbox, "wrong").empty());
}

TEST_F(CarrierExports, GeneratorIsNeededToGenerate) {
  cr_handle handle = open(0, "test", "test");
  std::uint8_t image[262];
  int size = 262;
  // The main key is loaded and the buffer is large enough, so the unseeded generator is what the
  // call reports.
  EXPECT_EQ(cr_gen_gk(handle, "", image, &size, nullptr, nullptr), CR_ERR_NO_RNG);
}

TEST_F(CarrierExports, MainKeyToTabletAndBack) {
  cr_handle handle = tablet_context(0x0C, "test", "test");
  ASSERT_NE(handle, 0);
  ASSERT_EQ(context_of(handle)->main_key_loaded, 1);
  ASSERT_EQ(cr_init_random(nullptr), CR_OK);
  const core::SboxCopy sbox = context_of(handle)->sbox_copy;

  std::uint8_t rom[8] = {};
  int rom_length = 4;
  EXPECT_EQ(cr_gen_gk(handle, "", nullptr, nullptr, rom, &rom_length), CR_ERR_BUFFER);
  EXPECT_EQ(rom_length, 8);
  ASSERT_EQ(cr_gen_gk(handle, "", nullptr, nullptr, rom, &rom_length), CR_OK);
  EXPECT_EQ(Bytes(rom, rom + 8), rom_of(0x0C, serial));

  std::uint8_t key1[262], key2[262], sbox1[518], sbox2[518];
  // key_size is one byte short while sbox_size is enough, and the failed call leaves both needed
  // sizes in place for the next call.
  int key_size = 261, sbox_size = 518;
  EXPECT_EQ(cr_gk_read_tm(handle, key1, &key_size, sbox1, &sbox_size, nullptr, nullptr), CR_ERR_BUFFER);
  EXPECT_EQ(key_size, 262);
  EXPECT_EQ(sbox_size, 518);
  ASSERT_EQ(cr_gk_read_tm(handle, key1, &key_size, sbox1, &sbox_size, rom, &rom_length), CR_OK);
  ASSERT_EQ(cr_gk_read_tm(handle, key2, &key_size, sbox2, &sbox_size, nullptr, nullptr), CR_OK);
  EXPECT_NE(std::memcmp(key1, key2, 262), 0);  // fresh shares each time
  EXPECT_EQ(key1[1], 8);
  Bytes loaded1 = key_of(key1, 262, sbox, nullptr);
  ASSERT_FALSE(loaded1.empty());
  // The two records differ in their bytes but load to the same key, so records have to be compared
  // by the key they yield.
  EXPECT_EQ(loaded1, key_of(key2, 262, sbox, nullptr));

  // A context made from the tablet's key holds the same key.
  cr_handle from_tablet = open(1, nullptr, nullptr);
  // Null for both file arguments loads the main key from the tablet, unlike empty strings, which
  // open a context without one.
  ASSERT_NE(from_tablet, 0);
  ASSERT_EQ(context_of(from_tablet)->main_key_loaded, 1);
  Bytes tablet_key(GOST_CIPHER_KEY_SIZE);
  gost_cipher_key_get(&context_of(from_tablet)->cipher, tablet_key.data());
  EXPECT_EQ(tablet_key, loaded1);
}

TEST_F(CarrierExports, CopyMainKeyToFamily08) {
  cr_handle handle = tablet_context(0x08, "test", "test");
  ASSERT_NE(handle, 0);
  ASSERT_EQ(cr_init_random(nullptr), CR_OK);
  std::uint8_t record[262];
  int size = 262;
  ASSERT_EQ(cr_gen_gk(handle, "", record, &size, nullptr, nullptr), CR_OK);
  EXPECT_EQ(cr_gk_copy_tm(handle, nullptr, 262, nullptr, nullptr), CR_ERR_PARAM);
  EXPECT_EQ(cr_gk_copy_tm(handle, record, 261, nullptr, nullptr), CR_ERR_PARAM);
  ASSERT_EQ(cr_gk_copy_tm(handle, record, 262, nullptr, nullptr), CR_OK);
  // The copy fills the four pages from address 0 to 127 and leaves the next one untouched.
  for (int address : {0, 32, 64, 96}) EXPECT_NE(page("t", address), Bytes(32, 0)) << address;
  EXPECT_EQ(page("t", 128), Bytes(32, 0));

  // A context without a main key has no S-box copy to write.
  cr_handle keyless = open(1, "", "");
  EXPECT_EQ(cr_gk_copy_tm(keyless, record, 262, nullptr, nullptr), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_gk_copy_tm(open(0, "", ""), record, 262, nullptr, nullptr), CR_ERR_NO_CARRIER);
}

}  // namespace
