// What the benchmarks share.
#pragma once

#include <openssl/engine.h>

// OpenSSL's GOST engine, loaded and initialised once; null when unavailable.
ENGINE* openssl_gost_engine();
