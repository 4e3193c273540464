// GOST R 34.10-2001 on parameter set A: signing a 32-byte digest (nonce drawn
// included), verification and key-pair generation, by the core, OpenSSL's
// GOST engine (gost2001, paramset A) and Botan 2 (GOST-34.10 on gost_256A,
// "Raw" signing of the digest); and the core's whole self-test.
//
// The ratio printer compares bytes_per_second; here one "byte" stands for one
// operation, so its rate is operations per second.
#include <benchmark/benchmark.h>

#include <botan/auto_rng.h>
#include <botan/ec_group.h>
#include <botan/gost_3410.h>
#include <botan/pubkey.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/gost/curve/ec_gost2001.h"
#include "testing/openssl_gost_engine.h"

namespace {

constexpr int kSet = 1;  // CryptoPro A

void count_operations(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// A fast deterministic stand-in for the random generator (xorshift64*).
int fill_pseudo_random(void* context, std::uint8_t* out, std::size_t length) {
  auto* s = static_cast<std::uint64_t*>(context);
  for (std::size_t i = 0; i < length; ++i) {
    *s ^= *s >> 12;
    *s ^= *s << 25;
    *s ^= *s >> 27;
    out[i] = static_cast<std::uint8_t>((*s * 0x2545F4914F6CDD1Dull) >> 56);
  }
  return 0;
}

const std::uint8_t kDigest[32] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 1, 2, 3, 4, 5, 6, 7, 8,
                                  9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

struct core_key {
  std::uint8_t d[32];
  std::uint8_t record[EC_RECORD_SIZE];  // Q at bytes 0 and 64, no set letter
};

core_key make_core_key(std::uint64_t* seed) {
  core_key key{};
  alignas(8) std::uint8_t buffer[EC_WORKSPACE_MIN_SIZE];
  ec_workspace* ws = ec_workspace_init(buffer, sizeof buffer);
  ec_params_select(kSet, ws);
  alignas(8) std::uint8_t point_buffer[EC_POINT_MIN_SIZE];
  ec_point* point = ec_point_init(point_buffer, sizeof point_buffer);
  ec_random_scalar(key.d, fill_pseudo_random, seed, ws);
  ec_scalar_mul_base(point, key.d, ws);
  std::memcpy(key.record + EC_RECORD_X, point->x, 32);
  std::memcpy(key.record + EC_RECORD_Y, point->y, 32);
  return key;
}

void sign_core(benchmark::State& state) {
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  const core_key key = make_core_key(&seed);
  std::uint8_t sig[64];
  for (auto _ : state) {
    alignas(8) std::uint8_t buffer[EC_WORKSPACE_MIN_SIZE];
    ec_workspace* ws = ec_workspace_init(buffer, sizeof buffer);
    ec_params_select(kSet, ws);
    std::uint8_t k[32];
    if (ec_random_scalar(k, fill_pseudo_random, &seed, ws) != EC_OK ||
        ec_sign_digest(key.d, kDigest, sig, k, kSet) != 0) {
      state.SkipWithError("the core's signing failed");
      break;
    }
    benchmark::DoNotOptimize(sig);
  }
  count_operations(state);
}

void verify_core(benchmark::State& state) {
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  const core_key key = make_core_key(&seed);
  std::uint8_t sig[64], k[32];
  {
    alignas(8) std::uint8_t buffer[EC_WORKSPACE_MIN_SIZE];
    ec_workspace* ws = ec_workspace_init(buffer, sizeof buffer);
    ec_params_select(kSet, ws);
    ec_random_scalar(k, fill_pseudo_random, &seed, ws);
    ec_sign_digest(key.d, kDigest, sig, k, kSet);
  }
  for (auto _ : state) {
    if (ec_verify_digest(key.record, kDigest, sig, kSet, nullptr) != 0) {
      state.SkipWithError("the core's verification failed");
      break;
    }
  }
  count_operations(state);
}

void keypair_core(benchmark::State& state) {
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  for (auto _ : state) {
    const core_key key = make_core_key(&seed);
    benchmark::DoNotOptimize(key);
  }
  count_operations(state);
}

void self_test_core(benchmark::State& state) {
  for (auto _ : state) {
    if (ec_self_test() != 0) {
      state.SkipWithError("the self-test failed");
      break;
    }
  }
  count_operations(state);
}

EVP_PKEY* openssl_keygen(ENGINE* engine) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(NID_id_GostR3410_2001, engine);
  EVP_PKEY* key = nullptr;
  const bool ok = ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1 &&
                  EVP_PKEY_CTX_ctrl_str(ctx, "paramset", "A") > 0 && EVP_PKEY_keygen(ctx, &key) == 1;
  EVP_PKEY_CTX_free(ctx);
  return ok ? key : nullptr;
}

void sign_openssl(benchmark::State& state) {
  ENGINE* engine = openssl_gost_engine();
  EVP_PKEY* key = engine != nullptr ? openssl_keygen(engine) : nullptr;
  EVP_PKEY_CTX* ctx = key != nullptr ? EVP_PKEY_CTX_new(key, engine) : nullptr;
  if (ctx == nullptr || EVP_PKEY_sign_init(ctx) != 1) {
    state.SkipWithError("OpenSSL's GOST engine is not available");
  } else {
    unsigned char sig[64];
    for (auto _ : state) {
      std::size_t length = sizeof sig;
      if (EVP_PKEY_sign(ctx, sig, &length, kDigest, sizeof kDigest) != 1) {
        state.SkipWithError("gost2001 signing failed");
        break;
      }
      benchmark::DoNotOptimize(sig);
    }
  }
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(key);
  count_operations(state);
}

void verify_openssl(benchmark::State& state) {
  ENGINE* engine = openssl_gost_engine();
  EVP_PKEY* key = engine != nullptr ? openssl_keygen(engine) : nullptr;
  EVP_PKEY_CTX* ctx = key != nullptr ? EVP_PKEY_CTX_new(key, engine) : nullptr;
  unsigned char sig[64];
  std::size_t length = sizeof sig;
  if (ctx == nullptr || EVP_PKEY_sign_init(ctx) != 1 ||
      EVP_PKEY_sign(ctx, sig, &length, kDigest, sizeof kDigest) != 1 || EVP_PKEY_verify_init(ctx) != 1) {
    state.SkipWithError("OpenSSL's GOST engine is not available");
  } else {
    for (auto _ : state) {
      if (EVP_PKEY_verify(ctx, sig, length, kDigest, sizeof kDigest) != 1) {
        state.SkipWithError("gost2001 verification failed");
        break;
      }
    }
  }
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(key);
  count_operations(state);
}

void keypair_openssl(benchmark::State& state) {
  ENGINE* engine = openssl_gost_engine();
  if (engine == nullptr) {
    state.SkipWithError("OpenSSL's GOST engine is not available");
    return;
  }
  for (auto _ : state) {
    EVP_PKEY* key = openssl_keygen(engine);
    if (key == nullptr) {
      state.SkipWithError("gost2001 key generation failed");
      break;
    }
    EVP_PKEY_free(key);
  }
  count_operations(state);
}

void sign_botan(benchmark::State& state) {
  Botan::AutoSeeded_RNG rng;
  const Botan::GOST_3410_PrivateKey key(rng, Botan::EC_Group("gost_256A"));
  Botan::PK_Signer signer(key, rng, "Raw");
  for (auto _ : state) {
    const std::vector<std::uint8_t> sig = signer.sign_message(kDigest, sizeof kDigest, rng);
    benchmark::DoNotOptimize(sig.data());
  }
  count_operations(state);
}

void verify_botan(benchmark::State& state) {
  Botan::AutoSeeded_RNG rng;
  const Botan::GOST_3410_PrivateKey key(rng, Botan::EC_Group("gost_256A"));
  Botan::PK_Signer signer(key, rng, "Raw");
  const std::vector<std::uint8_t> sig = signer.sign_message(kDigest, sizeof kDigest, rng);
  Botan::PK_Verifier verifier(key, "Raw");
  for (auto _ : state) {
    if (!verifier.verify_message(kDigest, sizeof kDigest, sig.data(), sig.size())) {
      state.SkipWithError("Botan's verification failed");
      break;
    }
  }
  count_operations(state);
}

void keypair_botan(benchmark::State& state) {
  Botan::AutoSeeded_RNG rng;
  const Botan::EC_Group group("gost_256A");
  for (auto _ : state) {
    const Botan::GOST_3410_PrivateKey key(rng, group);
    benchmark::DoNotOptimize(&key);
  }
  count_operations(state);
}

const bool registered = [] {
  benchmark::RegisterBenchmark("gost3410_sign_A:core", sign_core);
  benchmark::RegisterBenchmark("gost3410_sign_A:openssl", sign_openssl);
  benchmark::RegisterBenchmark("gost3410_sign_A:botan", sign_botan);
  benchmark::RegisterBenchmark("gost3410_verify_A:core", verify_core);
  benchmark::RegisterBenchmark("gost3410_verify_A:openssl", verify_openssl);
  benchmark::RegisterBenchmark("gost3410_verify_A:botan", verify_botan);
  benchmark::RegisterBenchmark("gost3410_keypair_A:core", keypair_core);
  benchmark::RegisterBenchmark("gost3410_keypair_A:openssl", keypair_openssl);
  benchmark::RegisterBenchmark("gost3410_keypair_A:botan", keypair_botan);
  benchmark::RegisterBenchmark("gost3410_self_test:core", self_test_core)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
