// Decoding PEM: 64 MiB of data as PEM text with CR LF lines of 64
// characters (signature files of up to 300 MB are decoded whole). The
// library's DecodePem on the whole text against OpenSSL's EVP_DecodeUpdate
// and Botan's base64_decode (white space ignored) on its Base64 lines; all
// measured in bytes of PEM text per second.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <botan/base64.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "asn1/asn1_api.h"

namespace {

using bytes = std::vector<std::uint8_t>;
constexpr std::size_t kDataSize = 64u << 20;
const char kLabel[] = "PKCS7";

struct PemText {
  bytes data;
  bytes text;
  std::size_t body_start = 0;  // the Base64 lines
  std::size_t body_length = 0;
};

const PemText& pem_text() {
  static const PemText pem = [] {
    PemText p;
    p.data.resize(kDataSize);
    std::mt19937_64 source(64);
    for (std::size_t i = 0; i < kDataSize; i += 8) {
      const std::uint64_t word = source();
      std::memcpy(&p.data[i], &word, 8);
    }
    std::uint32_t size = 0;
    EncodePem(p.data.data(), static_cast<std::uint32_t>(kDataSize), kLabel, nullptr, &size);
    p.text.resize(size);
    EncodePem(p.data.data(), static_cast<std::uint32_t>(kDataSize), kLabel, p.text.data(), &size);
    p.body_start = std::strlen("-----BEGIN -----\r\n") + std::strlen(kLabel);
    p.body_length = p.text.size() - p.body_start - (std::strlen("\r\n-----END -----\r\n") + std::strlen(kLabel));
    return p;
  }();
  return pem;
}

void pem_decode_core(benchmark::State& state) {
  const PemText& pem = pem_text();
  bytes out(pem.text.size());
  for (auto _ : state) {
    std::uint32_t size = static_cast<std::uint32_t>(out.size());
    if (DecodePem(pem.text.data(), static_cast<std::uint32_t>(pem.text.size()), out.data(), &size) != 0 ||
        size != kDataSize) {
      state.SkipWithError("DecodePem failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  if (std::memcmp(out.data(), pem.data.data(), kDataSize) != 0) state.SkipWithError("wrong bytes");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pem.text.size()));
}

void pem_decode_openssl(benchmark::State& state) {
  const PemText& pem = pem_text();
  bytes out(pem.body_length);
  EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
  for (auto _ : state) {
    EVP_DecodeInit(ctx);
    int length = 0, tail = 0;
    if (EVP_DecodeUpdate(ctx, out.data(), &length, pem.text.data() + pem.body_start,
                         static_cast<int>(pem.body_length)) < 0 ||
        EVP_DecodeFinal(ctx, out.data() + length, &tail) != 1 ||
        static_cast<std::size_t>(length + tail) != kDataSize) {
      state.SkipWithError("EVP_DecodeUpdate failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  EVP_ENCODE_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pem.text.size()));
}

void pem_decode_botan(benchmark::State& state) {
  const PemText& pem = pem_text();
  bytes out(pem.body_length);
  for (auto _ : state) {
    const std::size_t length = Botan::base64_decode(
        out.data(), reinterpret_cast<const char*>(pem.text.data() + pem.body_start), pem.body_length, true);
    if (length != kDataSize) {
      state.SkipWithError("base64_decode failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pem.text.size()));
}

}  // namespace

BENCHMARK(pem_decode_core)->Name("pem_decode:core")->Unit(benchmark::kMillisecond);
BENCHMARK(pem_decode_openssl)->Name("pem_decode:openssl")->Unit(benchmark::kMillisecond);
BENCHMARK(pem_decode_botan)->Name("pem_decode:botan")->Unit(benchmark::kMillisecond);
