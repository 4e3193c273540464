// The token's wire formats.
#include "core/carrier/token_protocol.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/checksums.h"
#include "testing/carrier_fixture.h"

namespace {

using carrier_test::hex;
namespace tp = core::token_protocol;

// Checks the byte-level helpers of the token: building commands for the two transports, judging
// answers, choosing a reader or a driver token, and deriving a ROM identifier from a serial. Each
// test feeds literal buffers and compares exact results, so no reader, simulation or earlier call
// is involved.
TEST(TokenProtocol, PcscCommands) {
  std::uint8_t five = 5;
  // After DD and the command 0B comes the parameter 30 as 1E 00, then the data length 01 and the
  // data byte 05.
  EXPECT_EQ(hex(tp::pcsc_command(0x0B, 0, 30, &five, 1)), "DD0B1E000105");
  std::uint8_t page = 8;
  EXPECT_EQ(hex(tp::pcsc_command(0x0B, 0, 33, &page, 1)), "DD0B21000108");
  std::uint8_t write[33] = {8};
  std::vector<std::uint8_t> apdu = tp::pcsc_command(0x0B, 0, 34, write, 33);
  EXPECT_EQ(apdu.size(), 5u + 33u);
  EXPECT_EQ(hex(std::vector<std::uint8_t>(apdu.begin(), apdu.begin() + 6)), "DD0B22002108");
  // Without data, the fifth byte is the expected answer length, here 32 or 0x20. With neither data
  // nor answer, the command ends after four bytes, as in the last case.
  EXPECT_EQ(hex(tp::pcsc_command(0x0A, 32, 0, nullptr, 0)), "DD0A000020");
  EXPECT_EQ(hex(tp::pcsc_command(0xA1, 8, 0, nullptr, 0)), "DDA1000008");
  // A parameter above 255: low byte first.
  EXPECT_EQ(hex(tp::pcsc_command(0x0B, 0, 0x1234, nullptr, 0)), "DD0B3412");
}

TEST(TokenProtocol, DriverCommands) {
  std::uint8_t five = 5;
  // The driver form puts a 7-byte header before the data. The data length 01 00 comes ahead of the
  // parameter 1E 00, both low byte first.
  EXPECT_EQ(hex(tp::driver_command(0x0B, 0, 30, &five, 1)), "0B000001001E0005");
  EXPECT_EQ(hex(tp::driver_command(0x0A, 32, 0, nullptr, 0)), "0A200000000000");
}

TEST(TokenProtocol, StatusWords) {
  const std::uint8_t ok[] = {0x90, 0x00};
  const std::uint8_t not_found[] = {0x6A, 0x82};
  EXPECT_EQ(tp::answer_status(ok, 2), 0);
  EXPECT_EQ(tp::answer_status(not_found, 2), 0x82);
  EXPECT_EQ(tp::answer_status(ok, 1), 0xFF);
  EXPECT_EQ(tp::answer_status(nullptr, 0), 0xFF);
  EXPECT_TRUE(tp::answer_has_data(34, 32));
  EXPECT_FALSE(tp::answer_has_data(33, 32));
  EXPECT_FALSE(tp::answer_has_data(35, 32));
  EXPECT_EQ(tp::transport_status(0x80100069), 0x69);
  // The low byte of this code is 0, which would read as success, so 0xFF is returned instead.
  EXPECT_EQ(tp::transport_status(0x80100100), 0xFF);
}

TEST(TokenProtocol, ReaderChoice) {
  std::string reader;
  // The literal's own terminator follows the last \0 and supplies the empty name that ends the
  // list; sizeof counts it.
  const char two[] = "Generic Reader 0\0AMICON Token 1\0";
  EXPECT_TRUE(tp::pick_reader(two, sizeof two, reader));
  EXPECT_EQ(reader, "AMICON Token 1");
  const char lower[] = "amicon token\0AMICO\0";
  EXPECT_FALSE(tp::pick_reader(lower, sizeof lower, reader));
  const char first[] = "AMICON\0AMICON 2\0";
  EXPECT_TRUE(tp::pick_reader(first, sizeof first, reader));
  EXPECT_EQ(reader, "AMICON");
  // Names after the empty one are not read.
  const char ended[] = "X\0\0AMICON\0";
  EXPECT_FALSE(tp::pick_reader(ended, sizeof ended, reader));
  // A name cut off by the buffer's end.
  const char cut[] = {'A', 'M', 'I', 'C', 'O', 'N', ' ', 'x'};
  EXPECT_FALSE(tp::pick_reader(cut, sizeof cut, reader));
  EXPECT_FALSE(tp::pick_reader(nullptr, 10, reader));
  EXPECT_FALSE(tp::pick_reader(two, 0, reader));
}

TEST(TokenProtocol, DriverTokenList) {
  std::uint8_t list[tp::token_list_bytes] = {};
  tp::DriverToken token;
  EXPECT_FALSE(tp::pick_driver_token(list, sizeof list, token));
  list[0] = 2;
  std::uint8_t* first = list + 1;
  first[0] = 7;
  first[16] = 1;  // taken
  std::uint8_t* second = list + 1 + 81;
  second[0] = 9;
  // The six serial bytes sit at every second position, offsets 4 to 14 of the record.
  for (int w = 0; w < 6; ++w) second[4 + 2 * w] = static_cast<std::uint8_t>(0x20 + w);
  ASSERT_TRUE(tp::pick_driver_token(list, sizeof list, token));
  EXPECT_EQ(token.index, 9);
  EXPECT_EQ(token.serial[0], 0x20);
  EXPECT_EQ(token.serial[5], 0x25);
  // A record past the returned length is not read.
  EXPECT_FALSE(tp::pick_driver_token(list, 1 + 81 + 80, token));
  // A count above 4 reads 4 records at most.
  list[0] = 200;
  EXPECT_TRUE(tp::pick_driver_token(list, sizeof list, token));
}

TEST(TokenProtocol, RomFromSerial) {
  const std::uint8_t serial[6] = {0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  std::uint8_t rom[8];
  tp::rom_from_serial(serial, rom);
  EXPECT_EQ(rom[0], 0x06);
  EXPECT_EQ(std::memcmp(rom + 1, serial, 6), 0);
  EXPECT_EQ(rom[7], crc8_onewire(rom, 7));
  // Running the CRC over the identifier together with its own check byte gives zero.
  EXPECT_EQ(crc8_onewire(rom, 8), 0);
}

}  // namespace
