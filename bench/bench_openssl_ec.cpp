/*
 * Times GOST key agreement inside this process through OpenSSL's EVP interface. The loop makes two
 * key pairs, binds one to a derive context as its own key and the other as the peer, and sets the
 * UKM, all before timing starts. Each iteration then repeats only the derivation on that context.
 * A missing engine or a refused step ends in a skipped benchmark, and the cleanup is shared by
 * every outcome.
 */
#include "bench/bench_openssl_ec.h"

#include <openssl/objects.h>

#include <cstdint>
#include <cstring>

#include "testing/openssl_gost_engine.h"

void count_operations(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The caller owns the returned key and must free it. The context is needed only for generation and
// is freed here on success and failure alike.
EVP_PKEY* openssl_gost2001_keygen(ENGINE* engine, const char* paramset) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(NID_id_GostR3410_2001, engine);
  EVP_PKEY* key = nullptr;
  const bool ok = ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1 &&
                  EVP_PKEY_CTX_ctrl_str(ctx, "paramset", paramset) > 0 && EVP_PKEY_keygen(ctx, &key) == 1;
  EVP_PKEY_CTX_free(ctx);
  return ok ? key : nullptr;
}

void openssl_agree_loop(benchmark::State& state, const char* paramset, const unsigned char* ukm8) {
  ENGINE* engine = openssl_gost_engine();
  EVP_PKEY* mine = engine != nullptr ? openssl_gost2001_keygen(engine, paramset) : nullptr;
  EVP_PKEY* theirs = engine != nullptr ? openssl_gost2001_keygen(engine, paramset) : nullptr;
  EVP_PKEY_CTX* ctx = mine != nullptr && theirs != nullptr ? EVP_PKEY_CTX_new(mine, engine) : nullptr;
  unsigned char ukm[8];
  // The control call takes a non-const pointer, hence the copy; `ukm8` must point to at least 8
  // bytes.
  std::memcpy(ukm, ukm8, sizeof ukm);
  if (ctx == nullptr || EVP_PKEY_derive_init(ctx) != 1 || EVP_PKEY_derive_set_peer(ctx, theirs) != 1 ||
      EVP_PKEY_CTX_ctrl(ctx, -1, -1, EVP_PKEY_CTRL_SET_IV, sizeof ukm, ukm) <= 0) {
    state.SkipWithError("OpenSSL's GOST engine is not available");
  } else {
    for (auto _ : state) {
      unsigned char key[32];
      // EVP_PKEY_derive reads the buffer size from `length` and writes the secret's length back,
      // so it is set anew each time.
      std::size_t length = sizeof key;
      if (EVP_PKEY_derive(ctx, key, &length) != 1) {
        state.SkipWithError("gost2001 key agreement failed");
        break;
      }
      benchmark::DoNotOptimize(key);
    }
  }
  // The free functions accept null, so this also serves a setup that failed early.
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(mine);
  EVP_PKEY_free(theirs);
  count_operations(state);
}
