#include "testing/openssl_gost_engine.h"

ENGINE* openssl_gost_engine() {
  static ENGINE* const engine = [] {
    ENGINE* e = ENGINE_by_id("gost");
    if (e == nullptr) return e;
    if (ENGINE_init(e) != 1) {
      ENGINE_free(e);
      return static_cast<ENGINE*>(nullptr);
    }
    if (ENGINE_register_pkey_asn1_meths(e) != 1 || ENGINE_register_pkey_meths(e) != 1) {
      ENGINE_finish(e);
      ENGINE_free(e);
      return static_cast<ENGINE*>(nullptr);
    }
    return e;
  }();
  return engine;
}
