// GetCmsSignatureAndData: one signer of a CMS signature read for checking,
// its message digest held against the content or the caller's hash.
//
// The caller's hash and a digest copied from the signature stay apart: a
// detached signature read with no hash can never count as checked against
// its data (316), however many messageDigest attributes it carries.
#include <cstring>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/chains/chain_list.h"
#include "cms/cms_api.h"
#include "cms/cms_result.h"
#include "cms/binding/export_guard.h"
#include "cms/files/file_hash.h"
#include "cms/checking/signed_data_reader.h"

namespace {

constexpr uint32_t kDigestLength = 32;
constexpr uint32_t kMaxOid = 100;
constexpr uint32_t kMaxAttributeValue = 8192;
// An OCTET STRING header and the 32 digest bytes.
constexpr uint32_t kWrappedDigestLength = 34;

const uint8_t kSigningTimeOid[10] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x05};
const uint8_t kMessageDigestOid[10] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x04};

// The digest the check holds: the caller's, or the first one the signature
// offered. Only the caller's stands for the data.
class Digest {
 public:
  Digest(uint8_t* caller_buffer, bool from_caller)
      : bytes_(caller_buffer != nullptr ? caller_buffer : own_), known_(from_caller), from_caller_(from_caller) {}

  // 0 when `digest` is the one held (or becomes it), else 324.
  int take(const uint8_t* digest) {
    if (!known_) {
      std::memcpy(bytes_, digest, kDigestLength);
      known_ = true;
      return CMS_OK;
    }
    return std::memcmp(bytes_, digest, kDigestLength) == 0 ? CMS_OK : CMS_ERR_DIGEST;
  }

  bool from_caller() const { return from_caller_; }

 private:
  uint8_t own_[kDigestLength] = {};
  uint8_t* bytes_;
  bool known_;
  bool from_caller_;
};

int content_digest(const std::vector<uint8_t>& content, uint8_t* out) {
  int length = kDigestLength;
  return cms::hash_buffer(content.data(), static_cast<int>(content.size()), out, &length);
}

int read_content(CmsSignedData* sd, std::vector<uint8_t>& content) {
  return cms::query_bytes([&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetCmsSignedDataContent)(sd, out, size); },
                          content);
}

// The only value of attribute `index` (at most 8192 bytes): 323 otherwise.
int single_value(RsaAttributes* attributes, uint32_t index, std::vector<uint8_t>& value) {
  uint32_t values = 0;
  int result = CMS_ASN1(GetRsaAttributesAttributeValuesCount)(attributes, index, &values);
  if (result != CMS_OK || values != 1) return CMS_ERR_ATTRIBUTE;
  value.resize(kMaxAttributeValue);
  uint32_t size = kMaxAttributeValue;
  result = CMS_ASN1(GetRsaAttributesAttributeValue)(attributes, index, 0, value.data(), &size);
  if (result == CMS_ERR_BUFFER) return CMS_ERR_ATTRIBUTE;
  if (result != CMS_OK) return result;
  value.resize(size);
  return CMS_OK;
}

class SignedAttributes {
 public:
  explicit SignedAttributes(CmsSignerInfo* si) {
    if (CMS_ASN1(GetCmsSignerInfoSignedAttributes)(si, &list_) != CMS_OK || list_ == nullptr ||
        CMS_ASN1(GetRsaAttributesAttributesCount)(list_, &count_) != CMS_OK)
      count_ = 0;
  }
  uint32_t count() const { return count_; }
  RsaAttributes* list() const { return list_; }
  bool is(uint32_t index, const uint8_t* oid, int* failure) const {
    uint8_t type[kMaxOid] = {};
    uint32_t size = sizeof type;
    *failure = CMS_ASN1(GetRsaAttributesAttributeOid)(list_, index, type, &size);
    return *failure == CMS_OK && CMS_ASN1(IsOidEquals)(type, oid) != 0;
  }

 private:
  RsaAttributes* list_ = nullptr;
  uint32_t count_ = 0;
};

