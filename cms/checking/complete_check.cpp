/*
 * Runs the check of one signer as a chain of steps, where a step's failure stops those after it.
 * The input becomes DER in a private buffer, a digest is taken from the caller or computed from
 * the carried content, and read_signer fills a Signer that the later steps share. The signer's
 * certificate comes out of verifying the signature, and it is needed before its chain can be
 * checked against the selected CRLs. The Signer's destructor releases what was gathered, whichever
 * return is taken. If a failure leaves the caller's chain empty, note_failure tries to add the
 * signer's certificate with the code.
 */
#include "cms/checking/complete_check.h"

#include <cstring>
#include <vector>

#include "base/large_buffer.h"
#include "cms/binding/asn1_binding.h"
#include "cms/chains/chain_result.h"
#include "cms/checking/check_call.h"
#include "cms/cms_api.h"
#include "cms/cms_result.h"
#include "cms/files/file_hash.h"
#include "cms/chains/freshest_crls.h"
#include "cms/checking/signed_data_reader.h"

namespace cms {
namespace {

constexpr std::uint32_t kDigestLength = 32;
constexpr std::uint32_t kSignedBytesBuffer = 8192;

// The signer as GetCmsSignatureAndData hands it over, freed with the object.
struct Signer {
  // A constructor can't return a code, so a failed creation leaves signing_time null and
  // complete_check tests for that before using the object.
  Signer() { CMS_ASN1(CreateLibraryTime)(&signing_time); }
  ~Signer() {
    // The issuer points into signed_data and goes with it, so it has no release of its own here
    // and must not be used after this.
    if (signed_data != nullptr) CMS_ASN1(FreeCmsSignedData)(signed_data);
    if (carried != nullptr) free_chain(carried, kCertificateNode);
    if (signing_time != nullptr) CMS_ASN1(FreeLibraryTime)(signing_time);
    if (certificate != nullptr) CMS_ASN1(FreeCertificate)(certificate);
  }
  Signer(const Signer&) = delete;
  Signer& operator=(const Signer&) = delete;

