// Block compression of text: the core's stream of 8704-byte blocks against
// zlib's compress2 (level 6) and uncompress on the whole text, both
// measured in uncompressed bytes per second. The text is the license texts
// of Debian's base-files repeated to 4 MiB; each benchmark reports its
// compressed size as a fraction of the text ("ratio").
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/compress/lz_format.h"
#include "core/cr_api.h"

namespace {

using bytes = std::vector<std::uint8_t>;
// 4,194,304 bytes.
constexpr std::size_t TEXT_SIZE = 4u << 20;

// The text is assembled on the first call and kept for the whole run, so all four benchmarks work
// on identical bytes. Symbolic links are left out, which keeps a license reachable under two names
// from being counted twice.
const bytes& license_text() {
  static const bytes text = [] {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/common-licenses")) {
      if (entry.is_regular_file() && !entry.is_symlink()) files.push_back(entry.path());
    }
    // Directory iteration has no defined order; sorting makes the text the same from run to run.
    std::sort(files.begin(), files.end());
    bytes once;
    for (const auto& path : files) {
      std::FILE* file = std::fopen(path.c_str(), "rb");
      if (file == nullptr) continue;
      std::uint8_t piece[4096];
      std::size_t got;
      while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) once.insert(once.end(), piece, piece + got);
      std::fclose(file);
    }
    // Whole copies are appended until the target is reached, then the excess is cut. If one copy
    // were 300,000 bytes, 14 copies would make 4,200,000 and the last 5,696 would go. The test for
    // an empty copy prevents an endless loop when nothing could be read.
    bytes out;
    while (!once.empty() && out.size() < TEXT_SIZE) out.insert(out.end(), once.begin(), once.end());
    out.resize(std::min(out.size(), TEXT_SIZE));
    return out;
  }();
  return text;
}

// The core's blocks of one stream through the exports, each block with its
// length, on a context of its own.
struct CoreBlocks {
  cr_handle context = 0;

  CoreBlocks() {
    int flags = 0;
    // Zero marks an unusable context; compress, uncompress and the destructor all test for it.
    if (cr_init(0, "", "", "", nullptr, nullptr, &flags, &context) != 0) context = 0;
  }
  ~CoreBlocks() {
    if (context != 0) cr_uninit(context);
  }

  // Restarts the stream on every call, so repeated calls do the same work. The blocks form one
  // stream and have to go back to uncompress complete and in this order.
  bool compress(const bytes& text, std::vector<bytes>& blocks) {
    if (context == 0 || cr_start_compress(context) != 0) return false;
    blocks.clear();
    std::uint8_t out[core::lz::BLOCK_OUT_MAX];
    // With blocks of 8704 bytes, 4 MiB gives 481 full blocks and a last one of 7,680 bytes.
    for (std::size_t at = 0; at < text.size(); at += core::lz::BLOCK_MAX) {
      const int n = static_cast<int>(std::min<std::size_t>(core::lz::BLOCK_MAX, text.size() - at));
      // Capacity on the way in, bytes written on the way out, hence reset for each block.
      int size = sizeof out;
      if (cr_compress_block(context, text.data() + at, n, out, &size) != 0) return false;
      blocks.emplace_back(out, out + size);
    }
    return true;
  }

  bool uncompress(const std::vector<bytes>& blocks, bytes& text) {
    if (context == 0 || cr_start_uncompress(context) != 0) return false;
    // Makes room as if every block were full: 482 blocks need 4,195,328 bytes. The final resize
    // cuts this to the 4,194,304 really produced.
    text.resize(blocks.size() * core::lz::BLOCK_MAX);
    std::size_t at = 0;
    for (const bytes& block : blocks) {
      int size = core::lz::BLOCK_MAX;
      if (cr_uncompress_block(context, block.data(), static_cast<int>(block.size()), text.data() + at, &size) != 0) {
        return false;
      }
      at += static_cast<std::size_t>(size);
    }
    text.resize(at);
    return true;
  }
};

double core_ratio(const std::vector<bytes>& blocks, std::size_t text_size) {
  std::size_t total = 0;
  // For 482 blocks the length fields add 964 bytes to the total.
  for (const bytes& block : blocks) total += block.size() + 2;  // with the file form's length field
  return static_cast<double>(total) / static_cast<double>(text_size);
}

void compress_text_core(benchmark::State& state) {
  const bytes& text = license_text();
  CoreBlocks core;
  std::vector<bytes> blocks;
  for (auto _ : state) {
    if (!core.compress(text, blocks)) {
      state.SkipWithError("the core's compression failed");
      break;
    }
    benchmark::DoNotOptimize(blocks.data());
  }
  state.counters["ratio"] = core_ratio(blocks, text.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void uncompress_text_core(benchmark::State& state) {
  const bytes& text = license_text();
  CoreBlocks core;
  std::vector<bytes> blocks;
  bytes back;
  // The round trip is compared with the text once, before timing. The timed loop then checks only
  // return codes, so the comparison does not distort the result.
  if (!core.compress(text, blocks) || !core.uncompress(blocks, back) || back != text) {
    state.SkipWithError("the core's blocks do not come back");
    return;
  }
  for (auto _ : state) {
    if (!core.uncompress(blocks, back)) {
      state.SkipWithError("the core's decompression failed");
      break;
    }
    benchmark::DoNotOptimize(back.data());
  }
  state.counters["ratio"] = core_ratio(blocks, text.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

bool zlib_compress(const bytes& text, bytes& out) {
  // compressBound gives the worst-case size, which compress2 needs as its capacity; size then
  // becomes the real length and the second resize trims to it. The vector keeps its capacity, so
  // later iterations do not allocate again.
  uLongf size = compressBound(text.size());
  out.resize(size);
  if (compress2(out.data(), &size, text.data(), text.size(), 6) != Z_OK) return false;
  out.resize(size);
  return true;
}

void compress_text_zlib(benchmark::State& state) {
  const bytes& text = license_text();
  bytes out;
  for (auto _ : state) {
    if (!zlib_compress(text, out)) {
      state.SkipWithError("compress2 failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  // Nothing is added for framing, as the zlib header and checksum are already part of this output.
  state.counters["ratio"] = static_cast<double>(out.size()) / static_cast<double>(text.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void uncompress_text_zlib(benchmark::State& state) {
  const bytes& text = license_text();
  bytes packed;
  bytes back(text.size());
  if (!zlib_compress(text, packed)) {
    state.SkipWithError("compress2 failed");
    return;
  }
  for (auto _ : state) {
    // uncompress takes the capacity here and overwrites it with the length produced, so it is set
    // anew each time. Comparing it with the text size catches output that is too short.
    uLongf size = back.size();
    if (uncompress(back.data(), &size, packed.data(), packed.size()) != Z_OK || size != text.size()) {
      state.SkipWithError("uncompress failed");
      break;
    }
    benchmark::DoNotOptimize(back.data());
  }
  state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(text.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(compress_text_core)->Name("compress_text:core")->Unit(benchmark::kMillisecond);
BENCHMARK(compress_text_zlib)->Name("compress_text:zlib")->Unit(benchmark::kMillisecond);
BENCHMARK(uncompress_text_core)->Name("uncompress_text:core")->Unit(benchmark::kMillisecond);
BENCHMARK(uncompress_text_zlib)->Name("uncompress_text:zlib")->Unit(benchmark::kMillisecond);
