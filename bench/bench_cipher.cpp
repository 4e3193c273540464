// GOST 28147-89 on 8 KiB steps as file encryption feeds them (8192 bytes
// of data behind an 8-byte synchro): CFB encipherment and decipherment and
// the imitation value, by the core, OpenSSL's GOST engine and Botan 2.
//
// OpenSSL: cipher gost89 (CFB with key meshing every 1024 bytes); its
// gost-mac is not measured (driven in-process through the ENGINE interface
// of OpenSSL 3 it yields zeros). Botan 2: GOST-28147-89/CFB; it has no GOST
// imitation value, so that row is its raw block cipher in ECB on the same
// 8192 bytes (32 rounds per block where the imitation value runs 16).
//
// The core is measured through gost_cipher_process, the call file
// encryption makes; the *_direct operations show gost_cipher_process_direct.
#include <benchmark/benchmark.h>

#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_data.h"
#include "core/gost/cipher/gost_cipher.h"
#include "core/gost/cipher/gost_cipher_builtin.h"
#include "testing/openssl_gost_engine.h"

namespace {

constexpr std::size_t kData = 8192;
constexpr std::size_t kSynchro = 8;

std::vector<std::uint8_t> pattern(std::size_t length, std::uint32_t seed) {
  return bench::PseudoRandom(seed).bytes(length);
}

const std::vector<std::uint8_t> kKey = pattern(32, 77);

// A context keyed with the built-in records and kKey in slot 0.
std::unique_ptr<gost_cipher_ctx> core_context() {
  auto ctx = std::make_unique<gost_cipher_ctx>();
  if (gost_cipher_load_key(ctx.get(), gost_cipher_builtin_key_record,
                           GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE, gost_cipher_builtin_sbox_record,
                           GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE, "") != GOST_CIPHER_OK) {
    return nullptr;
  }
  std::uint8_t key[32];
  std::copy(kKey.begin(), kKey.end(), key);
  gost_cipher_op(ctx.get(), GOST_CIPHER_LOAD_0, key);
  return ctx;
}

using process_fn = int (*)(gost_cipher_ctx*, int, const void*, void*, std::int32_t);

void cfb_core(benchmark::State& state, int mode, process_fn process) {
  const std::unique_ptr<gost_cipher_ctx> ctx = core_context();
  if (!ctx) {
    state.SkipWithError("the built-in records did not load");
    return;
  }
  // Mode 1 reads synchro + data and writes as much; mode 3 reads synchro +
  // data and writes the data.
  const std::vector<std::uint8_t> in = pattern(kSynchro + kData, 1);
  std::vector<std::uint8_t> out(kSynchro + kData);
  const std::int32_t length =
      static_cast<std::int32_t>(mode == GOST_CIPHER_CFB_ENCRYPT ? kSynchro + kData : kData);
  for (auto _ : state) {
    if (process(ctx.get(), mode, in.data(), out.data(), length) != GOST_CIPHER_OK) {
      state.SkipWithError("gost_cipher_process failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  gost_cipher_wipe(ctx.get());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kData));
}

void cfb_openssl(benchmark::State& state, int encrypt) {
  ENGINE* engine = openssl_gost_engine();
  const EVP_CIPHER* cipher = engine != nullptr ? EVP_get_cipherbyname("gost89") : nullptr;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const std::vector<std::uint8_t> iv = pattern(kSynchro, 2);
  if (cipher == nullptr || ctx == nullptr ||
      EVP_CipherInit_ex(ctx, cipher, engine, kKey.data(), iv.data(), encrypt) != 1) {
    EVP_CIPHER_CTX_free(ctx);
    state.SkipWithError("OpenSSL's gost89 is not available");
    return;
  }
  const std::vector<std::uint8_t> in = pattern(kData, 1);
  std::vector<std::uint8_t> out(kData + 8);
  for (auto _ : state) {
    int n = 0;
    // A new synchro per step, the key kept.
    if (EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv.data(), -1) != 1 ||
        EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(kData)) != 1) {
      state.SkipWithError("gost89 failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kData));
}

void cfb_botan(benchmark::State& state, int encrypt) {
  std::unique_ptr<Botan::Cipher_Mode> mode = Botan::Cipher_Mode::create(
      "GOST-28147-89/CFB", encrypt ? Botan::ENCRYPTION : Botan::DECRYPTION);
  if (!mode) {
    state.SkipWithError("Botan has no GOST-28147-89/CFB");
    return;
  }
  mode->set_key(kKey.data(), kKey.size());
  const std::vector<std::uint8_t> iv = pattern(kSynchro, 2);
  std::vector<std::uint8_t> buffer = pattern(kData, 1);
  for (auto _ : state) {
    mode->start(iv.data(), iv.size());
    mode->process(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kData));
}

void imito_core(benchmark::State& state) {
  const std::unique_ptr<gost_cipher_ctx> ctx = core_context();
  if (!ctx) {
    state.SkipWithError("the built-in records did not load");
    return;
  }
  const std::vector<std::uint8_t> in = pattern(kData, 1);
  std::uint8_t value[4];
  for (auto _ : state) {
    if (gost_cipher_process(ctx.get(), GOST_CIPHER_IMITO, in.data(), value,
                            static_cast<std::int32_t>(kData)) != GOST_CIPHER_OK) {
      state.SkipWithError("gost_cipher_process failed");
      break;
    }
    benchmark::DoNotOptimize(value);
  }
  gost_cipher_wipe(ctx.get());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kData));
}

void imito_botan_ecb(benchmark::State& state) {
  std::unique_ptr<Botan::BlockCipher> cipher = Botan::BlockCipher::create("GOST-28147-89");
  if (!cipher) {
    state.SkipWithError("Botan has no GOST-28147-89");
    return;
  }
  cipher->set_key(kKey.data(), kKey.size());
  const std::vector<std::uint8_t> in = pattern(kData, 1);
  std::vector<std::uint8_t> out(kData);
  for (auto _ : state) {
    cipher->encrypt_n(in.data(), out.data(), kData / 8);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kData));
}

const bool registered = [] {
  benchmark::RegisterBenchmark("gost28147_cfb_encrypt_8KiB:core", cfb_core,
                               GOST_CIPHER_CFB_ENCRYPT, gost_cipher_process);
  benchmark::RegisterBenchmark("gost28147_cfb_encrypt_8KiB:openssl", cfb_openssl, 1);
  benchmark::RegisterBenchmark("gost28147_cfb_encrypt_8KiB:botan", cfb_botan, 1);
  benchmark::RegisterBenchmark("gost28147_cfb_decrypt_8KiB:core", cfb_core,
                               GOST_CIPHER_CFB_DECRYPT, gost_cipher_process);
  benchmark::RegisterBenchmark("gost28147_cfb_decrypt_8KiB:openssl", cfb_openssl, 0);
  benchmark::RegisterBenchmark("gost28147_cfb_decrypt_8KiB:botan", cfb_botan, 0);
  benchmark::RegisterBenchmark("gost28147_cfb_encrypt_8KiB_direct:core", cfb_core,
                               GOST_CIPHER_CFB_ENCRYPT, gost_cipher_process_direct);
  benchmark::RegisterBenchmark("gost28147_cfb_decrypt_8KiB_direct:core", cfb_core,
                               GOST_CIPHER_CFB_DECRYPT, gost_cipher_process_direct);
  benchmark::RegisterBenchmark("gost28147_imito_8KiB:core", imito_core);
  benchmark::RegisterBenchmark("gost28147_imito_8KiB:botan", imito_botan_ecb);
  return true;
}();

}  // namespace
