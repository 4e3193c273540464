// A CMS SignedData with 64 MiB of attached content (OpenSSL's attached
// signature of the PKI set in the build tree, its content replaced), read by
// the library and by OpenSSL: the ContentInfo decoded, its SignedData
// decoded, and the content copied into the caller's buffer. Throughput is
// counted in bytes of the DER read per second.
#include <benchmark/benchmark.h>
#include <openssl/cms.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"

namespace {

using bytes = std::vector<std::uint8_t>;

constexpr std::size_t kContentSize = std::size_t{64} << 20;
const uint8_t kSignedDataOid[] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};

template <typename Getter>
bytes queried(Getter get) {
  uint32_t size = 0;
  if (get(nullptr, &size) != 0) return {};
  bytes out(size);
  if (get(out.data(), &size) != 0) return {};
  return out;
}

// The set's attached signature with 64 MiB of content, as a ContentInfo.
const bytes& large_signed_data() {
  static const bytes der = [] {
    std::ifstream in(std::string(ZARN_GOST_PKI_DIR) + "/cms_attached.der", std::ios::binary);
    bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CmsContentInfo* ci = nullptr;
    CmsSignedData* sd = nullptr;
    if (DecodeCmsContentInfo(file.data(), static_cast<uint32_t>(file.size()), &ci) != 0) return bytes();
    const bytes content = queried([&](uint8_t* out, uint32_t* size) { return GetCmsContentInfoContent(ci, out, size); });
    FreeCmsContentInfo(ci);
    if (DecodeCmsSignedData(content.data(), static_cast<uint32_t>(content.size()), &sd) != 0) return bytes();
    bytes large(kContentSize);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
    SetCmsSignedDataContent(sd, large.data(), static_cast<uint32_t>(large.size()));
    const bytes encoded = queried([&](uint8_t* out, uint32_t* size) { return EncodeCmsSignedData(sd, out, size); });
    FreeCmsSignedData(sd);
    CreateCmsContentInfo(&ci);
    SetCmsContentInfoTypeOid(ci, kSignedDataOid);
    SetCmsContentInfoContent(ci, encoded.data(), static_cast<uint32_t>(encoded.size()));
    bytes whole = queried([&](uint8_t* out, uint32_t* size) { return EncodeCmsContentInfo(ci, out, size); });
    FreeCmsContentInfo(ci);
    return whole;
  }();
  return der;
}

void processed(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void cms64m_read_core(benchmark::State& state) {
  const bytes& der = large_signed_data();
  bytes input = der;
  // The caller's buffers are reused from one message to the next, as the
  // result buffer is on OpenSSL's side: the content info's content is never
  // longer than the message.
  bytes inner(der.size());
  bytes content(kContentSize);
  for (auto _ : state) {
    CmsContentInfo* ci = nullptr;
    CmsSignedData* sd = nullptr;
    uint32_t inner_size = 0, content_size = static_cast<uint32_t>(content.size());
    bool ok = DecodeCmsContentInfo(input.data(), static_cast<uint32_t>(input.size()), &ci) == 0 &&
              GetCmsContentInfoContent(ci, nullptr, &inner_size) == 0 && inner_size <= inner.size();
    ok = ok && GetCmsContentInfoContent(ci, inner.data(), &inner_size) == 0 &&
         DecodeCmsSignedData(inner.data(), inner_size, &sd) == 0 &&
         GetCmsSignedDataContent(sd, content.data(), &content_size) == 0 && content_size == kContentSize;
    FreeCmsSignedData(sd);
    FreeCmsContentInfo(ci);
    if (!ok) {
      state.SkipWithError("reading the SignedData failed");
      break;
    }
    benchmark::DoNotOptimize(content.data());
  }
  processed(state, der.size());
}

void cms64m_read_openssl(benchmark::State& state) {
  const bytes& der = large_signed_data();
  bytes content(kContentSize);
  for (auto _ : state) {
    const unsigned char* p = der.data();
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size()));
    ASN1_OCTET_STRING** octets = cms != nullptr ? CMS_get0_content(cms) : nullptr;
    const bool ok = octets != nullptr && *octets != nullptr && ASN1_STRING_length(*octets) == static_cast<int>(kContentSize);
    if (ok) std::memcpy(content.data(), ASN1_STRING_get0_data(*octets), kContentSize);
    CMS_ContentInfo_free(cms);
    if (!ok) {
      state.SkipWithError("d2i_CMS_ContentInfo failed");
      break;
    }
    benchmark::DoNotOptimize(content.data());
  }
  processed(state, der.size());
}

}  // namespace

BENCHMARK(cms64m_read_core)->Name("cms64m_read:core")->Unit(benchmark::kMillisecond);
BENCHMARK(cms64m_read_openssl)->Name("cms64m_read:openssl")->Unit(benchmark::kMillisecond);