// Every signed attribute in order: the signing time read, each
// messageDigest (34 bytes: an OCTET STRING; 32: the bare digest) held
// against the digest.
int read_attributes(const SignedAttributes& attributes, LibraryTime* signing_time, Digest& digest) {
  std::vector<uint8_t> value;
  for (uint32_t i = 0; i < attributes.count(); ++i) {
    int result = single_value(attributes.list(), i, value);
    if (result != CMS_OK) return result;
    int failure = CMS_OK;
    if (attributes.is(i, kSigningTimeOid, &failure)) {
      result = CMS_ASN1(DecodeTime)(value.data(), static_cast<uint32_t>(value.size()), signing_time);
      if (result != CMS_OK) return result;
    } else if (failure != CMS_OK) {
      return failure;
    } else if (attributes.is(i, kMessageDigestOid, &failure)) {
      if (value.size() != kWrappedDigestLength && value.size() != kDigestLength) return CMS_ERR_DIGEST;
      result = digest.take(value.data() + value.size() - kDigestLength);
      if (result != CMS_OK) return result;
    }
  }
  return CMS_OK;
}

int carried_certificates(CmsSignedData* sd, CrlChainNode** list) {
  uint32_t count = 0;
  int result = CMS_ASN1(GetCmsSignedDataCertificatesCount)(sd, &count);
  if (result != CMS_OK) return result;
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t kind = 0;
    result = cms::query_bytes(
        [&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetCmsSignedDataEncodedCertificate)(sd, i, &kind, out, size); },
        bytes);
    if (result != CMS_OK) return result;
    if (cms::decode_and_add_certificate(list, bytes.data(), static_cast<uint32_t>(bytes.size())) == nullptr)
      return CMS_ERR_DECODE;
  }
  return CMS_OK;
}

// A signer without signed attributes signed the content itself: it is the
// signed bytes (by the size query; a short buffer gets 49, never more than
// its length) and its hash is held against the digest.
int content_as_signed_bytes(CmsSignedData* sd, uint8_t* out, uint32_t* length, Digest& digest, bool* done) {
  std::vector<uint8_t> content;
  int result = read_content(sd, content);
  if (result != CMS_OK) return result;
  if (content.empty()) return CMS_ERR_NO_CONTENT;
  const uint32_t size = static_cast<uint32_t>(content.size());
  if (out == nullptr || *length < size) {
    const bool query = out == nullptr;
    *length = size;
    *done = query;
    return query ? CMS_OK : CMS_ERR_BUFFER;
  }
  std::memcpy(out, content.data(), size);
  *length = size;
  uint8_t hash[kDigestLength];
  result = content_digest(content, hash);
  return result != CMS_OK ? result : digest.take(hash);
}

// The messageDigest a signer with signed attributes must carry, decoded
// to exactly 32 bytes.
int message_digest(const SignedAttributes& attributes, uint8_t* out) {
  for (uint32_t i = 0; i < attributes.count(); ++i) {
    int failure = CMS_OK;
    if (!attributes.is(i, kMessageDigestOid, &failure)) {
      if (failure != CMS_OK) return failure;
      continue;
    }
    std::vector<uint8_t> value;
    int result = single_value(attributes.list(), i, value);
    if (result != CMS_OK) return CMS_ERR_ATTRIBUTE;
    uint32_t size = kDigestLength;
    result = CMS_ASN1(DecodeRsaAttributeMessageDigestValue)(value.data(), static_cast<uint32_t>(value.size()), out, &size);
    return result == CMS_OK && size == kDigestLength ? CMS_OK : CMS_ERR_ATTRIBUTE;
  }
  return CMS_ERR_ATTRIBUTE;
}

// The encoded signed attributes as the signed bytes (by the size query),
// their messageDigest held against the digest and against the content's
// hash when the signature carries the content; a detached signature
// needs the caller's hash.
int attributes_as_signed_bytes(CmsSignedData* sd, CmsSignerInfo* si, const SignedAttributes& attributes, uint32_t size,
                               uint8_t* out, uint32_t* length, Digest& digest) {
  if (out == nullptr) {
    *length = size;
  } else {
    if (*length < size) {
      *length = size;
      return CMS_ERR_BUFFER;
    }
    int result = CMS_ASN1(GetCmsSignerInfoEncodedSignedAttributes)(si, out, length);
    if (result != CMS_OK) return result;
  }
  uint8_t carried[kDigestLength];
  int result = message_digest(attributes, carried);
  if (result != CMS_OK) return result;
  result = digest.take(carried);
  if (result != CMS_OK) return result;
  std::vector<uint8_t> content;
  result = read_content(sd, content);
  if (result != CMS_OK) return result;
  if (content.empty()) return digest.from_caller() ? CMS_OK : CMS_ERR_NO_CONTENT;
  uint8_t hash[kDigestLength];
  result = content_digest(content, hash);
  if (result != CMS_OK) return result;
  return std::memcmp(hash, carried, kDigestLength) == 0 ? CMS_OK : CMS_ERR_DIGEST;
}

