// GOST R 34.11-94 (CryptoPro set): 64-byte messages and 1 MiB messages, by
// the core, OpenSSL's GOST engine (md_gost94) and Botan 2 (GOST-34.11).
#include <benchmark/benchmark.h>

#include <botan/hash.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_data.h"
#include "core/cr_api.h"
#include "testing/openssl_gost_engine.h"

namespace {

// The core's digest of one message. This is the one place to change when the
// core is measured through its exported cr_hash_* calls.
// Through the crypto core's exports, as a program sees them.
bool core_hash(const std::uint8_t* data, std::size_t length, std::uint8_t digest[32]) {
  cr_handle hash = 0;
  int size = 32;
  // The chain stops at the first failing call. The length is passed as an int, which the largest
  // message here, 1048576 bytes, fits easily.
  bool ok = cr_hash_open(&hash) == 0 && cr_hash_calc(hash, data, static_cast<int>(length)) == 0 &&
            cr_hash_return(hash, digest, &size) == 0;
  // The close stands first in the && so that it runs even when hashing failed; with ok first, a
  // failure would skip it and leave the handle open.
  return cr_hash_close(hash) == 0 && ok;
}

// The fixed seed gives all three libraries the same bytes for a given length.
std::vector<std::uint8_t> message(std::size_t length) { return bench::PseudoRandom(12345).bytes(length); }

void hash_core(benchmark::State& state, std::size_t length) {
  const std::vector<std::uint8_t> data = message(length);
  std::uint8_t digest[32];
  for (auto _ : state) {
    if (!core_hash(data.data(), data.size(), digest)) {
      state.SkipWithError("the core's hash failed");
      break;
    }
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

void hash_openssl(benchmark::State& state, std::size_t length) {
  ENGINE* engine = openssl_gost_engine();
  const EVP_MD* md = engine != nullptr ? ENGINE_get_digest(engine, NID_id_GostR3411_94) : nullptr;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (md == nullptr || ctx == nullptr) {
    // Either pointer may be the null one: the context can exist without the digest, so it is freed
    // here, and freeing null does nothing.
    EVP_MD_CTX_free(ctx);
    state.SkipWithError("OpenSSL's GOST engine is not available");
    return;
  }
  const std::vector<std::uint8_t> data = message(length);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  for (auto _ : state) {
    // Initialising again in each round resets the one context, so its allocation stays out of the
    // time.
    if (EVP_DigestInit_ex(ctx, md, engine) != 1 || EVP_DigestUpdate(ctx, data.data(), length) != 1 ||
        EVP_DigestFinal_ex(ctx, digest, &size) != 1) {
      state.SkipWithError("md_gost94 failed");
      break;
    }
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

void hash_botan(benchmark::State& state, std::size_t length) {
  const std::unique_ptr<Botan::HashFunction> hash = Botan::HashFunction::create("GOST-34.11");
  if (!hash) {
    state.SkipWithError("Botan has no GOST-34.11");
    return;
  }
  const std::vector<std::uint8_t> data = message(length);
  std::uint8_t digest[32];
  for (auto _ : state) {
    // final() also resets the Botan object, so the next round starts a new message without an
    // explicit clear.
    hash->update(data.data(), length);
    hash->final(digest);
    benchmark::DoNotOptimize(digest);
  }
  // Total bytes hashed, from which the library derives the rate: 1000 rounds of 64 bytes count as
  // 64000.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

// Runs during static initialisation, before main. Two lengths with three libraries give six
// entries, such as gost3411_64B:core; the length is handed on to the benchmark function as its
// second argument.
const bool registered = [] {
  struct size_case {
    const char* operation;
    std::size_t length;
  };
  for (const size_case& c : {size_case{"gost3411_64B", 64}, size_case{"gost3411_1MiB", 1 << 20}}) {
    const std::string op = c.operation;
    benchmark::RegisterBenchmark((op + ":core").c_str(), hash_core, c.length);
    benchmark::RegisterBenchmark((op + ":openssl").c_str(), hash_openssl, c.length);
    benchmark::RegisterBenchmark((op + ":botan").c_str(), hash_botan, c.length);
  }
  return true;
}();

}  // namespace
