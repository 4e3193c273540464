// Enciphering and deciphering a 256 MiB file for a network subscriber
// (a network key without compression) against OpenSSL's GOST engine doing
// the same work as programs: `openssl enc -engine gost -gost89` (CFB) plus
// `openssl dgst -engine gost -mac gost-mac` over the same file, since a
// message carries both the cipher text and an imitation value.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_data.h"
#include "core/netcrypt/message_files.h"
#include "core/result_codes.h"
#include "testing/fixed_net_key.h"
#include "testing/program_run.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t file_size = 256ll << 20;
// 64 hex digits make the 32-byte key and 16 make the 8-byte initial vector that GOST 28147-89
// takes. Only the openssl commands use them; the core works with the FixedNetKey objects.
constexpr char hex_key[] = "8f2d6e1a4b3c5d7e9f0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f61";
constexpr char hex_iv[] = "0123456789abcdef";

bool run(const std::vector<std::string>& arguments) {
  return testing_support::run_program(arguments, true).code == 0;
}

// Makes the inputs of all four benchmarks once: data.bin is the plain file, data.CRY the core's
// message and data.enc OpenSSL's cipher text. Each side has its own ready flag, so one can still
// be measured when the other is not available.
struct Setup {
  fs::path folder;
  // Subscriber 1 of network 5 with two subscribers, and subscriber 2: entry
  // 0 common, their entries for each other the pair key.
  testing_support::FixedNetKey sender{1, {0x20, 0x21, 0x21}, 0x5A};
  testing_support::FixedNetKey receiver{2, {0x20, 0x21}, 0x5A};
  bool core_ready = false;
  bool openssl_ready = false;

  Setup() {
    folder = fs::temp_directory_path() / ("zarn_bench_netcrypt." + std::to_string(getpid()));
    fs::create_directories(folder);
    bench::write_pseudo_random_file(path("data.bin"), file_size, 987654);
    // data.CRY is addressed to subscriber 2, the receiver, and is what decrypt_core reads; a
    // failure here therefore stops both core benchmarks.
    core_ready = core::netcrypt::encode_file(sender, 2, wide("data.bin"), wide("data.CRY"), {}) == CR_OK;
    // This one run shows that the engine works and also leaves data.enc for decrypt_command.
    openssl_ready = run(encrypt_command());
  }

  ~Setup() {
    // With an error code remove_all reports a failure instead of throwing, which would end the
    // program from a destructor.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  std::string path(const char* name) const { return (folder / name).string(); }
  std::wstring wide(const char* name) const { return (folder / name).wstring(); }

  std::vector<std::string> encrypt_command() const {
    return {"openssl", "enc", "-engine", "gost", "-gost89", "-K", hex_key, "-iv", hex_iv,
            "-in", path("data.bin"), "-out", path("data.enc")};
  }
  std::vector<std::string> decrypt_command() const {
    return {"openssl", "enc", "-d", "-engine", "gost", "-gost89", "-K", hex_key, "-iv", hex_iv,
            "-in", path("data.enc"), "-out", path("data.dec")};
  }
  std::vector<std::string> mac_command(const char* name) const {
    return {"openssl", "dgst", "-engine", "gost", "-mac", "gost-mac", "-macopt",
            std::string("hexkey:") + hex_key, path(name)};
  }
};

// Built by whichever benchmark asks first and outside its timed loop; the folder is removed when
// the static is destroyed at exit.
const Setup& setup() {
  static Setup s;
  return s;
}

// Counts the file once per iteration, also for OpenSSL, which goes over it twice: three iterations
// give 805,306,368 bytes.
void finish(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file_size);
}

void encrypt_core(benchmark::State& state) {
  // The cast is legal because the static behind setup() is itself not const.
  Setup& s = const_cast<Setup&>(setup());
  if (!s.core_ready) return state.SkipWithError("the core could not encipher");
  for (auto _ : state) {
    // The output is out.CRY, not data.CRY, so the input of decrypt_core stays the same whatever
    // order the benchmarks run in.
    if (core::netcrypt::encode_file(s.sender, 2, s.wide("data.bin"), s.wide("out.CRY"), {}) != CR_OK) {
      state.SkipWithError("encode_file failed");
      break;
    }
  }
  finish(state);
}

void decrypt_core(benchmark::State& state) {
  Setup& s = const_cast<Setup&>(setup());
  if (!s.core_ready) return state.SkipWithError("the core could not encipher");
  for (auto _ : state) {
    if (core::netcrypt::decode_file(s.receiver, s.wide("data.CRY"), s.wide("out.bin"), {}) != CR_OK) {
      state.SkipWithError("decode_file failed");
      break;
    }
  }
  finish(state);
}

void openssl_pair(benchmark::State& state, bool encrypt) {
  const Setup& s = setup();
  if (!s.openssl_ready) return state.SkipWithError("OpenSSL's GOST engine is not available");
  for (auto _ : state) {
    // The two programs run one after the other and their times add up. When deciphering, the order
    // matters: the MAC is taken over data.dec, which the first command has just written. If the
    // first fails, the second is not started.
    const bool ok = encrypt ? run(s.encrypt_command()) && run(s.mac_command("data.bin"))
                            : run(s.decrypt_command()) && run(s.mac_command("data.dec"));
    if (!ok) {
      state.SkipWithError("openssl failed");
      break;
    }
  }
  finish(state);
}

// Real time is needed because OpenSSL's work happens in child processes, whose CPU time is not
// this process's; the core is timed the same way to keep the ratio fair.
BENCHMARK(encrypt_core)->Name("encrypt_file_256MiB:core")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(openssl_pair, encrypt, true)
    ->Name("encrypt_file_256MiB:openssl")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(decrypt_core)->Name("decrypt_file_256MiB:core")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(openssl_pair, decrypt, false)
    ->Name("decrypt_file_256MiB:openssl")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
