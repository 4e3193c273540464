/*
 * Turns the core's password check into 0 or 1; the length is tested first, so key_password_check
 * only runs on text of the full length.
 */
#include "shell/contextmenu/key_password_rule.h"

#include "base/key_password_check.h"

namespace contextmenu {

int CheckPasswordChar(const std::string& text) {
  return text.size() == KEY_PASSWORD_LENGTH && key_password_check(text.c_str()) ? 0 : 1;
}

}  // namespace contextmenu
