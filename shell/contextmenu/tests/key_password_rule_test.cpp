// The typed key password's rule: passwords the core's rule accepts, and
// the texts it refuses.
#include "shell/contextmenu/key_password_rule.h"

#include <gtest/gtest.h>

#include "base/key_password_check.h"

TEST(KeyPasswordRule, SixCharactersWithTheirCheckCharacter) {
  for (const char* good : {"abcde8", "ACDEFg", "XyZ23L"}) EXPECT_EQ(contextmenu::CheckPasswordChar(good), 0) << good;
  for (const char* bad : {"", "abcde", "abcde9", "abcde88", "ACDEFh", "XyZ23l"})
    EXPECT_EQ(contextmenu::CheckPasswordChar(bad), 1) << bad;
  // Every sixth character but the check one is refused.
  for (const char* c = key_password_alphabet; *c != '\0'; ++c) {
    const std::string text = std::string("Qw3rt") + *c;
    EXPECT_EQ(contextmenu::CheckPasswordChar(text), *c == key_password_check_char("Qw3rt") ? 0 : 1) << text;
  }
}
