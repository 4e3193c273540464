/*
 * Verifies a signature over data or over a ready hash, with a key given directly or taken from a
 * certificate. For a certificate, certificate_key extracts the raw key and its parameter set,
 * which check_signature then uses. There the signature is converted to the core's form, an earlier
 * answer for the same input is looked up, and only if there is none is the key loaded and the core
 * called. The context and the remembered answers are reached through CheckCall, so one must be
 * alive during the check.
 */
#include "cms/checking/signature_check.h"

#include <climits>
#include <cstring>
#include <string>

#include "cms/binding/asn1_binding.h"
#include "cms/chains/chain_result.h"
#include "cms/checking/check_call.h"
#include "cms/cms_result.h"
#include "cms/binding/core_binding.h"
#include "cms/session/session.h"
#include "cms/checking/signed_data_reader.h"
#include "core/result_codes.h"

namespace cms {
namespace {

constexpr int kGostR34102001 = 102;
constexpr int kRecordLength = 256;

// The algorithm's identifier and parameters, with room enlarged once when
// the library asks for more.
int key_algorithm(const Certificate* certificate, std::vector<uint8_t>& oid, std::vector<uint8_t>& parameters) {
  oid.assign(20, 0);
  parameters.assign(50, 0);
  uint32_t oid_size = 20, parameters_size = 50;
  int result = CMS_ASN1(GetCertificatePublicKeyAlgorithmOidAndParameters)(certificate, oid.data(), &oid_size,
                                                                          parameters.data(), &parameters_size);
  // On this error the sizes hold what the library asks for. The second call is the last, and its
  // failure is returned.
  if (result == CMS_ERR_BUFFER) {
    oid.assign(oid_size, 0);
    parameters.assign(parameters_size, 0);
    result = CMS_ASN1(GetCertificatePublicKeyAlgorithmOidAndParameters)(certificate, oid.data(), &oid_size,
                                                                        parameters.data(), &parameters_size);
  }
  if (result != CMS_OK) return result;
  // The trimming matters to certificate_key, which takes an empty parameters vector to mean that
  // the certificate has none.
  oid.resize(oid_size);
  parameters.resize(parameters_size);
  return CMS_OK;
}

// Builds the text under which an answer is remembered. It must hold everything the answer depends
// on, otherwise one check could be given another's result. The leading letter keeps a hash apart
// from data with the same bytes.
std::string check_key(const CertificateKey& key, const uint8_t* data, uint32_t length,
                      const std::vector<uint8_t>& signature, bool is_hash) {
  std::string check;
  check.reserve(2 + kKeyLength + 4 + length + signature.size());
  check.push_back(is_hash ? 'h' : 'b');
  check.push_back(static_cast<char>(key.param_set));
  check.append(reinterpret_cast<const char*>(key.key), kKeyLength);
  // The length, low byte first, marks where the data ends and the signature starts, so two
  // different splits of the same bytes never match. A length of 300 is written as 2C 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) check.push_back(static_cast<char>((length >> shift) & 0xFF));
  check.append(reinterpret_cast<const char*>(data), length);
  check.append(reinterpret_cast<const char*>(signature.data()), signature.size());
  return check;
}

}  // namespace

// Fills the raw key and its parameter set, and refuses a key of another algorithm before decoding
// it. On failure `out` may be partly filled and must not be used.
int certificate_key(const Certificate* certificate, CertificateKey& out) {
  std::vector<uint8_t> oid, parameters;
  int result = key_algorithm(certificate, oid, parameters);
  if (result != CMS_OK) return result;
  int algorithm = 0;
  if (CMS_ASN1(FindAlgIdByOid)(oid.data(), &algorithm) != CMS_OK || algorithm != kGostR34102001)
    return CMS_ERR_NOT_GOST_KEY;
  // The default stays in force when the certificate has no parameters or when their decoded mode
  // is not 1.
  out.param_set = kDefaultParamSet;
  if (!parameters.empty()) {
    int8_t mode = 0;
    int public_key_set = 0, digest_set = 0, cipher_set = 0;
    result = CMS_ASN1(DecodeAlgorithmGostR34102001Parameters)(parameters.data(),
                                                              static_cast<uint32_t>(parameters.size()), &mode,
                                                              &public_key_set, &digest_set, &cipher_set);
    if (result != CMS_OK) return result;
    if (mode == 1) out.param_set = public_key_set;
  }
  std::vector<uint8_t> wrapped;
  result = query_bytes([&](uint8_t* buffer, uint32_t* size) {
    return CMS_ASN1(GetCertificatePublicKey)(certificate, buffer, size);
  }, wrapped);
  if (result != CMS_OK) return result;
  uint32_t size = kKeyLength;
  result = CMS_ASN1(DecodePublicKeyGostR34102001)(wrapped.data(), static_cast<uint32_t>(wrapped.size()), out.key,
                                                  &size);
  if (result != CMS_OK) return result;
  // A shorter key would leave part of out.key unset, so only the full length is accepted.
  return size == kKeyLength ? CMS_OK : CMS_ERR_DECODE;
}

// After CMS_OK the caller owns the handle and must close it with pkey_close. After a failure there
// is nothing to close.
int put_public_key(const uint8_t* key, int param_set, const char* id, cr_handle* handle) {
  uint8_t record[kRecordLength];
  uint32_t record_size = sizeof record;
  int result = CMS_ASN1(ConvertX509PublicKeyToTorvex)(key, kKeyLength, record, &record_size);
  if (result != CMS_OK) return result;
  const CoreFunctions& f = core();
  if (f.pkey_put == nullptr || f.pkey_close == nullptr) return CMS_ERR_CORE_LEVEL;
  *handle = 0;
  result = f.pkey_put(record, id, handle);
  if (result != CMS_OK) return result;
  // The record is made from the key bytes alone, so the parameter set has to be applied to the
  // loaded key. If that fails, the key is closed here, since the caller won't do it.
  result = set_public_key_param_set(*handle, param_set);
  if (result != CMS_OK) {
    f.pkey_close(*handle);
    *handle = 0;
  }
  return result;
}

// The converted signature gets kKeyLength bytes of room and is trimmed to the size written. There
// is no second try with more room.
int core_signature(const uint8_t* signature, uint32_t length, std::vector<uint8_t>& out) {
  out.assign(kKeyLength, 0);
  uint32_t size = kKeyLength;
  int result = CMS_ASN1(ConvertX509SignatureToTorvex)(signature, length, out.data(), &size);
  if (result != CMS_OK) return result;
  out.resize(size);
  return CMS_OK;
}

int check_signature(const CertificateKey& key, const uint8_t* data, uint32_t length, const uint8_t* signature,
                    uint32_t signature_length, bool is_hash) {
  // The core takes lengths as int, so a larger value would not survive the casts below.
  if (length > INT_MAX || signature_length > INT_MAX) return CMS_ERR_PARAM;
  CheckCall call;  // the export's, or one of its own for this check alone
  std::vector<uint8_t> core_form;
  int result = core_signature(signature, signature_length, core_form);
  if (result != CMS_OK) return result;
  const std::string check = check_key(key, data, length, core_form, is_hash);
  // Asked before the context and the key are set up, so a repeated check costs neither. A
  // remembered refusal is returned just like a success.
  if (CheckCall::recall(check, &result)) return result;

  cr_handle context = 0;
  result = CheckCall::context(&context);
  if (result != CMS_OK) return result;
  const CoreFunctions& f = core();
  if ((is_hash ? f.check_hash == nullptr : f.check_buf == nullptr)) return CMS_ERR_CORE_LEVEL;
  cr_handle public_key = 0;
  result = put_public_key(key.key, key.param_set, "USERKEY", &public_key);
  if (result != CMS_OK) return result;
  const int data_length = static_cast<int>(length);
  const int core_length = static_cast<int>(core_form.size());
  result = is_hash ? f.check_hash(context, public_key, data, data_length, core_form.data(), core_length)
                   : f.check_buf(context, public_key, data, data_length, core_form.data(), core_length);
  f.pkey_close(public_key);
  // Only a definite yes or no about the signature is kept. Other errors may come from the state of
  // the core, so the next call tries again.
  if (result == CMS_OK || result == CR_ERR_SIGNATURE) CheckCall::remember(check, result);
  return result;
}

// The pointers are tested here because check_signature does not test its own. Null data is refused
// even when the length is 0.
int check_signature_by_certificate(const Certificate* certificate, const uint8_t* data, uint32_t length,
                                   const uint8_t* signature, uint32_t signature_length, bool is_hash) {
  if (certificate == nullptr || data == nullptr || signature == nullptr) return CMS_ERR_PARAM;
  CertificateKey key;
  int result = certificate_key(certificate, key);
  if (result != CMS_OK) return result;
  return check_signature(key, data, length, signature, signature_length, is_hash);
}

}  // namespace cms
