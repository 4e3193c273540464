// Pairwise network keys on set A: cr_load_pcrypt_key and cr_netkey_close
// (a drawn UKM, key agreement, the hash, the pair key wrapped under the
// main key into the object) against the engine's EVP_PKEY_derive in
// process with an 8-byte UKM.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/cr_api.h"
#include "bench/bench_openssl_ec.h"

namespace {

// `key` comes from the first generated pair and `peer` from the second, so the agreement runs
// between two different pairs.
struct PairwiseSetup {
  cr_handle context = 0;
  cr_handle key = 0;
  cr_handle peer = 0;
  std::string error;

  PairwiseSetup() {
    std::string script;
    // Entry i holds 65 + i % 26, which runs from 65 to 90 and starts again, and 1000i + 11i²: i =
    // 27 gives "key 66 35019;".
    for (int i = 0; i < 80; ++i)
      script += "key " + std::to_string(65 + i % 26) + " " + std::to_string(1000 * i + 11 * i * i) + ";";
    setenv("ZARN_RANDOM_SCRIPT", script.c_str(), 1);
    int flags = 0;
    cr_handle peer_key = 0;
    // The chain stops at the first failure, so `error` names that step and no later call runs
    // without what it needs.
    if (cr_init(0, "test", "test", "", nullptr, nullptr, &flags, &context) != 0) error = "cr_init failed";
    else if (cr_init_random(nullptr) != 0) error = "the generator could not be seeded";
    else if (cr_set_param(context, CR_PARAM_PARAMSET, 'A') != 0) error = "no set A";
    else if (cr_gen_onetime_keypair(context, &key, &peer, "bench own") != 0 ||
             cr_gen_onetime_keypair(context, &peer_key, &peer, "bench peer") != 0)
      error = "no key pairs";
  }
  ~PairwiseSetup() {
    // Handles still zero are skipped, so a setup that stopped halfway can be destroyed too.
    if (peer != 0) cr_pkey_close(peer);
    if (context != 0) cr_uninit(context);
  }
};

void pairwise_core(benchmark::State& state) {
  // The library may call this function several times to settle the iteration count; the static
  // keeps the key generation to one run, outside the timing.
  static PairwiseSetup setup;
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  for (auto _ : state) {
    cr_handle netkey = 0;
    // Closing is part of the timed operation, and it is reached only when the load succeeded.
    if (cr_load_pcrypt_key(0, setup.key, setup.peer, 0, &netkey) != 0 || cr_netkey_close(netkey) != 0) {
      state.SkipWithError("cr_load_pcrypt_key failed");
      break;
    }
  }
  count_operations(state);
}

void pairwise_openssl(benchmark::State& state) {
  const unsigned char ukm[8] = {0x91, 0x22, 0x3A, 0x4B, 0x5C, 0x6D, 0x7E, 0x0F};
  openssl_agree_loop(state, "A", ukm);
}

// The initializer runs before main, so both names are registered by the time the benchmarks are
// started.
const bool registered = [] {
  benchmark::RegisterBenchmark("pairwise_key:core", pairwise_core);
  benchmark::RegisterBenchmark("pairwise_key:openssl", pairwise_openssl);
  return true;
}();

}  // namespace
