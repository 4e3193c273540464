// GOST R 34.10-2001 through OpenSSL's GOST engine, shared by the benchmarks
// that compare the core's signatures and key agreements with it.
#pragma once

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

// Counts one "byte" per operation: the ratio printer compares byte rates,
// so its rate is operations per second.
void count_operations(benchmark::State& state);

// A gost2001 key pair on the named paramset ("A", "B", "C", "XA", "XB");
// null when the engine refuses.
EVP_PKEY* openssl_gost2001_keygen(ENGINE* engine, const char* paramset);

// The engine's VKO derive with an 8-byte UKM between two fresh key pairs of
// the paramset, once per iteration.
void openssl_agree_loop(benchmark::State& state, const char* paramset, const unsigned char* ukm8);
