// GOST R 34.10-2001 on each parameter set (A, B, C, XA, XB): signing a
// 32-byte digest (nonce drawn included), verification, key-pair generation
// and key agreement (the shared point hashed with GOST R 34.11-94, as the
// callers do), by the core, OpenSSL's GOST engine (gost2001 on the same
// paramset; its VKO derive with an 8-byte ukm) and Botan 2 (GOST-34.10 "Raw"
// signing of the digest, and ECDH for the agreement, on the same curve); and
// the core's whole self-test.
//
// The ratio printer compares bytes_per_second; here one "byte" stands for one
// operation, so its rate is operations per second.
#include <benchmark/benchmark.h>

#include <botan/auto_rng.h>
#include <botan/bigint.h>
#include <botan/ec_group.h>
#include <botan/ecdh.h>
#include <botan/gost_3410.h>
#include <botan/pubkey.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/gost/curve/ec_gost2001.h"
#include "core/gost/hash/gost_hash.h"
#include "bench/bench_openssl_ec.h"
#include "testing/openssl_gost_engine.h"

namespace {

// One parameter set in the terms each library needs: set selects it in the core, paramset in the
// engine, and Botan is given the curve itself as six hex numbers.
struct bench_set {
  const char* label;     // in the benchmark names
  int set;               // the core's number
  const char* paramset;  // the engine's name
  // The curve (RFC 4357), big-endian hex, for Botan.
  const char *p, *a, *b, *q, *x, *y;
};

// The curve arrays hold p, a, b, q, x, y in this order and make_set picks them by index, so a
// swapped pair would still compile. A quick check when editing: in each array a is p - 3, here
// ...FD97 and ...FD94.
constexpr const char* curve_a[6] = {
    "0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFD97",
    "0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFD94",
    "0xA6",
    "0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF6C611070995AD10045841B09B761B893",
    "0x1",
    "0x8D91E471E0989CDA27DF505A453F2B7635294F2DDF23E3B122ACC99C9E9F1E14"};
constexpr const char* curve_b[6] = {
    "0x8000000000000000000000000000000000000000000000000000000000000C99",
    "0x8000000000000000000000000000000000000000000000000000000000000C96",
    "0x3E1AF419A269A5F866A7D3C25C3DF80AE979259373FF2B182F49D4CE7E1BBC8B",
    "0x800000000000000000000000000000015F700CFFF1A624E5E497161BCC8A198F",
    "0x1",
    "0x3FA8124359F96680B83D1C3EB2C070E5C545C9858D03ECFB744BF8D717717EFC"};
constexpr const char* curve_c[6] = {
    "0x9B9F605F5A858107AB1EC85E6B41C8AACF846E86789051D37998F7B9022D759B",
    "0x9B9F605F5A858107AB1EC85E6B41C8AACF846E86789051D37998F7B9022D7598",
    "0x805A",
    "0x9B9F605F5A858107AB1EC85E6B41C8AA582CA3511EDDFB74F02F3A6598980BB9",
    "0x0",
    "0x41ECE55743711A8C3CBF3783CD08C0EE4D4DC440D4641A8F366E550DFDB3BB67"};

bench_set make_set(const char* label, int set, const char* paramset, const char* const* c) {
  return bench_set{label, set, paramset, c[0], c[1], c[2], c[3], c[4], c[5]};
}

// XA has the curve of A and XB that of C, so Botan, which sees nothing but the curve, does the
// same work for both rows of such a pair. The array must stay above registered: both are
// initialised in order of definition, and registered walks through it.
const bench_set sets[] = {
    make_set("A", 1, "A", curve_a),   make_set("B", 2, "B", curve_b),
    make_set("C", 3, "C", curve_c),   make_set("XA", 4, "XA", curve_a),
    make_set("XB", 5, "XB", curve_c),
};

// A fast deterministic stand-in for the random generator (xorshift64*).
int fill_pseudo_random(void* context, std::uint8_t* out, std::size_t length) {
  // The context is the caller's 64-bit state. It advances once per output byte, so a 32-byte
  // scalar takes 32 steps and the next draw carries on from there. It must not start at 0: shifts
  // and XORs keep 0 at 0, and every byte would come out as 0.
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
// Eight bytes are given and the language zeroes the other 24. The core and the engine are both
// handed this array, so they work with the same leading bytes.
const std::uint8_t kUkm[32] = {0x5a, 0x11, 0x23, 0x9e, 0x42, 0x07, 0xc3, 0x18};

// A key pair with its public point in two layouts: verification reads record, key agreement reads
// point. The set is not stored, so it has to be passed along with the key.
struct core_key {
  std::uint8_t d[32];
  std::uint8_t record[EC_RECORD_SIZE];  // Q at bytes 0 and 64, no set letter
  std::uint8_t point[64];               // Q as x then y
};

// Scratch memory for the curve calls, with one parameter set already selected. ws is obtained from
// buffer, so use it only while this object lives.
struct core_workspace {
  alignas(8) std::uint8_t buffer[EC_WORKSPACE_MIN_SIZE];
  ec_workspace* ws;
  explicit core_workspace(int set) : ws(ec_workspace_init(buffer, sizeof buffer)) {
    ec_params_select(set, ws);
  }
};

// Draws d, multiplies the base point by it and stores the result Q in both layouts. The caller's
// seed moves on, so two calls in a row give different keys, while a run from the same starting
// seed repeats them.
core_key make_core_key(int set, std::uint64_t* seed) {
  core_key key{};
  core_workspace w(set);
  alignas(8) std::uint8_t point_buffer[EC_POINT_MIN_SIZE];
  ec_point* point = ec_point_init(point_buffer, sizeof point_buffer);
  ec_random_scalar(key.d, fill_pseudo_random, seed, w.ws);
  ec_scalar_mul_base(point, key.d, w.ws);
  // The coordinates stand 64 bytes apart in record but 32 apart in point; the bytes of record not
  // written here stay zero from key{}.
  std::memcpy(key.record + EC_RECORD_X, point->x, 32);
  std::memcpy(key.record + EC_RECORD_Y, point->y, 32);
  std::memcpy(key.point, point->x, 32);
  std::memcpy(key.point + 32, point->y, 32);
  return key;
}

void sign_core(benchmark::State& state, const bench_set& s) {
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  const core_key key = make_core_key(s.set, &seed);
  std::uint8_t sig[64];
  for (auto _ : state) {
    // Made anew in each round, so the workspace set-up is timed along with the nonce draw and the
    // signing. The nonce must be drawn again for each signature: two signatures with one nonce
    // would reveal d.
    core_workspace w(s.set);
    std::uint8_t k[32];
    if (ec_random_scalar(k, fill_pseudo_random, &seed, w.ws) != EC_OK ||
        ec_sign_digest(key.d, kDigest, sig, k, s.set) != 0) {
      state.SkipWithError("the core's signing failed");
      break;
    }
    benchmark::DoNotOptimize(sig);
  }
  count_operations(state);
}

void verify_core(benchmark::State& state, const bench_set& s) {
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  const core_key key = make_core_key(s.set, &seed);
  std::uint8_t sig[64], k[32];
  {
    // The one signature is made before the loop, which leaves verification alone in the timed
    // part. The workspace serves the nonce draw and can go at the end of the block, since
    // verification takes the set number.
    core_workspace w(s.set);
    ec_random_scalar(k, fill_pseudo_random, &seed, w.ws);
    ec_sign_digest(key.d, kDigest, sig, k, s.set);
  }
  for (auto _ : state) {
    if (ec_verify_digest(key.record, kDigest, sig, s.set, nullptr) != 0) {
      state.SkipWithError("the core's verification failed");
      break;
    }
  }
  count_operations(state);
}

void keypair_core(benchmark::State& state, const bench_set& s) {
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  for (auto _ : state) {
    // The seed carries over between rounds, so each one makes a different key. Workspace set-up
    // and the copying into both layouts count towards the time.
    const core_key key = make_core_key(s.set, &seed);
    benchmark::DoNotOptimize(key);
  }
  count_operations(state);
}

void agree_core(benchmark::State& state, const bench_set& s) {
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  const core_key mine = make_core_key(s.set, &seed);
  const core_key theirs = make_core_key(s.set, &seed);
  // Made once, so its set-up stays out of the time, unlike in sign_core. Keys and ukm do not
  // change either: each round repeats the same agreement and then hashes all 64 bytes of the
  // shared point.
  core_workspace w(s.set);
  for (auto _ : state) {
    std::uint8_t shared[64], key[GOST_HASH_SIZE];
    if (ec_key_agreement(shared, mine.d, theirs.point, kUkm, w.ws) != EC_OK) {
      state.SkipWithError("the core's key agreement failed");
      break;
    }
    gost_hash_state hash;
    gost_hash_init(&hash);
    gost_hash_update(shared, sizeof shared, &hash);
    gost_hash_final(key, &hash);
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

EVP_PKEY* openssl_keygen(ENGINE* engine, const bench_set& s) { return openssl_gost2001_keygen(engine, s.paramset); }

void sign_openssl(benchmark::State& state, const bench_set& s) {
  ENGINE* engine = openssl_gost_engine();
  // Each step runs only if the one before gave a pointer, so a missing engine, a failed key
  // generation and a failed context all end in the single null test below.
  EVP_PKEY* key = engine != nullptr ? openssl_keygen(engine, s) : nullptr;
  EVP_PKEY_CTX* ctx = key != nullptr ? EVP_PKEY_CTX_new(key, engine) : nullptr;
  if (ctx == nullptr || EVP_PKEY_sign_init(ctx) != 1) {
    state.SkipWithError("OpenSSL's GOST engine is not available");
  } else {
    unsigned char sig[64];
    for (auto _ : state) {
      // EVP_PKEY_sign reads the buffer's capacity from length and writes back the signature's
      // size, so it is set again before each call.
      std::size_t length = sizeof sig;
      if (EVP_PKEY_sign(ctx, sig, &length, kDigest, sizeof kDigest) != 1) {
        state.SkipWithError("gost2001 signing failed");
        break;
      }
      benchmark::DoNotOptimize(sig);
    }
  }
  // Both free functions accept null, so this clean-up also serves the path where the engine or key
  // was missing.
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(key);
  count_operations(state);
}

void verify_openssl(benchmark::State& state, const bench_set& s) {
  ENGINE* engine = openssl_gost_engine();
  EVP_PKEY* key = engine != nullptr ? openssl_keygen(engine, s) : nullptr;
  EVP_PKEY_CTX* ctx = key != nullptr ? EVP_PKEY_CTX_new(key, engine) : nullptr;
  unsigned char sig[64];
  std::size_t length = sizeof sig;
  // One context does both jobs in turn: it signs once, then EVP_PKEY_verify_init switches it to
  // verification. The order matters, as the loop needs both the finished signature and the
  // switched context.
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

void keypair_openssl(benchmark::State& state, const bench_set& s) {
  ENGINE* engine = openssl_gost_engine();
  if (engine == nullptr) {
    state.SkipWithError("OpenSSL's GOST engine is not available");
    return;
  }
  for (auto _ : state) {
    EVP_PKEY* key = openssl_keygen(engine, s);
    if (key == nullptr) {
      state.SkipWithError("gost2001 key generation failed");
      break;
    }
    // Freed within the loop, so memory does not grow with the iteration count; the release is part
    // of the measured time.
    EVP_PKEY_free(key);
  }
  count_operations(state);
}

void agree_openssl(benchmark::State& state, const bench_set& s) { openssl_agree_loop(state, s.paramset, kUkm); }

// Botan takes the base point before the order, so q comes after x and y here, unlike in bench_set.
// The last argument is the cofactor, 1 for these curves.
Botan::EC_Group botan_group(const bench_set& s) {
  return Botan::EC_Group(Botan::BigInt(s.p), Botan::BigInt(s.a), Botan::BigInt(s.b), Botan::BigInt(s.x),
                         Botan::BigInt(s.y), Botan::BigInt(s.q), Botan::BigInt(1));
}

void sign_botan(benchmark::State& state, const bench_set& s) {
  Botan::AutoSeeded_RNG rng;
  const Botan::GOST_3410_PrivateKey key(rng, botan_group(s));
  // "Raw" makes Botan sign the 32 bytes as they are, without hashing them first, which matches
  // what the core and the engine are given.
  Botan::PK_Signer signer(key, rng, "Raw");
  for (auto _ : state) {
    const std::vector<std::uint8_t> sig = signer.sign_message(kDigest, sizeof kDigest, rng);
    benchmark::DoNotOptimize(sig.data());
  }
  count_operations(state);
}

void verify_botan(benchmark::State& state, const bench_set& s) {
  Botan::AutoSeeded_RNG rng;
  const Botan::GOST_3410_PrivateKey key(rng, botan_group(s));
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

void keypair_botan(benchmark::State& state, const bench_set& s) {
  Botan::AutoSeeded_RNG rng;
  // Built outside the loop, so parsing the hex numbers and setting up the curve are not counted as
  // key generation.
  const Botan::EC_Group group = botan_group(s);
  for (auto _ : state) {
    const Botan::GOST_3410_PrivateKey key(rng, group);
    benchmark::DoNotOptimize(&key);
  }
  count_operations(state);
}

void agree_botan(benchmark::State& state, const bench_set& s) {
  Botan::AutoSeeded_RNG rng;
  const Botan::EC_Group group = botan_group(s);
  const Botan::ECDH_PrivateKey mine(rng, group);
  const Botan::ECDH_PrivateKey theirs(rng, group);
  // With "Raw" no key derivation follows the ECDH step, so the time holds neither a hash nor a
  // ukm, both of which are part of agree_core.
  Botan::PK_Key_Agreement agreement(mine, rng, "Raw");
  const std::vector<std::uint8_t> peer = theirs.public_value();
  for (auto _ : state) {
    const Botan::SymmetricKey key = agreement.derive_key(0, peer.data(), peer.size());
    benchmark::DoNotOptimize(key.begin());
  }
  count_operations(state);
}

using bench_fn = void (*)(benchmark::State&, const bench_set&);

// Registers one operation for each set and library, giving names such as gost3410_sign_A:core. The
// part before the colon is the same for all three libraries, so their results can be matched by
// it.
void register_operation(const char* operation, bench_fn core, bench_fn openssl, bench_fn botan) {
  for (const bench_set& s : sets) {
    const std::string name = std::string("gost3410_") + operation + "_" + s.label;
    benchmark::RegisterBenchmark((name + ":core").c_str(), core, s);
    benchmark::RegisterBenchmark((name + ":openssl").c_str(), openssl, s);
    benchmark::RegisterBenchmark((name + ":botan").c_str(), botan, s);
  }
}

// The initialiser runs before main, so the benchmarks are known by the time the library looks for
// them; the bool exists to trigger it. Four operations on five sets with three libraries make 60
// entries, and the self-test, which belongs to no single set, is one more.
const bool registered = [] {
  register_operation("sign", sign_core, sign_openssl, sign_botan);
  register_operation("verify", verify_core, verify_openssl, verify_botan);
  register_operation("keypair", keypair_core, keypair_openssl, keypair_botan);
  register_operation("agree", agree_core, agree_openssl, agree_botan);
  benchmark::RegisterBenchmark("gost3410_self_test:core", self_test_core)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
