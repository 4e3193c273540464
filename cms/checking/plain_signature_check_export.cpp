// CheckCmsSignature: a plain CMS signature whose signer is known by its raw
// 64-byte public key (subjectKeyIdentifier), checked over the data.
//
// The signature is verified whether or not the caller asks for the key: an
// answer of 0 always means a true signature.
#include <cstring>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/cms_api.h"
#include "cms/cms_result.h"
#include "cms/binding/core_binding.h"
#include "cms/binding/export_guard.h"
#include "cms/files/file_hash.h"
#include "cms/checking/check_call.h"
#include "cms/checking/signature_check.h"

namespace {

constexpr int kPlainLevel = 74;
constexpr uint32_t kKeyLength = 64;
constexpr uint32_t kSignatureLength = 64;
constexpr int kRecordLength = 256;
constexpr int kRecordTypeOffset = 252;
constexpr uint16_t kRecordType = 0x3576;

// The core's record around a raw key: X at offset 0, Y at 64, the record's
// type word last, no parameter-set letter.
void key_record(const uint8_t* key, uint8_t* record) {
  std::memset(record, 0, kRecordLength);
  std::memcpy(record, key, 32);
  std::memcpy(record + 64, key + 32, 32);
  record[kRecordTypeOffset] = static_cast<uint8_t>(kRecordType & 0xFF);
  record[kRecordTypeOffset + 1] = static_cast<uint8_t>(kRecordType >> 8);
}

// The signature (X.509 byte order) checked over the data with the key's
// record, which takes the context's parameter set.
int check_with_record(const uint8_t* record, const uint8_t* data, uint32_t length, const uint8_t* signature) {
  std::vector<uint8_t> core_form;
  int result = cms::core_signature(signature, kSignatureLength, core_form);
  if (result != CMS_OK) return result;
  cr_handle context = 0;
  result = cms::CheckCall::context(&context);
  if (result != CMS_OK) return result;
  const cms::CoreFunctions& f = cms::core();
  if (f.pkey_put == nullptr || f.check_buf == nullptr || f.pkey_close == nullptr) return CMS_ERR_CORE_LEVEL;
  cr_handle key = 0;
  result = f.pkey_put(record, "test", &key);
  if (result != CMS_OK) return result;
  result = f.check_buf(context, key, data, static_cast<int>(length), core_form.data(),
                       static_cast<int>(core_form.size()));
  f.pkey_close(key);
  return result;
}

class SignerFields {
 public:
  SignerFields() { CMS_ASN1(CreateLibraryTime)(&signing_time); }
  ~SignerFields() {
    if (signed_data != nullptr) CMS_ASN1(FreeCmsSignedData)(signed_data);
    if (signing_time != nullptr) CMS_ASN1(FreeLibraryTime)(signing_time);
  }
  CmsSignedData* signed_data = nullptr;
  X509Name* issuer = nullptr;
  LibraryTime* signing_time = nullptr;
  uint8_t serial[100] = {};
  uint32_t serial_length = sizeof serial;
  uint8_t key_id[1000] = {};
  uint32_t key_id_length = sizeof key_id;
  uint8_t signature[100] = {};
  uint32_t signature_length = sizeof signature;
};

}  // namespace

extern "C" {

int CheckCmsSignature(uint32_t signer, const uint8_t* data, uint32_t dataLength, uint8_t* cms, uint32_t cmsLength,
                      uint8_t* publicKeyOut, uint32_t* publicKeyLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (signer == 0 || data == nullptr || cms == nullptr || publicKeyLength == nullptr) return CMS_ERR_PARAM;
  int result = cms::bind_core(nullptr, kPlainLevel);
  if (result != CMS_OK) return result;
  uint8_t hash[32];
  int hash_length = sizeof hash;
  result = cms::hash_buffer(data, static_cast<int>(dataLength), hash, &hash_length);
  if (result != CMS_OK) return result;
  SignerFields fields;
  if (fields.signing_time == nullptr) return CMS_ERR_NO_MEMORY;
  result = GetCmsSignatureAndData(signer, cms, cmsLength, hash, sizeof hash, &fields.signed_data, &fields.issuer,
                                  fields.serial, &fields.serial_length, fields.key_id, &fields.key_id_length,
                                  fields.signing_time, nullptr, nullptr, fields.signature, &fields.signature_length,
                                  nullptr);
  if (result != CMS_OK) return result;
  if (fields.key_id_length != kKeyLength || fields.signature_length != kSignatureLength) return CMS_ERR_LENGTH;
  const bool key_fits = publicKeyOut != nullptr && *publicKeyLength >= kKeyLength;
  const bool key_wanted = publicKeyOut != nullptr;
  *publicKeyLength = kKeyLength;
  if (key_fits) std::memcpy(publicKeyOut, fields.key_id, kKeyLength);
  uint8_t record[kRecordLength];
  key_record(fields.key_id, record);
  cms::CheckCall call;
  result = check_with_record(record, data, dataLength, fields.signature);
  if (result != CMS_OK) return result;
  return key_wanted && !key_fits ? CMS_ERR_BUFFER : CMS_OK;
}

}  // extern "C"
