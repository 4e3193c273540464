// The ASN.1 library's helpers over whole CMS signatures and its identity
// document on any bytes. The first byte picks the signer. A signer removed
// gives a ContentInfo (or the content) by the size query, twice alike, and
// what comes back reads again with one signer fewer; the identity document
// that decodes encodes to members that decode the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/conversions/shared_names.h"
#include "asn1/time/library_time.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

template <typename Getter>
int queried(Getter get, std::vector<uint8_t>* out) {
  uint32_t size = 0;
  int result = get(nullptr, &size);
  if (result != 0) return result;
  out->assign(size, 0);
  result = get(out->data(), &size);
  require(result == 0 && size == out->size());
  return result;
}

uint32_t signer_count(const std::vector<uint8_t>& content_info) {
  std::vector<uint8_t> copy = content_info;
  CmsContentInfo* ci = nullptr;
  if (DecodeCmsContentInfo(copy.data(), static_cast<uint32_t>(copy.size()), &ci) != 0) return 0;
  std::vector<uint8_t> content;
  CmsSignedData* sd = nullptr;
  uint32_t count = 0;
  if (queried([&](uint8_t* o, uint32_t* s) { return GetCmsContentInfoContent(ci, o, s); }, &content) == 0 &&
      !content.empty() && DecodeCmsSignedData(content.data(), static_cast<uint32_t>(content.size()), &sd) == 0)
    GetCmsSignedDataSignerInfosCount(sd, &count);
  FreeCmsSignedData(sd);
  FreeCmsContentInfo(ci);
  return count;
}

void signer_helpers(uint32_t signer, const uint8_t* data, uint32_t length) {
  LibraryTime time{};
  GetBufferCmsSignatureTime(signer, data, length, &time);
  std::vector<uint8_t> out;
  if (queried([&](uint8_t* o, uint32_t* s) { return DeleteBufferCmsSignerInfo(signer, data, length, o, s); }, &out) !=
      0)
    return;
  const std::vector<uint8_t> input(data, data + length);
  const uint32_t before = signer_count(input);
  if (before >= 2) require(signer_count(out) == before - 1);
}

void identity_document(const uint8_t* data, uint32_t length) {
  uint32_t size1 = 0, size2 = 0, size3 = 0;
  if (DecodeIdentityDoc(data, length, nullptr, &size1, nullptr, &size2, nullptr, &size3) != 0) return;
  std::vector<uint8_t> t1(size1), t2(size2), t3(size3);
  require(DecodeIdentityDoc(data, length, t1.data(), &size1, t2.data(), &size2, t3.data(), &size3) == 0);
  static const uint8_t empty = 0;
  std::vector<uint8_t> encoded;
  // An absent member and an empty one read alike: both are written present.
  require(queried(
              [&](uint8_t* o, uint32_t* s) {
                return EncodeIdentityDoc(t1.empty() ? &empty : t1.data(), size1, t2.empty() ? &empty : t2.data(), size2,
                                         t3.empty() ? &empty : t3.data(), size3, o, s);
              },
              &encoded) == 0);
  std::vector<uint8_t> a(size1 + 1), b(size2 + 1), c(size3 + 1);
  uint32_t s1 = size1 + 1, s2 = size2 + 1, s3 = size3 + 1;
  require(DecodeIdentityDoc(encoded.data(), static_cast<uint32_t>(encoded.size()), a.data(), &s1, b.data(), &s2,
                            c.data(), &s3) == 0);
  a.resize(s1);
  b.resize(s2);
  c.resize(s3);
  require(a == t1 && b == t2 && c == t3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint32_t signer = data[0] % 5;
  const uint8_t* rest = data + 1;
  const uint32_t length = static_cast<uint32_t>(size - 1);
  signer_helpers(signer, rest, length);
  identity_document(rest, length);
  uint8_t out[256];
  uint32_t out_size = sizeof out;
  if (length >= 256) {
    require(ConvertTorvexPublicKeyToX509(rest, 256, out, &out_size) == 0);
    uint8_t record[256];
    uint32_t record_size = sizeof record;
    require(ConvertX509PublicKeyToTorvex(out, 64, record, &record_size) == 0);
    require(ConvertTorvexPublicKeyToX509(record, 256, out + 64, &out_size) == 0);
    require(std::equal(out, out + 64, out + 64));
  }
  return 0;
}
