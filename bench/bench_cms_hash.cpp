// Hashing a 256 MiB file through the CMS library (GetHashByFile: the core
// bound by name, the file passed to cr_hash_calc in 163,840-byte pieces)
// against the core's own file hashing (the same file read in 1 MiB pieces
// straight into cr_hash_calc) and `openssl dgst -engine gost -md_gost94`
// (a program, as its users run it).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_data.h"
#include "core/cr_api.h"
#include "platform/library.h"
#include "testing/program_run.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kFileSize = 256ll << 20;

using GetHashByFileFunction = int (*)(const char*, std::uint8_t*, int*);

struct Setup {
  fs::path folder;
  std::string data;
  GetHashByFileFunction hash_by_file = nullptr;
  std::string error;

  Setup() {
    folder = fs::temp_directory_path() / ("zarn_bench_cms_hash." + std::to_string(getpid()));
    fs::create_directories(folder);
    data = (folder / "data.bin").string();
    bench::write_pseudo_random_file(data, kFileSize, 4242);
    // The generator seeded once (scripted input to the random-number
    // library), as a host's would be: the library's temporary contexts then
    // find it ready in the same core.
    std::string script;
    for (int i = 0; i < 80; ++i)
      script += "key " + std::to_string(65 + i % 26) + " " + std::to_string(1000 * i + 7 * i * i) + ";";
    setenv("ZARN_RANDOM_SCRIPT", script.c_str(), 1);
    setenv("TMP", folder.c_str(), 1);
    setenv("APPDATA", folder.c_str(), 1);
    int flags = 0;
    cr_handle context = 0;
    cr_init(0, "", "", "", nullptr, nullptr, &flags, &context);
    if (context == 0 || cr_init_random(nullptr) != 0) error = "the generator could not be seeded";
    if (context != 0) cr_uninit(context);
    platform::LibraryHandle cms = platform::load_library(L"Sigmora64.dll");
    hash_by_file = reinterpret_cast<GetHashByFileFunction>(platform::library_symbol(cms, "GetHashByFile"));
    if (hash_by_file == nullptr && error.empty()) error = "the CMS library did not load";
  }

  ~Setup() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void cms_hash_file_cms(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  std::uint8_t digest[32];
  for (auto _ : state) {
    int length = sizeof digest;
    if (s.hash_by_file(s.data.c_str(), digest, &length) != 0) state.SkipWithError("GetHashByFile failed");
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void cms_hash_file_core_own(benchmark::State& state) {
  Setup& s = setup();
  std::vector<char> piece(1 << 20);
  std::uint8_t digest[32];
  for (auto _ : state) {
    cr_handle hash = 0;
    cr_hash_open(&hash);
    std::FILE* in = std::fopen(s.data.c_str(), "rb");
    for (std::size_t n; (n = std::fread(piece.data(), 1, piece.size(), in)) > 0;)
      cr_hash_calc(hash, piece.data(), static_cast<int>(n));
    std::fclose(in);
    int length = sizeof digest;
    cr_hash_return(hash, digest, &length);
    cr_hash_close(hash);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void cms_hash_file_openssl(benchmark::State& state) {
  Setup& s = setup();
  const std::vector<std::string> command = {"openssl", "dgst", "-engine", "gost", "-md_gost94", s.data};
  for (auto _ : state) {
    if (testing_support::run_program(command, true).code != 0) state.SkipWithError("openssl dgst failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

}  // namespace

BENCHMARK(cms_hash_file_cms)->Name("cms_hash_file:core")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(cms_hash_file_core_own)
    ->Name("cms_hash_file:core_own")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(cms_hash_file_openssl)
    ->Name("cms_hash_file:openssl")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
