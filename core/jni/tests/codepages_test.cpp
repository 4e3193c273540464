// The binding's code pages: the table against Python's cp1251 and cp866
// codecs, the words and signs that must round-trip, and what is dropped or
// refused on the way in.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/jni/codepages.h"
#include "testing/test_vectors.h"

namespace {

std::string to_1251(const std::string& utf8, std::size_t* dropped = nullptr) {
  std::string text = utf8;
  const std::size_t lost = jni::utf8_to_cp1251(&text[0], &text[0]);
  if (dropped != nullptr) *dropped = lost;
  return text.c_str();
}

std::string to_866(const std::string& utf8) {
  std::string text = to_1251(utf8);
  jni::cp1251_to_cp866(&text[0]);
  return text;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

TEST(JniCodePages, TheTableAgainstPythonsCodecs) {
  const auto vectors = read_test_vectors("codepage_table.txt");
  ASSERT_EQ(vectors.size(), jni::cp1251_cp866_characters);
  int agree_866 = 0;
  for (const auto& v : vectors) {
    const std::size_t i = std::stoul(v.get("Index"));
    const std::string utf8 = text_of(v.bytes("Utf8"));
    SCOPED_TRACE(utf8);
    const auto in_1251 = static_cast<std::uint8_t>(jni::cp1251_cp866_table[i]);
    const auto in_866 = static_cast<std::uint8_t>(jni::cp1251_cp866_table[80 + i]);
    // Every character has Python's 1251 byte in the row and on the way in.
    EXPECT_EQ(v.bytes("Cp1251"), std::vector<std::uint8_t>{in_1251});
    EXPECT_EQ(to_1251(utf8), std::string(1, static_cast<char>(in_1251)));
    EXPECT_EQ(to_866(utf8), std::string(1, static_cast<char>(in_866)));
    if (v.get("Cp866") != "none" && v.bytes("Cp866") == std::vector<std::uint8_t>{in_866}) ++agree_866;
    // And back from either code page.
    EXPECT_EQ(jni::cp1251_to_utf8(std::string(1, static_cast<char>(in_1251)).c_str()), utf8);
    EXPECT_EQ(jni::cp866_to_utf8(std::string(1, static_cast<char>(in_866)).c_str()), utf8);
  }
  // The bullet has no byte in Python's 866: the table pairs it with 0xF9.
  EXPECT_EQ(agree_866, 76);
  EXPECT_EQ(to_866("\u2022"), bytes({0xF9}));
}

TEST(JniCodePages, WordsAndSignsRoundTrip) {
  EXPECT_EQ(to_1251("Ёлка"), bytes({0xA8, 0xEB, 0xEA, 0xE0}));
  EXPECT_EQ(to_866("Ёлка"), bytes({0xF0, 0xAB, 0xAA, 0xA0}));
  EXPECT_EQ(jni::cp1251_to_utf8(bytes({0xA8, 0xEB, 0xEA, 0xE0}).c_str()), "Ёлка");
  EXPECT_EQ(jni::cp866_to_utf8(bytes({0xF0, 0xAB, 0xAA, 0xA0}).c_str()), "Ёлка");
  EXPECT_EQ(to_1251("№7"), bytes({0xB9, '7'}));
  EXPECT_EQ(to_866("№7"), bytes({0xFC, '7'}));
  EXPECT_EQ(jni::cp1251_to_utf8(bytes({0xB9, '7'}).c_str()), "№7");
  EXPECT_EQ(jni::cp866_to_utf8(bytes({0xFC, '7'}).c_str()), "№7");
  const std::string ascii = "C:\\Keys\\key_01.dat 0123456789 ~!@#";
  EXPECT_EQ(to_1251(ascii), ascii);
  EXPECT_EQ(to_866(ascii), ascii);
  EXPECT_EQ(jni::cp1251_to_utf8(ascii.c_str()), ascii);
  EXPECT_EQ(jni::cp866_to_utf8(ascii.c_str()), ascii);
}

TEST(JniCodePages, CharactersWithoutAFormAreDroppedAndCounted) {
  const struct {
    const char* name;
    std::string in;
    std::string out;
    std::size_t dropped;
  } cases[] = {
      {"euro sign", "5\u20AC", "5", 1},
      {"U+0450 would become a zero", "a\u0450b", "ab", 1},
      {"Latin letter with a 1251 byte", "\u00AB\u00E9", "", 2},
      {"a supplementary character", "x\U0001F600y", "xy", 1},
      {"a lead byte before the end", "ab\xD0", "ab", 1},
      {"a lead byte before ASCII", "\xD0" "a", "a", 1},
      {"Java's zero (C0 80)", "a\xC0\x80" "b", "ab", 1},
      {"stray continuation bytes", "a\x80\xBF" "b", "ab", 0},
  };
  for (const auto& c : cases) {
    std::size_t dropped = 0;
    EXPECT_EQ(to_1251(c.in, &dropped), c.out) << c.name;
    EXPECT_EQ(dropped, c.dropped) << c.name;
  }
}

TEST(JniCodePages, OtherBytesReachJavaAsTheCharactersTheyAre) {
  // 1251's ± and Ђ are not Ё and У; 866's box drawing stays box drawing.
  EXPECT_EQ(jni::cp1251_to_utf8(bytes({0xB1, 0x80}).c_str()), "\u00B1\u0402");
  EXPECT_EQ(jni::cp866_to_utf8(bytes({0xB0, 0xC4, 0xFB}).c_str()), "\u2591\u2500\u221A");
}

}  // namespace
