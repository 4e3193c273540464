#include "base/key_password_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/checksums.h"

namespace {

TEST(KeyPasswordCheck, CheckCharacterIsAlphabetAtCrcPlusOne) {
  // CRC-16 and the expected characters from the independent Python model.
  struct Case {
    const char* five;
    std::uint16_t crc;
    char check;  // alphabet[(crc + 1) mod 62]
  };
  const Case cases[] = {
      {"Qwert", 0xCA7D, 'G'},  // crc mod 62 = 5 ('F'): the "+1" gives 'G'
      {"ACDEF", 0xD675, 'g'}, {"zzzzz", 0xA2EC, 't'}, {"99999", 0xFC3D, 'g'},
      {"Hk7mP", 0x62CE, '9'},  // crc mod 62 = 60 ('8'), +1
      {"abcde", 0xAF17, '8'},  // crc mod 62 = 59: '8', an excluded character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(crc16_compute(c.five, 5), c.crc) << c.five;
    EXPECT_EQ(key_password_check_char(c.five), c.check) << c.five;
    std::string password = std::string(c.five) + c.check;
    EXPECT_TRUE(key_password_check(password.c_str())) << password;
    password[5] = password[5] == 'A' ? 'C' : 'A';
    EXPECT_FALSE(key_password_check(password.c_str())) << password;
  }
  EXPECT_EQ(std::string(key_password_alphabet), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
}

}  // namespace