void free_list(CrlChainNode** list) {
  if (list != nullptr && *list != nullptr) {
    cms::free_chain(*list, cms::kCertificateNode);
    *list = nullptr;
  }
}

int read_signer(uint32_t signer, uint8_t* cms_bytes, uint32_t cms_length, Digest& digest, cms::SignedDataReader& reader,
                X509Name** issuerName, uint8_t* serial, uint32_t* serialLength, uint8_t* keyId, uint32_t* keyIdLength,
                LibraryTime* signingTime, uint8_t* signedBytes, uint32_t* signedBytesLength, uint8_t* signature,
                uint32_t* signatureLength, CrlChainNode** certificates) {
  int result = reader.read(cms_bytes, cms_length);
  if (result != CMS_OK) return result;
  CmsSignedData* sd = reader.signed_data();
  uint32_t signers = 0;
  result = CMS_ASN1(GetCmsSignedDataSignerInfosCount)(sd, &signers);
  if (result != CMS_OK) return result;
  if (signer > signers) return CMS_ERR_NO_SIGNER;
  CmsSignerInfo* si = nullptr;
  result = CMS_ASN1(GetCmsSignedDataSignerInfo)(sd, signer - 1, &si);
  if (result != CMS_OK) return result;
  const SignedAttributes attributes(si);
  result = read_attributes(attributes, signingTime, digest);
  if (result != CMS_OK) return result;
  if (certificates != nullptr) {
    result = carried_certificates(sd, certificates);
    if (result != CMS_OK) return result;
  }
  result = CMS_ASN1(GetCmsSignerInfoSignerIdentifier)(si, issuerName, serial, serialLength, keyId, keyIdLength);
  if (result != CMS_OK) return result;
  if (signedBytesLength != nullptr) {
    uint32_t size = 0;
    result = CMS_ASN1(GetCmsSignerInfoEncodedSignedAttributes)(si, nullptr, &size);
    if (result != CMS_OK) return result;
    if (size == 0) {
      bool done = false;
      result = content_as_signed_bytes(sd, signedBytes, signedBytesLength, digest, &done);
      if (result != CMS_OK || done) return result;
    } else {
      result = attributes_as_signed_bytes(sd, si, attributes, size, signedBytes, signedBytesLength, digest);
      if (result != CMS_OK) return result;
    }
  }
  return CMS_ASN1(GetCmsSignerInfoSignature)(si, signature, signatureLength);
}

}  // namespace

extern "C" {

int GetCmsSignatureAndData(uint32_t signer, uint8_t* cms, uint32_t cmsLength, uint8_t* hash, uint32_t hashLength,
                           CmsSignedData** signedData, X509Name** issuerName, uint8_t* serial, uint32_t* serialLength,
                           uint8_t* keyId, uint32_t* keyIdLength, LibraryTime* signingTime, uint8_t* signedBytes,
                           uint32_t* signedBytesLength, uint8_t* signature, uint32_t* signatureLength,
                           CrlChainNode** certificates) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (cms == nullptr || signingTime == nullptr || signedData == nullptr || issuerName == nullptr || serial == nullptr ||
      serialLength == nullptr || keyId == nullptr || keyIdLength == nullptr || signer == 0 || signature == nullptr ||
      signatureLength == nullptr)
    return CMS_ERR_PARAM;
  if (hashLength != 0 && (hashLength != kDigestLength || hash == nullptr)) return CMS_ERR_PARAM;
  CMS_ASN1(SetLibraryTime)(signingTime, 0, 0, 0, 0, 0, 0);
  *signedData = nullptr;
  if (certificates != nullptr) *certificates = nullptr;
  Digest digest(hash, hashLength == kDigestLength);
  cms::SignedDataReader reader;
  const int result = read_signer(signer, cms, cmsLength, digest, reader, issuerName, serial, serialLength, keyId,
                                 keyIdLength, signingTime, signedBytes, signedBytesLength, signature, signatureLength,
                                 certificates);
  if (result == CMS_OK || result == CMS_ERR_DIGEST) {
    *signedData = reader.release_signed_data();
  } else {
    *issuerName = nullptr;  // it belonged to the SignedData
    free_list(certificates);
  }
  return result;
}

}  // extern "C"
