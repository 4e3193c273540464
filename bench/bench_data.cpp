/*
 * Makes a reproducible file from a seed and runs the core's hash over a file, both through one
 * reused 1 MiB buffer, so memory use does not grow with the file.
 */
#include "bench_data.h"

#include <fstream>

#include "core/cr_api.h"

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

bool core_hash_pass(const std::string& path) {
  std::vector<char> piece(std::size_t{1} << 20);
  std::ifstream in(path, std::ios::binary);
  cr_handle hash = 0;
  bool ok = in.is_open() && cr_hash_open(&hash) == 0;
  // A short last read sets failbit but leaves gcount() above 0, so its bytes are still hashed; the
  // next read yields 0 and ends the loop.
  while (ok && in.read(piece.data(), static_cast<std::streamsize>(piece.size())).gcount() > 0)
    ok = cr_hash_calc(hash, piece.data(), static_cast<int>(in.gcount())) == 0;
  unsigned char digest[32];
  int size = sizeof digest;
  ok = ok && cr_hash_return(hash, digest, &size) == 0;
  if (hash != 0) cr_hash_close(hash);
  return ok;
}

}  // namespace bench
