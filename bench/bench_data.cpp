#include "bench_data.h"

#include <fstream>

namespace bench {

void write_pseudo_random_file(const std::string& path, std::int64_t size, std::uint32_t seed) {
  PseudoRandom random(seed);
  std::vector<char> piece(1 << 20);
  std::ofstream out(path, std::ios::binary);
  for (std::int64_t done = 0; done < size; done += static_cast<std::int64_t>(piece.size())) {
    random.fill(piece.data(), piece.size());
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
}

}  // namespace bench
