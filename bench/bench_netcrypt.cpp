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

#include "core/gost/cipher/gost_cipher_builtin.h"
#include "core/netcrypt/message_files.h"
#include "core/result_codes.h"
#include "testing/program_run.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t file_size = 256ll << 20;
constexpr char hex_key[] = "8f2d6e1a4b3c5d7e9f0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f61";
constexpr char hex_iv[] = "0123456789abcdef";

// Subscriber `own` of network 5 with two subscribers, under the built-in
// main key.
class BenchKey final : public core::netcrypt::NetKeyAccess {
 public:
  explicit BenchKey(std::int32_t own) : own_(own) {
    gost_cipher_load_key(&main_, gost_cipher_builtin_key_record, GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE,
                         gost_cipher_builtin_sbox_record, GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE, nullptr);
    for (int i = 0; i < 3; ++i) {
      gost_cipher_ctx ctx = main_;
      std::uint8_t key[32];
      std::memset(key, 0x20 + i, sizeof key);
      gost_cipher_op(&ctx, GOST_CIPHER_LOAD_0, key);
      gost_cipher_op(&ctx, GOST_CIPHER_WRAP_0_WITH_2, key);
      std::memcpy(entries_[i], key, 32);
      std::uint8_t check[4] = {};
      gost_cipher_op(&ctx, GOST_CIPHER_CHECK_0_WITH_2, check);
      std::memcpy(entries_[i] + 32, check, 4);
    }
  }
  std::int32_t network() const override { return 5; }
  std::int32_t own_number() const override { return own_; }
  std::int32_t count() const override { return own_ == 1 ? 2 : 1; }
  bool compressed() const override { return false; }
  const gost_cipher_ctx& main_cipher() const override { return main_; }
  bool entry(std::int32_t index, std::uint8_t out[core::netcrypt::ENTRY_SIZE]) const override {
    if (index < 0 || index > count()) return false;
    // Subscriber 1's entry 2 and subscriber 2's entry 1 are their pair key.
    std::memcpy(out, entries_[index == 0 ? 0 : 1], core::netcrypt::ENTRY_SIZE);
    return true;
  }
  cr_result random32(std::uint8_t out[32]) override {
    for (int i = 0; i < 32; ++i) out[i] = static_cast<std::uint8_t>(++counter_ * 37 + i);
    return CR_OK;
  }
  bool pairwise() const override { return false; }
  void ukm(std::uint8_t out[32]) const override { std::memset(out, 0, 32); }
  std::int32_t uses() const override { return 0; }
  void set_uses(std::int32_t) override {}
  cr_result renew_ukm() override { return CR_ERR_NO_MEMORY; }
  cr_result adopt_ukm(const std::uint8_t*) override { return CR_ERR_FILE_KEY; }

 private:
  std::int32_t own_;
  gost_cipher_ctx main_ = {};
  std::uint8_t entries_[3][core::netcrypt::ENTRY_SIZE] = {};
  std::uint32_t counter_ = 0;
};

bool run(const std::vector<std::string>& arguments) {
  return testing_support::run_program(arguments, true).code == 0;
}

struct Setup {
  fs::path folder;
  BenchKey sender{1};
  BenchKey receiver{2};
  bool core_ready = false;
  bool openssl_ready = false;

  Setup() {
    folder = fs::temp_directory_path() / ("zarn_bench_netcrypt." + std::to_string(getpid()));
    fs::create_directories(folder);
    std::vector<char> piece(1 << 20);
    std::uint32_t x = 987654;
    std::ofstream out(path("data.bin"), std::ios::binary);
    for (std::int64_t done = 0; done < file_size; done += static_cast<std::int64_t>(piece.size())) {
      for (char& c : piece) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
      }
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    out.close();
    core_ready = core::netcrypt::encode_file(sender, 2, wide("data.bin"), wide("data.CRY"), {}) == CR_OK;
    openssl_ready = run(encrypt_command());
  }

  ~Setup() {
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

const Setup& setup() {
  static Setup s;
  return s;
}

void finish(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file_size);
}

void encrypt_core(benchmark::State& state) {
  Setup& s = const_cast<Setup&>(setup());
  if (!s.core_ready) return state.SkipWithError("the core could not encipher");
  for (auto _ : state) {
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
    const bool ok = encrypt ? run(s.encrypt_command()) && run(s.mac_command("data.bin"))
                            : run(s.decrypt_command()) && run(s.mac_command("data.dec"));
    if (!ok) {
      state.SkipWithError("openssl failed");
      break;
    }
  }
  finish(state);
}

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
