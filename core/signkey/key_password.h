// The generated key password of a file key: five random characters of the
// 62-letter alphabet and their check character (base/key_password_check.h).
// Letters that are easily misread (0 1 8 B G I O j l) never appear in a
// generated password, so that it can be copied from paper.
#pragma once

#include <cstdint>

#include "base/key_password_check.h"
#include "core/cr_api.h"

namespace core {

bool key_password_excluded(char c);

// A password from 32 random bytes: false (draw again) when a character of
// it would be an excluded one. `out` receives six characters and a zero.
bool key_password_from_random(const std::uint8_t random[32], char out[KEY_PASSWORD_LENGTH + 1]);

// Draws until a password comes out; the generator's code when it fails.
cr_result key_password_generate(char out[KEY_PASSWORD_LENGTH + 1]);

}  // namespace core
