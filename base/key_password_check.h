// The check character of a key password: six characters of a 62-letter
// alphabet, the sixth computed from the first five. The crypto core makes
// and checks passwords with it; a program's password dialog checks what
// the user typed before it opens a key.
#pragma once

constexpr int KEY_PASSWORD_LENGTH = 6;
extern const char key_password_alphabet[63];  // 62 letters and the terminating zero

// alphabet[(crc16_compute of the five characters + 1) mod 62].
char key_password_check_char(const char first_five[5]);

// Whether a given password's sixth character is its check character.
bool key_password_check(const char password[KEY_PASSWORD_LENGTH]);
