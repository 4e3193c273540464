// Pairwise network keys on set A: cr_load_pcrypt_key and cr_netkey_close
// (a drawn UKM, key agreement, the hash, the pair key wrapped under the
// main key into the object) against the engine's EVP_PKEY_derive in
// process with an 8-byte UKM.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/objects.h>

#include <cstdlib>
#include <string>

#include "core/cr_api.h"
#include "testing/openssl_gost_engine.h"

namespace {

// One "byte" per operation: the ratios are printed from the byte rates.
void count_operations(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

struct PairwiseSetup {
  cr_handle context = 0;
  cr_handle key = 0;
  cr_handle peer = 0;
  std::string error;

  PairwiseSetup() {
    std::string script;
    for (int i = 0; i < 80; ++i)
      script += "key " + std::to_string(65 + i % 26) + " " + std::to_string(1000 * i + 11 * i * i) + ";";
    setenv("ZARN_RANDOM_SCRIPT", script.c_str(), 1);
    int flags = 0;
    cr_handle peer_key = 0;
    if (cr_init(0, "test", "test", "", nullptr, nullptr, &flags, &context) != 0) error = "cr_init failed";
    else if (cr_init_random(nullptr) != 0) error = "the generator could not be seeded";
    else if (cr_set_param(context, CR_PARAM_PARAMSET, 'A') != 0) error = "no set A";
    else if (cr_gen_onetime_keypair(context, &key, &peer, "bench own") != 0 ||
             cr_gen_onetime_keypair(context, &peer_key, &peer, "bench peer") != 0)
      error = "no key pairs";
  }
  ~PairwiseSetup() {
    if (peer != 0) cr_pkey_close(peer);
    if (context != 0) cr_uninit(context);
  }
};

void pairwise_core(benchmark::State& state) {
  static PairwiseSetup setup;
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  for (auto _ : state) {
    cr_handle netkey = 0;
    if (cr_load_pcrypt_key(0, setup.key, setup.peer, 0, &netkey) != 0 || cr_netkey_close(netkey) != 0) {
      state.SkipWithError("cr_load_pcrypt_key failed");
      break;
    }
  }
  count_operations(state);
}

EVP_PKEY* keygen_a(ENGINE* engine) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(NID_id_GostR3410_2001, engine);
  EVP_PKEY* key = nullptr;
  const bool ok = ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1 &&
                  EVP_PKEY_CTX_ctrl_str(ctx, "paramset", "A") > 0 && EVP_PKEY_keygen(ctx, &key) == 1;
  EVP_PKEY_CTX_free(ctx);
  return ok ? key : nullptr;
}

void pairwise_openssl(benchmark::State& state) {
  ENGINE* engine = openssl_gost_engine();
  EVP_PKEY* mine = engine != nullptr ? keygen_a(engine) : nullptr;
  EVP_PKEY* theirs = engine != nullptr ? keygen_a(engine) : nullptr;
  EVP_PKEY_CTX* ctx = mine != nullptr && theirs != nullptr ? EVP_PKEY_CTX_new(mine, engine) : nullptr;
  unsigned char ukm[8] = {0x91, 0x22, 0x3A, 0x4B, 0x5C, 0x6D, 0x7E, 0x0F};
  if (ctx == nullptr || EVP_PKEY_derive_init(ctx) != 1 || EVP_PKEY_derive_set_peer(ctx, theirs) != 1 ||
      EVP_PKEY_CTX_ctrl(ctx, -1, -1, EVP_PKEY_CTRL_SET_IV, sizeof ukm, ukm) <= 0) {
    state.SkipWithError("OpenSSL's GOST engine is not available");
  } else {
    for (auto _ : state) {
      unsigned char key[32];
      std::size_t length = sizeof key;
      if (EVP_PKEY_derive(ctx, key, &length) != 1) {
        state.SkipWithError("gost2001 key agreement failed");
        break;
      }
      benchmark::DoNotOptimize(key);
    }
  }
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(mine);
  EVP_PKEY_free(theirs);
  count_operations(state);
}

const bool registered = [] {
  benchmark::RegisterBenchmark("pairwise_key:core", pairwise_core);
  benchmark::RegisterBenchmark("pairwise_key:openssl", pairwise_openssl);
  return true;
}();

}  // namespace
