#include "common/oem_text.h"

#include <cstdint>

namespace common {
namespace {

// The two parallel tables: position k holds the same letter in each code
// page (А..Я, а..я, then Ё, ё).
struct LetterTables {
  std::uint8_t ansi[66];
  std::uint8_t oem[66];
};

constexpr LetterTables make_tables() {
  LetterTables t{};
  for (int k = 0; k < 32; ++k) {
    t.ansi[k] = static_cast<std::uint8_t>(0xC0 + k);  // А..Я
    t.oem[k] = static_cast<std::uint8_t>(0x80 + k);
    t.ansi[32 + k] = static_cast<std::uint8_t>(0xE0 + k);  // а..я
    t.oem[32 + k] = static_cast<std::uint8_t>(k < 16 ? 0xA0 + k : 0xE0 + k - 16);
  }
  t.ansi[64] = 0xA8;  // Ё
  t.oem[64] = 0xF0;
  t.ansi[65] = 0xB8;  // ё
  t.oem[65] = 0xF1;
  return t;
}

constexpr LetterTables letters = make_tables();

std::string convert(const std::string& text, const std::uint8_t (&from)[66], const std::uint8_t (&to)[66]) {
  std::string out = text;
  for (char& c : out) {
    const auto byte = static_cast<std::uint8_t>(c);
    for (int k = 0; k < 66; ++k) {
      if (from[k] == byte) {
        c = static_cast<char>(to[k]);
        break;
      }
    }
  }
  return out;
}

}  // namespace

std::string to_oem(const std::string& text) { return convert(text, letters.ansi, letters.oem); }

std::string to_ansi(const std::string& text) { return convert(text, letters.oem, letters.ansi); }

}  // namespace common
