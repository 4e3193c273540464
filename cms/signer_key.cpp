/*
 * Turns the GOST R 34.10-2001 key and signature forms of a certificate into those of the crypto
 * core and checks signatures with them. read_signer_key fills a key record and parameter set
 * number from a certificate through the ASN.1 library. check_with_key takes such a record, binds
 * the core, opens a temporary context, puts the key and checks a buffer or a ready hash. The first
 * step does not need the core.
 */
#include "cms/signer_key.h"

#include "cms/asn1_binding.h"
#include "cms/cms_result.h"
#include "cms/core_binding.h"
#include "cms/crypto_context.h"
#include "cms/session.h"

namespace cms {
namespace {

constexpr int kGostR34102001 = 102;
constexpr std::uint32_t kX509KeyLength = 64;
constexpr std::uint32_t kSignatureLength = 64;

// Holds the handle that pkey_put writes through out() and closes it on each way out of the check.
class PublicKey {
 public:
  ~PublicKey() {
    if (handle_ != 0 && core().pkey_close != nullptr) core().pkey_close(handle_);
  }
  cr_handle* out() { return &handle_; }
  cr_handle handle() const { return handle_; }

 private:
  cr_handle handle_ = 0;
};

}  // namespace

// On false the key may be partly filled: the parameter set is written before the key bytes are
// decoded, so its contents must not be used.
bool read_signer_key(const Certificate* certificate, SignerKey& key) {
  std::uint8_t oid[100] = {};
  std::uint8_t params[100] = {};
  std::uint32_t oid_size = sizeof oid;
  std::uint32_t params_size = sizeof params;
  if (CMS_ASN1(GetCertificatePublicKeyAlgorithmOidAndParameters)(certificate, oid, &oid_size, params, &params_size) !=
      CMS_OK)
    return false;
  int algorithm = 0;
  if (CMS_ASN1(FindAlgIdByOid)(oid, &algorithm) != CMS_OK || algorithm != kGostR34102001) return false;
  // Set 2 is the default, letter B in set_public_key_param_set. It stays when the certificate has
  // no parameters or their mode is not 1.
  key.param_set = 2;
  if (params_size != 0) {
    int8_t mode = 0;
    int public_key_set = 0, digest_set = 0, cipher_set = 0;
    if (CMS_ASN1(DecodeAlgorithmGostR34102001Parameters)(params, params_size, &mode, &public_key_set, &digest_set,
                                                          &cipher_set) != CMS_OK)
      return false;
    if (mode == 1) key.param_set = public_key_set;
  }
  std::uint8_t wrapped[500] = {};
  std::uint32_t wrapped_size = sizeof wrapped;
  if (CMS_ASN1(GetCertificatePublicKey)(certificate, wrapped, &wrapped_size) != CMS_OK) return false;
  std::uint8_t x509_key[500] = {};
  std::uint32_t key_size = sizeof x509_key;
  if (CMS_ASN1(DecodePublicKeyGostR34102001)(wrapped, wrapped_size, x509_key, &key_size) != CMS_OK ||
      key_size != kX509KeyLength)
    return false;
  std::uint32_t record_size = sizeof key.record;
  return CMS_ASN1(ConvertX509PublicKeyToTorvex)(x509_key, key_size, key.record, &record_size) == CMS_OK;
}

int check_with_key(const std::uint8_t* record, const char* id, int param_set, bool over_buffer,
                   const std::uint8_t* bytes, std::uint32_t length, const std::uint8_t* signature,
                   std::uint32_t signature_length) {
  int result = bind_core(nullptr, 0);
  if (result != CMS_OK) return result;
  const CoreFunctions& f = core();
  if (f.pkey_put == nullptr || f.check_buf == nullptr || f.check_hash == nullptr) return CMS_ERR_CORE_LEVEL;
  TemporaryContext context;
  if (context.result() != CMS_OK) return context.result();
  std::uint8_t core_signature[kSignatureLength];
  std::uint32_t size = sizeof core_signature;
  // The length is tested first, so a signature of 63 or 65 bytes is refused before the converter
  // sees it.
  if (signature_length != kSignatureLength ||
      CMS_ASN1(ConvertX509SignatureToTorvex)(signature, signature_length, core_signature, &size) != CMS_OK)
    return CMS_ERR_SIGNATURE;
  // Declared after the context, so the key is closed before the context ends.
  PublicKey key;
  result = f.pkey_put(record, id, key.out());
  if (result != CMS_OK) return result;
  // A set the core has no letter for leaves the record's own (B).
  if (param_set != 0) set_public_key_param_set(key.handle(), param_set);
  // The same bytes argument is either the signed data, which the core hashes itself, or a hash
  // already computed.
  if (over_buffer)
    return f.check_buf(context.handle(), key.handle(), bytes, static_cast<int>(length), core_signature, kSignatureLength);
  return f.check_hash(context.handle(), key.handle(), bytes, static_cast<int>(length), core_signature, kSignatureLength);
}

}  // namespace cms
