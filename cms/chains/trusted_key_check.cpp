/*
 * Verifies a root's signature with keys taken from the trusted base, not with the key the root
 * itself carries. The signed part and the signature are copied out of the certificate, the
 * signature is turned into the form the core wants, and check_buf is tried with one key or with
 * each key of the base until one fits. The handles are closed before the validity time is checked,
 * so the time only matters once a key has matched.
 */
#include "cms/chains/trusted_key_check.h"

#include <climits>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/checking/check_call.h"
#include "cms/cms_result.h"
#include "cms/binding/core_binding.h"
#include "cms/chains/issuer_check.h"
#include "cms/checking/signature_check.h"
#include "cms/checking/signed_data_reader.h"

namespace cms {
namespace {

constexpr int kExtraLength = 1000;

// Asked before any handle is opened, so that the loop and the cleanup can call these pointers
// without testing them.
bool base_functions_bound(const CoreFunctions& f) {
  return f.pkbase_open_membuf != nullptr && f.pkbase_findfirst != nullptr && f.pkbase_findnext != nullptr &&
         f.pkbase_close != nullptr && f.pkey_close != nullptr && f.check_buf != nullptr && f.pkey_getid != nullptr;
}

}  // namespace

int check_by_trusted_keys(const LibraryTime* time, Certificate* root, const uint8_t* base, uint32_t base_length,
                          char* key_id, int* key_id_length) {
  // The core takes lengths as int, so larger sizes are refused before the casts below.
  if (root == nullptr || base == nullptr || base_length > INT_MAX) return CMS_ERR_PARAM;
  std::vector<uint8_t> signed_part, signature, core_form;
  int result = query_bytes(
      [&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetCertificateToBeSignedPart)(root, out, size); },
      signed_part);
  if (result == CMS_OK)
    result = query_bytes(
        [&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetCertificateSignature)(root, out, size); }, signature);
  if (result != CMS_OK) return result;
  if (signed_part.size() > INT_MAX) return CMS_ERR_PARAM;

  CheckCall call;  // the export's, or one of its own for this check alone
  cr_handle context = 0;
  result = CheckCall::context(&context);
  if (result != CMS_OK) return result;
  result = core_signature(signature.data(), static_cast<uint32_t>(signature.size()), core_form);
  if (result != CMS_OK) return result;
  const CoreFunctions& f = core();
  if (!base_functions_bound(f)) return CMS_ERR_CORE_LEVEL;
  const int data_length = static_cast<int>(signed_part.size());
  const int signature_length = static_cast<int>(core_form.size());
  auto check = [&](cr_handle key) {
    return f.check_buf(context, key, signed_part.data(), data_length, core_form.data(), signature_length);
  };

  cr_handle key = 0;
  cr_handle key_base = 0;
  if (base_length == kKeyLength) {
    CertificateKey own;
    // Only the parameter set comes from the root's key; the key bytes tried are those of `base`.
    result = certificate_key(root, own);
    if (result == CMS_OK) result = put_public_key(base, own.param_set, "USERKEY", &key);
    if (result == CMS_OK) result = check(key);
  } else {
    result = f.pkbase_open_membuf(base, static_cast<int>(base_length), 0, &key_base);
    if (result == CMS_OK) {
      std::vector<uint8_t> extra(kExtraLength);
      int extra_size = kExtraLength;
      result = f.pkbase_findfirst(key_base, &key, extra.data(), &extra_size);
      while (result == CMS_OK) {
        result = check(key);
        // Leaving here keeps the matching key open for pkey_getid below. A key that does not match
        // is closed and zeroed at once, so the cleanup cannot close it a second time.
        if (result == CMS_OK) break;
        f.pkey_close(key);
        key = 0;
        // The call gets this size by address and may change it, so the full capacity is set again
        // for each key.
        extra_size = kExtraLength;
        result = f.pkbase_findnext(key_base, &key, extra.data(), &extra_size);
      }
    }
  }
  if (result == CMS_OK && key != 0 && key_id != nullptr && key_id_length != nullptr)
    result = f.pkey_getid(key, key_id, key_id_length);
  if (key != 0) f.pkey_close(key);
  if (key_base != 0) f.pkbase_close(key_base);
  if (result != CMS_OK) return result;
  return check_certificate_time(time, root);
}

}  // namespace cms
