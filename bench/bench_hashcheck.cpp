// The file-hash checker as its users run it, against OpenSSL's GOST engine
// run the same way: one `Valtrum` over 2,000 files of 1 KiB and 32 of
// 8 MiB (set 2, the hashes to the console, which is a pipe here) against
// one `openssl dgst -engine gost -md_gost94` over the same files. Both read
// a warm cache (each runs once before it is timed). The bar: Valtrum in at
// most 0.2x OpenSSL's time, core/openssl of at least 5x.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/program_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int small_files = 2000;
constexpr std::size_t small_size = 1024;
constexpr int large_files = 32;
constexpr std::size_t large_size = 8u << 20;

struct HashcheckBench {
  bool ready = false;
  fs::path folder;
  std::string valtrum;
  std::vector<std::string> names;
  std::int64_t bytes = 0;
};

fs::path made_folder;

void remove_bench_folder() {
  std::error_code ignored;
  if (!made_folder.empty()) fs::remove_all(made_folder, ignored);
}

HashcheckBench make_bench() {
  HashcheckBench bench;
  bench.valtrum = platform::from_wide(platform::program_directory(), platform::CodePage::utf8) + "Valtrum";
  bench.folder = fs::temp_directory_path() / ("zarn-hashcheck-bench-" + std::to_string(::getpid()));
  fs::remove_all(bench.folder);
  fs::create_directories(bench.folder);
  std::string content(large_size, '\0');
  std::uint32_t x = 2463534242u;
  for (char& c : content) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  for (int i = 0; i < small_files + large_files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, i < small_files ? "s%04d.bin" : "l%04d.bin", i);
    const std::size_t size = i < small_files ? small_size : large_size;
    std::ofstream(bench.folder / name, std::ios::binary).write(content.data() + (i % 64), static_cast<std::streamsize>(size - 64));
    bench.names.push_back((bench.folder / name).string());
    bench.bytes += static_cast<std::int64_t>(size - 64);
  }
  bench.ready = true;
  return bench;
}

const HashcheckBench& bench() {
  static const HashcheckBench made = [] {
    HashcheckBench bench = make_bench();
    made_folder = bench.folder;
    std::atexit(remove_bench_folder);
    return bench;
  }();
  return made;
}

std::vector<std::string> valtrum_command() { return {bench().valtrum, (bench().folder / "*.*").string()}; }

std::vector<std::string> openssl_command() {
  std::vector<std::string> command = {"openssl", "dgst", "-engine", "gost", "-md_gost94"};
  command.insert(command.end(), bench().names.begin(), bench().names.end());
  return command;
}

void run_timed(benchmark::State& state, const std::vector<std::string>& command) {
  if (!bench().ready || testing_support::run_program(command, true).code != 0) {
    state.SkipWithError("the files could not be made or the program failed");
    return;
  }
  for (auto _ : state) {
    if (testing_support::run_program(command, true).code != 0) {
      state.SkipWithError("the program failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bench().bytes);
}

void hashcheck_core(benchmark::State& state) { run_timed(state, valtrum_command()); }
void hashcheck_openssl(benchmark::State& state) { run_timed(state, openssl_command()); }

}  // namespace

BENCHMARK(hashcheck_core)->Name("hashcheck_files:core")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(hashcheck_openssl)->Name("hashcheck_files:openssl")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
