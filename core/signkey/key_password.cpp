/*
 * Turns random bytes into a password by rejection: a draw that yields an excluded character is
 * dropped whole and fresh bytes are taken.
 */
#include "core/signkey/key_password.h"

#include <cstring>

#include "core/generator/generator.h"
#include "core/result_codes.h"
#include "platform/secure_wipe.h"

namespace core {

// strchr also finds the terminating zero of its list, so '\0' has to be ruled out first.
bool key_password_excluded(char c) { return c != '\0' && std::strchr("018BGIOjl", c) != nullptr; }

bool key_password_from_random(const std::uint8_t random[32], char out[KEY_PASSWORD_LENGTH + 1]) {
  for (int i = 0; i < 5; ++i) {
    out[i] = key_password_alphabet[random[i] % 62];
    if (key_password_excluded(out[i])) return false;
  }
  out[5] = key_password_check_char(out);
  out[6] = '\0';
  // The check character follows from the other five and cannot be swapped, so an excluded one
  // spoils the draw.
  return !key_password_excluded(out[5]);
}

cr_result key_password_generate(char out[KEY_PASSWORD_LENGTH + 1]) {
  std::uint8_t random[32];
  cr_result result;
  // About one draw in two gives a usable password; the loop ends with
  // overwhelming likelihood long before its bound.
  for (int draw = 0; draw < 1000; ++draw) {
    result = generator_fill(random, sizeof random);
    if (result != CR_OK) break;
    if (key_password_from_random(random, out)) {
      platform::secure_wipe(random, sizeof random);
      return CR_OK;
    }
    // Without this, running out of draws would return the generator's CR_OK.
    result = CR_ERR_NO_RANDOM;
  }
  platform::secure_wipe(random, sizeof random);
  platform::secure_wipe(out, KEY_PASSWORD_LENGTH + 1);
  return result;
}

}  // namespace core
