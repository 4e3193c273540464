// The type of a large compound document without any marker
// (office_detect:core): every 256-byte piece from the end is tested, read
// through one buffered backward reader. Beside it one sequential read of
// the same file in 1 MiB pieces (office_detect:sequential_read), in the
// same run; the ratio of their times is printed. Pieces sought and read one
// by one would cost a million system calls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "shell/propsheet/office/office_type.h"
#include "testing/test_folder.h"

namespace {

constexpr std::size_t document_size = std::size_t{256} << 20;

struct LargeCompound {
  LargeCompound() : folder("bench-office") {
    path = (folder.path() / "large.xls").string();
    std::vector<char> bytes(document_size);
    std::mt19937_64 random(2026);
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
      const std::uint64_t word = random();
      for (std::size_t j = 0; j < 8; ++j) bytes[i + j] = static_cast<char>(word >> (8 * j));
    }
    const char header[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::copy(header, header + 8, bytes.begin());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  testing_support::TestFolder folder;
  std::string path;
};

LargeCompound& document() {
  static LargeCompound made;
  return made;
}

void office_detect(benchmark::State& state) {
  const std::string& path = document().path;
  for (auto _ : state) {
    if (propsheet::DetectOfficeType(path, 0) != propsheet::office_unknown) {
      state.SkipWithError("a marker was found in random bytes");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document_size));
}

void sequential_read(benchmark::State& state) {
  const std::string& path = document().path;
  std::vector<char> piece(1 << 20);
  for (auto _ : state) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::size_t total = 0;
    for (std::size_t n; in != nullptr && (n = std::fread(piece.data(), 1, piece.size(), in)) > 0;) total += n;
    if (in != nullptr) std::fclose(in);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document_size));
}

BENCHMARK(sequential_read)->Name("office_detect:sequential_read")->Unit(benchmark::kMillisecond);
BENCHMARK(office_detect)->Name("office_detect:core")->Unit(benchmark::kMillisecond);

}  // namespace
