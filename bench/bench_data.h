// Reproducible inputs for the benchmarks: bytes from a linear congruential
// generator, the same for every run and every library compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

class PseudoRandom {
 public:
  explicit PseudoRandom(std::uint32_t seed) : state_(seed) {}

  std::uint8_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(state_ >> 24);
  }
  void fill(void* out, std::size_t length) {
    auto* bytes = static_cast<std::uint8_t*>(out);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = next();
  }
  std::vector<std::uint8_t> bytes(std::size_t length) {
    std::vector<std::uint8_t> data(length);
    fill(data.data(), length);
    return data;
  }

 private:
  std::uint32_t state_;
};

// A file of `size` such bytes.
void write_pseudo_random_file(const std::string& path, std::int64_t size, std::uint32_t seed);

// One GOST R 34.11-94 pass of the linked core over the whole file, in 1 MiB
// pieces: false when a call fails.
bool core_hash_pass(const std::string& path);

}  // namespace bench
