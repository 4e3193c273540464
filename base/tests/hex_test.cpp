/*
 * Checks the encoder in both letter cases and the decoder on valid, spaced and malformed text.
 */
#include "base/hex.h"

#include <gtest/gtest.h>

namespace {

TEST(Hex, EncodesInEitherCase) {
  // 0x00 shows that leading zeros are kept, two digits for every byte.
  const std::uint8_t bytes[] = {0x00, 0x9B, 0xFA, 0x10};
  EXPECT_EQ(hex_encode(bytes, sizeof bytes), "009bfa10");
  EXPECT_EQ(hex_encode(bytes, sizeof bytes, HexCase::upper), "009BFA10");
  EXPECT_EQ(hex_encode(bytes, 0), "");
}

TEST(Hex, Decodes) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"", true, {}},
      {"009bFA10", true, {0x00, 0x9B, 0xFA, 0x10}},
      {" 00 9b\r\nfa\t10 ", true, {0x00, 0x9B, 0xFA, 0x10}},
      {"abc", false, {}},
      {"0g", false, {}},
      {"00-11", false, {}},
  };
  for (const Case& c : cases) {
    // Starting with a byte in place shows that old contents are dropped, on success and on failure
    // alike.
    std::vector<std::uint8_t> out = {0x42};
    EXPECT_EQ(hex_decode(c.text, &out), c.ok) << c.text;
    EXPECT_EQ(out, c.bytes) << c.text;
  }
}

}  // namespace
