#include "base/checksums.h"

#include <gtest/gtest.h>

TEST(Checksums, KnownValues) {
  EXPECT_EQ(crc16_compute("abc", 3), 0x9BFA);
  EXPECT_EQ(crc16_raw("abc", 3), 0x9BFA ^ 0xFFFF);
  EXPECT_EQ(crc16_compute("", 0), 0x90F1 ^ 0xFFFF);
  EXPECT_EQ(crc8_onewire("123456789", 9), 0xA1);
  // A ROM identifier with its CRC-8 appended checks to zero.
  unsigned char rom[8] = {0x06, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0};
  rom[7] = crc8_onewire(rom, 7);
  EXPECT_EQ(crc8_onewire(rom, 8), 0);
}
