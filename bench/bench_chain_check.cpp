// Checking a user's certificate up to a trusted root with a CRL from each
// issuer, at 2026-06-01, no trusted keys, on the chain walk's set made in
// the build tree: the CMS library's CheckCertificateSignatureByPath (the
// trusted certificates and the CRLs loaded from their file patterns, the
// freshest CRLs selected and walked to their roots, then the certificate's
// walk and its CRL checks, each call with one temporary context of the
// core) against OpenSSL's X509_verify_cert with CRL checks of the whole
// chain (the store, the chain and the CRLs read once, in-process with the
// GOST engine). Counted in checks per second.
#include <benchmark/benchmark.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "bench/bench_openssl_ec.h"
#include "platform/library.h"
#include "testing/openssl_gost_engine.h"

namespace {

constexpr time_t kCheckTime = 1780272000;  // 2026-06-01 00:00:00 UTC

std::string in_walk_set(const char* name) { return std::string(ZARN_WALK_PKI_DIR) + "/" + name; }

X509* read_certificate(const char* name) {
  std::FILE* in = std::fopen(in_walk_set(name).c_str(), "rb");
  if (in == nullptr) return nullptr;
  X509* certificate = d2i_X509_fp(in, nullptr);
  std::fclose(in);
  return certificate;
}

X509_CRL* read_crl(const char* name) {
  std::FILE* in = std::fopen(in_walk_set(name).c_str(), "rb");
  if (in == nullptr) return nullptr;
  X509_CRL* crl = d2i_X509_CRL_fp(in, nullptr);
  std::fclose(in);
  return crl;
}

using CheckByPath = int (*)(const LibraryTime*, const LibraryTime*, Certificate*, const char*, int, const char*,
                           const char*, const char*, void**);

// The CRLs and the trusted certificates in folders of their own.
struct CoreSetup {
  std::filesystem::path folder;
  Certificate* user = nullptr;
  LibraryTime* time = nullptr;
  CheckByPath check = nullptr;
  std::string crls, trusted;

  CoreSetup() {
    namespace fs = std::filesystem;
    folder = fs::temp_directory_path() / ("zarn_bench_chain_check." + std::to_string(getpid()));
    fs::create_directories(folder / "crl");
    fs::create_directories(folder / "trusted");
    fs::copy_file(in_walk_set("crl_root.der"), folder / "crl" / "crl_root.der");
    fs::copy_file(in_walk_set("crl_after.der"), folder / "crl" / "crl_inter.der");
    fs::copy_file(in_walk_set("root.der"), folder / "trusted" / "root.der");
    fs::copy_file(in_walk_set("inter.der"), folder / "trusted" / "inter.der");
    crls = (folder / "crl" / "*.der").string();
    trusted = (folder / "trusted" / "*.der").string();
    std::FILE* in = std::fopen(in_walk_set("user.der").c_str(), "rb");
    std::vector<uint8_t> der(4096);
    der.resize(in != nullptr ? std::fread(der.data(), 1, der.size(), in) : 0);
    if (in != nullptr) std::fclose(in);
    if (DecodeCertificate(der.data(), static_cast<uint32_t>(der.size()), &user) != 0) user = nullptr;
    CreateLibraryTime(&time);
    SetLibraryTime(time, 1, 6, 2026, 12, 0, 0);
    platform::LibraryHandle cms = platform::load_library(L"Sigmora64.dll");
    check = reinterpret_cast<CheckByPath>(platform::library_symbol(cms, "CheckCertificateSignatureByPath"));
  }

  ~CoreSetup() {
    FreeCertificate(user);
    FreeLibraryTime(time);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

void chain_check_core(benchmark::State& state) {
  static CoreSetup s;
  if (s.check == nullptr || s.user == nullptr) {
    state.SkipWithError("the CMS library or the walk's set did not load");
    return;
  }
  for (auto _ : state) {
    if (s.check(s.time, nullptr, s.user, s.crls.c_str(), 0, s.trusted.c_str(), nullptr, nullptr, nullptr) != 0) {
      state.SkipWithError("CheckCertificateSignatureByPath refused the chain");
      break;
    }
  }
  count_operations(state);
}

void chain_check_openssl(benchmark::State& state) {
  if (openssl_gost_engine() == nullptr) {
    state.SkipWithError("the GOST engine did not load");
    return;
  }
  X509* root = read_certificate("root.der");
  X509* inter = read_certificate("inter.der");
  X509* user = read_certificate("user.der");
  X509_CRL* root_crl = read_crl("crl_root.der");
  X509_CRL* inter_crl = read_crl("crl_after.der");
  X509_STORE* store = X509_STORE_new();
  STACK_OF(X509)* untrusted = sk_X509_new_null();
  const bool ready = root != nullptr && inter != nullptr && user != nullptr && root_crl != nullptr &&
                     inter_crl != nullptr && X509_STORE_add_cert(store, root) == 1 &&
                     X509_STORE_add_crl(store, root_crl) == 1 && X509_STORE_add_crl(store, inter_crl) == 1 &&
                     sk_X509_push(untrusted, inter) > 0;
  X509_STORE_set_flags(store, X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
  if (!ready) state.SkipWithError("the walk's set did not load");
  for (auto _ : state) {
    if (!ready) break;
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    X509_STORE_CTX_init(context, store, user, untrusted);
    X509_STORE_CTX_set_time(context, 0, kCheckTime);
    const int verified = X509_verify_cert(context);
    X509_STORE_CTX_free(context);
    if (verified != 1) {
      state.SkipWithError("X509_verify_cert refused the chain");
      break;
    }
  }
  count_operations(state);
  sk_X509_free(untrusted);
  X509_STORE_free(store);
  X509_CRL_free(inter_crl);
  X509_CRL_free(root_crl);
  X509_free(user);
  X509_free(inter);
  X509_free(root);
}

BENCHMARK(chain_check_core)->Name("chain_check:core")->Unit(benchmark::kMicrosecond);
BENCHMARK(chain_check_openssl)->Name("chain_check:openssl")->Unit(benchmark::kMicrosecond);

}  // namespace
