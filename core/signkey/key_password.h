// The generated key password of a file key: six characters of a 62-letter
// alphabet, five random and a check character computed from them. Letters
// that are easily misread (0 1 8 B G I O j l) never appear in a generated
// password, so that it can be copied from paper.
#pragma once

#include <cstdint>

#include "core/cr_api.h"

constexpr int KEY_PASSWORD_LENGTH = 6;
extern const char key_password_alphabet[63];  // 62 letters and the terminating zero

namespace core {

// alphabet[(crc16_compute of the five characters + 1) mod 62].
char key_password_check_char(const char first_five[5]);

// Whether a given password's sixth character is its check character.
bool key_password_check(const char password[KEY_PASSWORD_LENGTH]);

bool key_password_excluded(char c);

// A password from 32 random bytes: false (draw again) when a character of
// it would be an excluded one. `out` receives six characters and a zero.
bool key_password_from_random(const std::uint8_t random[32], char out[KEY_PASSWORD_LENGTH + 1]);

// Draws until a password comes out; the generator's code when it fails.
cr_result key_password_generate(char out[KEY_PASSWORD_LENGTH + 1]);

}  // namespace core
