// OpenSSL's GOST engine (Debian libengine-gost-openssl), loaded in-process
// once for the interoperability tests and the benchmarks.
#pragma once

#include <openssl/engine.h>

// The engine, initialised and with its key methods registered (EVP_PKEY
// finds GOST keys only then); null when it cannot be loaded. It stays
// loaded for the rest of the process.
ENGINE* openssl_gost_engine();