  CmsSignedData* signed_data = nullptr;
  X509Name* issuer = nullptr;
  std::uint8_t serial[100] = {};
  // Each length goes in as the room available and comes back as the length used, so it must be set
  // again before a second read.
  std::uint32_t serial_length = sizeof serial;
  std::uint8_t key_id[100] = {};
  std::uint32_t key_id_length = sizeof key_id;
  LibraryTime* signing_time = nullptr;
  std::vector<std::uint8_t> signed_bytes;
  std::uint8_t signature[100] = {};
  std::uint32_t signature_length = sizeof signature;
  CrlChainNode* carried = nullptr;
  Certificate* certificate = nullptr;  // verified, the signer's
};

// The signature as DER in a buffer of its own, since the decoders take PEM
// in place: PEM decoded, else the bytes copied. *der_length is the DER's
// length, which may be less than the buffer's.
int der_of(const std::uint8_t* cms, std::uint32_t length, LargeBuffer& der, std::uint32_t* der_length) {
  std::uint32_t size = 0;
  // The first call only asks for the size. A refusal or a size of zero means the input is treated
  // as DER already.
  if (CMS_ASN1(DecodePem)(cms, length, nullptr, &size) == CMS_OK && size != 0) {
    if (!der.allocate(size)) return CMS_ERR_NO_MEMORY;
    if (CMS_ASN1(DecodePem)(cms, length, der.data(), &size) == CMS_OK) {
      *der_length = size;
      return CMS_OK;
    }
  }
  // Also reached when the size query succeeded but the decoding did not. The buffer is then
  // allocated anew for the raw bytes.
  if (!der.allocate(length)) return CMS_ERR_NO_MEMORY;
  if (length != 0) std::memcpy(der.data(), cms, length);
  *der_length = length;
  return CMS_OK;
}

// The content is never longer than the signature: one read into a buffer
// of the signature's length.
int carried_content_hash(std::uint8_t* cms, std::uint32_t length, std::uint8_t* hash) {
  LargeBuffer content;
  if (!content.allocate(length)) return CMS_ERR_NO_MEMORY;
  std::uint32_t size = length;
  const int result = GetBufferCmsDataAndInformation(cms, length, content.data(), &size, nullptr, nullptr, nullptr,
                                                    nullptr, nullptr);
  if (result != CMS_OK) return result;
  if (size == 0) return CMS_ERR_NO_CONTENT;
  int hash_length = kDigestLength;
  return hash_buffer(content.data(), static_cast<int>(size), hash, &hash_length);
}

// The signed bytes in an 8192-byte buffer, or one of the content's size
// for a signer without signed attributes that signed more.
int read_signer(std::uint32_t number, std::uint8_t* cms, std::uint32_t length, std::uint8_t* hash, Signer& s) {
  // Reads with 8192 bytes of room, then once more if the signed bytes need more. For 10000 bytes
  // the first pass gets CMS_ERR_BUFFER with signed_length 10000, and the second pass has exactly
  // that room.
  std::uint32_t capacity = kSignedBytesBuffer;
  for (int pass = 0; pass < 2; ++pass) {
    s.signed_bytes.assign(capacity, 0);
    std::uint32_t signed_length = capacity;
    int result = GetCmsSignatureAndData(number, cms, length, hash, kDigestLength, &s.signed_data, &s.issuer,
                                        s.serial, &s.serial_length, s.key_id, &s.key_id_length, s.signing_time,
                                        s.signed_bytes.data(), &signed_length, s.signature, &s.signature_length,
                                        &s.carried);
    // CMS_ERR_BUFFER can also come from another field, such as the serial. Then signed_length has
    // not grown past the capacity, more room would not help, and the error is returned.
    if (result == CMS_ERR_BUFFER && pass == 0 && signed_length > capacity) {
      capacity = signed_length;
      // The first pass may have overwritten these with actual lengths, which would look like
      // smaller buffers to the second. The pointers need no release, as GetCmsSignatureAndData
      // hands back null ones with this error.
      s.serial_length = sizeof s.serial;
      s.key_id_length = sizeof s.key_id;
      s.signature_length = sizeof s.signature;
      continue;
    }
    // Trimmed to the bytes written, because find_signer_certificate takes the vector's size as the
    // signed length.
    s.signed_bytes.resize(result == CMS_OK ? signed_length : 0);
    return result;
  }
  return CMS_ERR_BUFFER;
}

// GetCmsSignatureAndData zeroes the time before it reads the attributes, and only a signing time
// attribute fills it, so all zeros means that none was carried.
bool is_zero_time(const LibraryTime* time) {
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  CMS_ASN1(GetLibraryTime)(time, &day, &month, &year, &hour, &minute, &second);
  return day == 0 && month == 0 && year == 0 && hour == 0 && minute == 0 && second == 0;
}

int find_signer_certificate(const LibraryTime* check_time, const CheckStores& stores, Signer& s) {
  const std::uint32_t signed_length = static_cast<std::uint32_t>(s.signed_bytes.size());
  // Starting from this code sends a signature that carries no certificates straight to the trusted
  // list.
  int result = CMS_ERR_NO_CERTIFICATE;
  if (s.carried != nullptr) {
    result = CheckCmsSignatureByChain(1, s.issuer, s.serial, s.serial_length, s.key_id, s.key_id_length, check_time,
                                      s.signed_bytes.data(), signed_length, s.signature, s.signature_length,
                                      s.carried, &s.certificate, nullptr);
  }
  if (result != CMS_ERR_NO_CERTIFICATE) return result;
  const char* file_name = nullptr;
  return CheckCmsSignatureByChain(1, s.issuer, s.serial, s.serial_length, s.key_id, s.key_id_length, check_time,
                                  s.signed_bytes.data(), signed_length, s.signature, s.signature_length,
                                  stores.trusted, &s.certificate, &file_name);
}

// The signer's certificate met as the signature carries it, with the code
// that stopped the check, when nothing else reached the chain.
void note_failure(const Signer& s, int code, CrlChainNode** result_chain) {
  // A chain that is already reported says more than this single node, so it is left as it is.
  if (result_chain == nullptr || *result_chain != nullptr) return;
  for (CrlChainNode* node = s.carried; node != nullptr; node = node->next) {
    auto* certificate = static_cast<Certificate*>(node->object);
    if (!is_certificate_node(node) ||
        matches_issuer_and_serial(certificate, s.issuer, s.serial, s.serial_length) != CMS_OK)
      continue;
    // The caller keeps this list after the Signer has freed the carried one, so it gets a copy. If
    // the copy fails, the chain stays empty and the caller still gets the code.
    CrlChainNode* added = copy_certificate_to_list(result_chain, certificate);
    if (added != nullptr) added->status = code;
    return;
  }
}

}  // namespace

int complete_check(std::uint32_t signer, const LibraryTime* check_time, const std::uint8_t* hash,
                   std::uint32_t hash_length, const std::uint8_t* cms, std::uint32_t cms_length,
                   const CheckStores& stores, CrlChainNode** result_chain) {
  if (result_chain != nullptr) *result_chain = nullptr;
  if (cms == nullptr || signer == 0) return CMS_ERR_PARAM;
  CheckCall call;  // one context and each signature checked once for the whole check
  LargeBuffer der;
  std::uint32_t der_length = 0;
  if (der_of(cms, cms_length, der, &der_length) != CMS_OK) return CMS_ERR_NO_MEMORY;
  std::uint8_t digest[kDigestLength] = {};
  if (hash != nullptr) {
    if (hash_length != kDigestLength) return CMS_ERR_PARAM;
    std::memcpy(digest, hash, kDigestLength);
  } else {
    // This digest is then passed on as if the caller had given it. A detached signature without a
    // hash ends here, with no content to hash.
    int result = carried_content_hash(der.data(), der_length, digest);
    if (result != CMS_OK) return result;
  }
  Signer s;
  if (s.signing_time == nullptr) return CMS_ERR_NO_MEMORY;
  int result = read_signer(signer, der.data(), der_length, digest, s);
  if (result != CMS_OK) {
    // After a digest mismatch the SignedData is kept, so the issuer may still be usable. It is
    // null if the mismatch was found while the attributes were read, which happens before the
    // signer's identifier is read.
    if (result == CMS_ERR_DIGEST && s.issuer != nullptr) note_failure(s, result, result_chain);
    return result;
  }
  result = find_signer_certificate(check_time, stores, s);
  // A signer without signed attributes has no signing time: none is used.
  const LibraryTime* signing_time = is_zero_time(s.signing_time) ? nullptr : s.signing_time;
  CrlSelection selection;
  // Without CRLs the selection stays as constructed and the certificate's chain is still checked
  // below.
  if (result == CMS_OK && stores.crls != nullptr) {
    result = select_freshest_crls(check_time, signing_time, stores.crls, stores.log_path, selection);
    // The selected CRLs are checked before the certificate check relies on them. Whatever the
    // reason for a failure, the caller gets the one code CMS_ERR_CRL_CHECK.
    if (result == CMS_OK && !stores.skip_crl_integrity &&
        CheckCrlChainByChains(check_time, selection.list(), s.carried, stores.trusted, stores.base,
                              stores.base_length, stores.log_path) != CMS_OK)
      result = CMS_ERR_CRL_CHECK;
  }
  if (result == CMS_OK) {
    result = CheckCertificateByChains(check_time, signing_time, s.certificate, selection.list(), s.carried,
                                      stores.trusted, stores.base, stores.base_length, stores.log_path,
                                      result_chain);
  }
  // Adds nothing if the chain check has already filled the list.
  if (result != CMS_OK) note_failure(s, result, result_chain);
  return result;
}

}  // namespace cms
