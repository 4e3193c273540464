// Touch-memory tablets in the simulated readers of kinds 1 to 3.
#include "core/carrier/touch_memory.h"

#include <cstring>

#include "base/checksums.h"
#include "core/result_codes.h"
#include "platform/device.h"
#include "platform/device_sim.h"
#include "platform/file_system.h"
#include "testing/carrier_fixture.h"

namespace carrier_test {
namespace {

using core::CarrierSettings;

TEST(TouchMemoryReal, NoDriverWithoutSimulation) {
  std::wstring saved = platform::environment("ZARN_CARRIER_SIM");
  platform::set_environment("ZARN_CARRIER_SIM", L"");
  EXPECT_FALSE(platform::carrier_simulation_active());
  // No reader driver exists on these machines (Linux, or Windows under Wine).
  EXPECT_EQ(core::tm_probe(), 0);
  platform::Device* device = nullptr;
  EXPECT_NE(platform::device_open("\\\\.\\TMDEV0", {}, &device), 0u);
  EXPECT_EQ(device, nullptr);
  CarrierSettings none;
  std::uint8_t rom[8];
  int length = 8;
  EXPECT_EQ(core::tm_read_rom_id(none, rom, &length), CR_ERR_NO_TM_DRIVER);
  platform::set_environment("ZARN_CARRIER_SIM", saved);
}

class TouchMemory : public SimTest {};

TEST_F(TouchMemory, ProbeTriesKindsInOrder) {
  EXPECT_EQ(core::tm_probe(), 0);
  install_reader(3);
  EXPECT_EQ(core::tm_probe(), 3);
  install_reader(2);
  EXPECT_EQ(core::tm_probe(), 2);
  install_reader(1);
  EXPECT_EQ(core::tm_probe(), 1);
}

TEST_F(TouchMemory, ProbeSkipsAReaderThatDoesNotOpen) {
  install_reader(1);
  install_reader(2);
  ASSERT_TRUE(platform::sim::write_file(path("tm1/faults"), "open_fail=1\n"));
  EXPECT_EQ(core::tm_probe(), 2);
  EXPECT_EQ(core::tm_probe(), 1);
}

TEST_F(TouchMemory, Presence) {
  add_tablet("t", 0x0C);
  for (int kind = 1; kind <= 3; ++kind) {
    install_reader(kind, "t");
    CarrierSettings carrier{kind, false};
    EXPECT_TRUE(core::tm_present(carrier)) << kind;
    set_faults("t", "absent=1\n");
    EXPECT_FALSE(core::tm_present(carrier)) << kind;
    set_faults("t", "");
    install_reader(kind, "");
    EXPECT_FALSE(core::tm_present(carrier)) << kind;
  }
  EXPECT_FALSE(core::tm_present(CarrierSettings{}));
}

TEST_F(TouchMemory, RomIdentifierOfEachKind) {
  add_tablet("t", 0x0C, bytes({0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}));
  for (int kind = 1; kind <= 3; ++kind) {
    install_reader(kind, "t");
    std::uint8_t rom[8] = {};
    int length = 8;
    ASSERT_EQ(core::tm_read_rom_id({kind, false}, rom, &length), CR_OK) << kind;
    EXPECT_EQ(length, 8);
    EXPECT_EQ(hex(std::vector<std::uint8_t>(rom, rom + 8)), hex(rom_of(0x0C, bytes({0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}))));
    EXPECT_EQ(crc8_onewire(rom, 8), 0);
  }
}

TEST_F(TouchMemory, RomIdentifierArguments) {
  add_tablet("t", 0x0C);
  install_reader(1, "t");
  std::uint8_t rom[8];
  int length = 7;
  EXPECT_EQ(core::tm_read_rom_id({1, false}, rom, &length), CR_ERR_BUFFER);
  EXPECT_EQ(length, 8);
  EXPECT_EQ(core::tm_read_rom_id({1, false}, nullptr, &length), CR_ERR_PARAM);
  EXPECT_EQ(core::tm_read_rom_id({1, false}, rom, nullptr), CR_ERR_PARAM);
  length = 100;
  EXPECT_EQ(core::tm_read_rom_id({0, false}, rom, &length), CR_ERR_NO_TM_DRIVER);
  EXPECT_EQ(length, 0);
  length = 100;
  EXPECT_EQ(core::tm_read_rom_id({1, false}, rom, &length), CR_OK);
  EXPECT_EQ(length, 8);
}

TEST_F(TouchMemory, RomIdentifierIsTriedElevenTimes) {
  add_tablet("t", 0x04);
  install_reader(1, "t");
  std::uint8_t rom[8];
  int length = 8;
  set_faults("t", "rom_fail=10\n");
  clear_log();
  EXPECT_EQ(core::tm_read_rom_id({1, false}, rom, &length), CR_OK);
  EXPECT_EQ(log_count("tm1 rom fail"), 10);
  EXPECT_EQ(log_count("tm1 rom ok"), 1);

  set_faults("t", "rom_fail=11\n");
  clear_log();
  length = 8;
  EXPECT_EQ(core::tm_read_rom_id({1, false}, rom, &length), CR_ERR_NO_TM);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(log_count("tm1 rom"), 11);

  // An absent tablet: 30 after the same 11 tries.
  set_faults("t", "absent=1\n");
  clear_log();
  length = 8;
  EXPECT_EQ(core::tm_read_rom_id({1, false}, rom, &length), CR_ERR_NO_TM);
  EXPECT_EQ(log_count("tm1 rom fail 21"), 11);
}

TEST_F(TouchMemory, TabletCrcIsNotChecked) {
  add_carrier_rom("t", bytes({0x0C, 1, 2, 3, 4, 5, 6, 0x00}));
  install_reader(2, "t");
  std::uint8_t rom[8];
  int length = 8;
  EXPECT_EQ(core::tm_read_rom_id({2, false}, rom, &length), CR_OK);
  EXPECT_EQ(rom[7], 0x00);
}

TEST_F(TouchMemory, PagesRoundTripOnEachKind) {
  add_tablet("t", 0x0C);
  for (int kind = 1; kind <= 3; ++kind) {
    install_reader(kind, "t");
    CarrierSettings carrier{kind, false};
    for (int address : {0, 64, 256, 736, 8160}) {
      std::vector<std::uint8_t> data = pattern(kind * 100 + address / 32);
      ASSERT_EQ(core::tm_write_page(carrier, address, 32, data.data()), CR_OK) << kind << " " << address;
      EXPECT_EQ(hex(page("t", address)), hex(data));
      std::uint8_t out[32] = {};
      ASSERT_EQ(core::tm_read_page(carrier, address, 32, out), CR_OK);
      EXPECT_EQ(hex(std::vector<std::uint8_t>(out, out + 32)), hex(data));
      // Part of a page: bytes 20-21.
      std::uint8_t two[2] = {};
      ASSERT_EQ(core::tm_read_page(carrier, address + 20, 2, two), CR_OK);
      EXPECT_EQ(two[0], data[20]);
      EXPECT_EQ(two[1], data[21]);
    }
  }
}

TEST_F(TouchMemory, ReadsAndWritesStayInsideOnePage) {
  add_tablet("t", 0x0C);
  install_reader(1, "t");
  CarrierSettings carrier{1, false};
  std::uint8_t out[64] = {};
  EXPECT_EQ(core::tm_read_page(carrier, 30, 2, out), CR_OK);
  EXPECT_EQ(core::tm_read_page(carrier, 30, 3, out), CR_ERR_PARAM);
  EXPECT_EQ(core::tm_read_page(carrier, 1, 32, out), CR_ERR_PARAM);
  EXPECT_EQ(core::tm_read_page(carrier, 0, 33, out), CR_ERR_PARAM);
  EXPECT_EQ(core::tm_read_page(carrier, 0, 0, out), CR_ERR_PARAM);
  EXPECT_EQ(core::tm_read_page(carrier, -32, 32, out), CR_ERR_PARAM);
  EXPECT_EQ(core::tm_read_page(carrier, 256 * 32, 32, out), CR_ERR_PARAM);
  EXPECT_EQ(core::tm_read_page(carrier, 0, 32, nullptr), CR_ERR_PARAM);
  std::vector<std::uint8_t> data = pattern(1);
  EXPECT_EQ(core::tm_write_page(carrier, 0, 31, data.data()), CR_ERR_WRITE_TM);
  EXPECT_EQ(core::tm_write_page(carrier, 16, 32, data.data()), CR_ERR_PARAM);
  EXPECT_EQ(core::tm_write_page(carrier, 0, 32, nullptr), CR_ERR_PARAM);
  EXPECT_EQ(log_count("write"), 0);
}

TEST_F(TouchMemory, FailuresAndTheirCodes) {
  add_tablet("t", 0x0C);
  install_reader(2, "t");
  CarrierSettings carrier{2, false};
  std::uint8_t out[32];
  std::vector<std::uint8_t> data = pattern(3);
  set_faults("t", "read_fail=1\nwrite_fail=1\n");
  EXPECT_EQ(core::tm_read_page(carrier, 64, 32, out), CR_ERR_READ_TM);
  EXPECT_EQ(core::tm_read_page(carrier, 64, 32, out), CR_OK);
  EXPECT_EQ(core::tm_write_page(carrier, 64, 32, data.data()), CR_ERR_WRITE_TM);
  EXPECT_EQ(hex(page("t", 64)), hex(std::vector<std::uint8_t>(32, 0)));
  EXPECT_EQ(core::tm_write_page(carrier, 64, 32, data.data()), CR_OK);
  // No tablet in the reader.
  install_reader(2, "");
  EXPECT_EQ(core::tm_read_page(carrier, 64, 32, out), CR_ERR_READ_TM);
  EXPECT_EQ(core::tm_write_page(carrier, 64, 32, data.data()), CR_ERR_WRITE_TM);
  // No reader kind and no token.
  EXPECT_EQ(core::tm_read_page({}, 64, 32, out), CR_ERR_NO_TM_DRIVER);
  EXPECT_EQ(core::tm_write_page({}, 64, 32, data.data()), CR_ERR_NO_TM_DRIVER);
  // The driver is gone: the device does not open.
  install_reader(1, "t");
  EXPECT_EQ(core::tm_read_page({3, false}, 64, 32, out), CR_ERR_READ_TM);
}

TEST_F(TouchMemory, KindOneReadThatFindsNoPathCountsAsDone) {
  add_tablet("t", 0x0C);
  install_reader(1, "t");
  install_reader(2, "t");
  set_page("t", 96, pattern(9));
  std::uint8_t out[32];
  set_faults("t", "read_fail=1\nread_error=3\n");
  EXPECT_EQ(core::tm_read_page({1, false}, 96, 32, out), CR_OK);
  set_faults("t", "read_fail=1\nread_error=3\n");
  EXPECT_EQ(core::tm_read_page({2, false}, 96, 32, out), CR_ERR_READ_TM);
  set_faults("t", "read_fail=1\nread_error=31\n");
  EXPECT_EQ(core::tm_read_page({1, false}, 96, 32, out), CR_ERR_READ_TM);
}

TEST_F(TouchMemory, BadReadBackAndSwappedCarrier) {
  add_tablet("a", 0x0C, bytes({1, 1, 1, 1, 1, 1}));
  add_tablet("b", 0x04, bytes({2, 2, 2, 2, 2, 2}));
  install_reader(1, "a");
  set_page("a", 0, pattern(1));
  set_page("b", 0, pattern(2));
  std::uint8_t out[32];
  set_faults("a", "bad_readback=1\nswap_after=2\nswap_to=b\n");
  ASSERT_EQ(core::tm_read_page({1, false}, 0, 32, out), CR_OK);
  EXPECT_EQ(out[0], static_cast<std::uint8_t>(~pattern(1)[0]));
  ASSERT_EQ(core::tm_read_page({1, false}, 0, 32, out), CR_OK);
  EXPECT_EQ(out[0], pattern(1)[0]);
  // The third call meets the other tablet.
  std::uint8_t rom[8];
  int length = 8;
  ASSERT_EQ(core::tm_read_rom_id({1, false}, rom, &length), CR_OK);
  EXPECT_EQ(rom[0], 0x04);
  ASSERT_EQ(core::tm_read_page({1, false}, 0, 32, out), CR_OK);
  EXPECT_EQ(out[1], pattern(2)[1]);
}

}  // namespace
}  // namespace carrier_test
