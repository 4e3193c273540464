/*
 * Derives the sixth password character from a CRC of the first five and compares it with the one
 * given, case included.
 */
#include "base/key_password_check.h"

#include <cstdint>

#include "base/checksums.h"

const char key_password_alphabet[63] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

char key_password_check_char(const char first_five[5]) {
  std::uint32_t crc = crc16_compute(first_five, 5);
  // The remainder stays within 0..61, short of the terminating zero at index 62.
  return key_password_alphabet[(crc + 1) % 62];
}

bool key_password_check(const char password[KEY_PASSWORD_LENGTH]) {
  return key_password_check_char(password) == password[5];
}
