#include "bench_support.h"

ENGINE* openssl_gost_engine() {
  static ENGINE* const engine = [] {
    ENGINE* e = ENGINE_by_id("gost");
    if (e != nullptr && ENGINE_init(e) != 1) {
      ENGINE_free(e);
      e = nullptr;
    }
    return e;
  }();
  return engine;
}
