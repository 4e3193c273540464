#include "core/compress/tests/lz_test_input.h"

#include <sstream>
#include <string>

namespace lz_testing {

bytes lcg_bytes(std::uint32_t seed, int count, int first, int alphabet) {
  bytes out;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    out.push_back(static_cast<std::uint8_t>(first + static_cast<int>((seed >> 16) % static_cast<unsigned>(alphabet))));
  }
  return out;
}

bytes record_input(const test_vector& record) {
  if (record.has("Input")) return record.bytes("Input");
  if (record.has("Fill")) {
    std::istringstream fields(record.get("Fill"));
    std::string byte;
    int count = 0;
    fields >> byte >> count;
    return bytes(static_cast<std::size_t>(count), static_cast<std::uint8_t>(std::stoi(byte, nullptr, 16)));
  }
  std::istringstream fields(record.get("Random"));
  std::uint32_t seed = 0;
  int count = 0, first = 0, alphabet = 0;
  fields >> seed >> count >> first >> alphabet;
  return lcg_bytes(seed, count, first, alphabet);
}

bytes sample_text(std::size_t length, std::uint32_t seed) {
  static const char* const words[] = {"the", "signature", "of", "a", "file", "key", "carrier",
                                      "block", "and", "base", "public", "is", "checked", "with"};
  bytes out;
  while (out.size() < length) {
    seed = seed * 1103515245u + 12345u;
    const std::string word = words[(seed >> 16) % 14];
    out.insert(out.end(), word.begin(), word.end());
    out.push_back(seed % 5 == 0 ? '.' : ' ');
  }
  out.resize(length);
  return out;
}

}  // namespace lz_testing
