// Signing and checking a 256 MiB file: cr_sign_file and cr_check_file
// against `openssl dgst -engine gost -md_gost94 -sign` and `-verify` on the
// same file, each run as a program is (the OpenSSL rows include starting
// the program and loading the engine, as a user of either pays).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_data.h"
#include "core/cr_api.h"
#include "testing/program_run.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t file_size = 256ll << 20;
constexpr char signer_id[] = "bench signer";

// Runs a program with an argument list: true when it exits with 0.
bool run(const std::vector<std::string>& arguments) {
  return testing_support::run_program(arguments, true).code == 0;
}

struct Setup {
  fs::path folder;
  std::string data;  // the 256 MiB file
  cr_handle context = 0;
  cr_handle key = 0;
  cr_handle base = 0;
  std::string core_error;
  bool openssl_ready = false;

  Setup() {
    folder = fs::temp_directory_path() / ("zarn_bench_signature." + std::to_string(getpid()));
    fs::create_directories(folder);
    data = (folder / "data.bin").string();
    write_data();
    core_error = set_up_core();
    openssl_ready = set_up_openssl();
  }

  ~Setup() {
    if (context != 0) cr_uninit(context);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  std::string path(const char* name) const { return (folder / name).string(); }

  void write_data() const {
    bench::write_pseudo_random_file(data, file_size, 12345);
  }

  // Everything through the exports: the generator seeded by the
  // random-number library in scripted mode, a one-time key pair, and a base
  // file holding its public key.
  std::string set_up_core() {
    std::string script;
    for (int i = 0; i < 80; ++i)
      script += "key " + std::to_string(65 + i % 26) + " " + std::to_string(1000 * i + 7 * i * i) + ";";
    setenv("ZARN_RANDOM_SCRIPT", script.c_str(), 1);
    int flags = 0;
    if (cr_init(0, "", "", "", nullptr, nullptr, &flags, &context) != 0) return "cr_init failed";
    if (cr_init_random(nullptr) != 0) return "the generator could not be seeded";
    cr_handle pubkey = 0;
    if (cr_gen_onetime_keypair(context, &key, &pubkey, signer_id) != 0) return "no key";
    std::vector<char> entry(288, 0);
    int record_size = 256;
    if (cr_pkey_getinfo(pubkey, nullptr, nullptr, entry.data(), &record_size) != 0) return "no record";
    cr_pkey_close(pubkey);
    std::copy(signer_id, signer_id + sizeof signer_id - 1, entry.begin() + 256);
    std::ofstream(path("keys.db"), std::ios::binary).write(entry.data(), static_cast<std::streamsize>(entry.size()));
    if (cr_pkbase_load(context, path("keys.db").c_str(), 0, 0, &base) != 0) return "the base did not open";
    return {};
  }

  bool set_up_openssl() const {
    return run({"openssl", "genpkey", "-engine", "gost", "-algorithm", "gost2001", "-pkeyopt", "paramset:A",
                "-out", path("key.pem")}) &&
           run({"openssl", "pkey", "-engine", "gost", "-in", path("key.pem"), "-pubout", "-out", path("pub.pem")});
  }

  // Removes the blocks a run appended.
  void restore() const { fs::resize_file(data, static_cast<std::uintmax_t>(file_size)); }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

void finish(benchmark::State& state) { state.SetBytesProcessed(state.iterations() * file_size); }

void sign_core(benchmark::State& state) {
  Setup& s = setup();
  if (!s.core_error.empty()) {
    state.SkipWithError(s.core_error.c_str());
    return;
  }
  for (auto _ : state) {
    if (cr_sign_file(0, s.key, s.data.c_str()) != 0) {
      state.SkipWithError("cr_sign_file failed");
      break;
    }
    state.PauseTiming();
    s.restore();
    state.ResumeTiming();
  }
  finish(state);
}

void check_core(benchmark::State& state) {
  Setup& s = setup();
  if (!s.core_error.empty()) {
    state.SkipWithError(s.core_error.c_str());
    return;
  }
  if (cr_sign_file(0, s.key, s.data.c_str()) != 0) {
    state.SkipWithError("cr_sign_file failed");
    return;
  }
  for (auto _ : state) {
    char id[33];
    int id_size = sizeof id;
    if (cr_check_file(s.context, s.base, s.data.c_str(), 1, 0, id, &id_size) != 0) {
      state.SkipWithError("cr_check_file failed");
      break;
    }
  }
  s.restore();
  finish(state);
}

std::vector<std::string> openssl_sign_command(const Setup& s) {
  return {"openssl", "dgst", "-engine", "gost", "-md_gost94", "-sign", s.path("key.pem"),
          "-out", s.path("data.sig"), s.data};
}

void sign_openssl(benchmark::State& state) {
  const Setup& s = setup();
  if (!s.openssl_ready) {
    state.SkipWithError("OpenSSL's GOST engine is not available");
    return;
  }
  for (auto _ : state) {
    if (!run(openssl_sign_command(s))) {
      state.SkipWithError("openssl dgst -sign failed");
      break;
    }
  }
  finish(state);
}

void check_openssl(benchmark::State& state) {
  const Setup& s = setup();
  if (!s.openssl_ready || !run(openssl_sign_command(s))) {
    state.SkipWithError("OpenSSL's GOST engine is not available");
    return;
  }
  const std::vector<std::string> verify = {"openssl",       "dgst", "-engine",         "gost",
                                           "-md_gost94",    "-verify", s.path("pub.pem"), "-signature",
                                           s.path("data.sig"), s.data};
  for (auto _ : state) {
    if (!run(verify)) {
      state.SkipWithError("openssl dgst -verify failed");
      break;
    }
  }
  finish(state);
}

BENCHMARK(sign_core)->Name("sign_file_256MiB:core")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(sign_openssl)
    ->Name("sign_file_256MiB:openssl")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(check_core)->Name("check_file_256MiB:core")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(check_openssl)
    ->Name("check_file_256MiB:openssl")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
