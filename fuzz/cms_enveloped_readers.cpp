// The CMS fuzz target's readers of enveloped data: EnvelopedData,
// KeyTransRecipientInfo and the GostR3410-KeyTransport of its encryptedKey.
#include <cstdint>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/cms/enveloped_types.h"
#include "fuzz/cms_fuzz_support.h"

namespace cms_fuzz {

namespace {

// Reads an algorithm's OID and parameters through any getter of this shape; the untyped record
// lets different structures share it. The parameters go through queried, while the OID lands in a
// fixed buffer whose content is not checked.
void algorithm(int (*get)(const void*, uint8_t*, uint32_t*, uint8_t*, uint32_t*), const void* record) {
  uint8_t oid[300];
  uint32_t oid_size = sizeof oid;
  queried([&](uint8_t* out, uint32_t* size) {
    // The getter may overwrite oid_size, so the full capacity of 300 is restored on each call;
    // otherwise a short OID from one call would shrink the room offered to the next.
    oid_size = sizeof oid;
    return get(record, oid, &oid_size, out, size);
  });
}

void key_transport_getters(const GostR3410KeyTransport* kt) {
  queried([&](uint8_t* out, uint32_t* size) { return GetGostR3410KeyTransportEncryptedKey(kt, out, size); });
  queried([&](uint8_t* out, uint32_t* size) { return GetGostR3410KeyTransportMaskKey(kt, out, size); });
  queried([&](uint8_t* out, uint32_t* size) { return GetGostR3410KeyTransportMacKey(kt, out, size); });
  const std::vector<uint8_t> param_set = queried(
      [&](uint8_t* out, uint32_t* size) { return GetGostR3410KeyTransportEncryptionParamSetOid(kt, out, size); });
  // The OID carries its length in its first byte: a first byte of 7 must come with 8 bytes in
  // total.
  if (!param_set.empty()) require(param_set[0] + 1u == param_set.size());
  // The lambda captures nothing, so it converts to the plain function pointer that algorithm
  // takes. The cast inside is valid only because kt is what gets passed as the record.
  algorithm(
      [](const void* record, uint8_t* oid, uint32_t* oid_size, uint8_t* out, uint32_t* size) {
        return GetGostR3410KeyTransportEphemeralPublicKeyAlgorithmOidAndParameters(
            static_cast<const GostR3410KeyTransport*>(record), oid, oid_size, out, size);
      },
      kt);
  queried([&](uint8_t* out, uint32_t* size) { return GetGostR3410KeyTransportEphemeralPublicKey(kt, out, size); });
  queried([&](uint8_t* out, uint32_t* size) { return GetGostR3410KeyTransportUkm(kt, out, size); });
}

void key_trans_getters(KeyTrans* kt) {
  int version = 0;
  GetKeyTransVersion(kt, &version);
  X509Name* issuer = nullptr;
  // Starts with room for 8 bytes, so a longer serial takes the path of result 49 and is read again
  // with a buffer of the reported length.
  std::vector<uint8_t> serial(8);
  auto serial_size = static_cast<uint32_t>(serial.size());
  uint32_t key_size = 0;
  int result = GetKeyTransRecipientIdentifier(kt, &issuer, serial.data(), &serial_size, nullptr, &key_size);
  if (result == 49) {
    // The serial's length comes back with 49: a buffer of it is enough.
    serial.resize(serial_size);
    require(GetKeyTransRecipientIdentifier(kt, &issuer, serial.data(), &serial_size, nullptr, &key_size) == 0);
    // A recipient named by issuer and serial has no key identifier, so that size must be 0; the
    // branch below checks the reverse.
    require(serial_size == serial.size() && key_size == 0);
  } else if (result == 0 && issuer == nullptr) {
    // Success without an issuer means the recipient is named by a key identifier. The first call
    // passed no buffer for it and only learned its size; this one fetches the bytes.
    std::vector<uint8_t> key(key_size);
    require(GetKeyTransRecipientIdentifier(kt, &issuer, serial.data(), &serial_size, key.data(), &key_size) == 0);
    require(serial_size == 0 && key_size == key.size());
  }
  algorithm(GetKeyTransKeyEncryptionAlgorithmOidAndParameters, kt);
  std::vector<uint8_t> encrypted_key =
      queried([&](uint8_t* out, uint32_t* size) { return GetKeyTransEncryptedKey(kt, out, size); });
  // The encrypted key is itself tried as a key transport structure, so one recipient also
  // exercises the nested reader. Bytes that do not decode as one are simply dropped there.
  if (!encrypted_key.empty()) read_key_transport(std::move(encrypted_key));
}

void enveloped_getters(CmsEnvelopedData* env) {
  int version = 0;
  GetCmsEnvelopedDataVersion(env, &version);
  uint32_t count = 0;
  require(GetCmsEnvelopedDataCertificatesCount(env, &count) == 0);
  for (uint32_t i = 0; i < count; ++i) {
    // Starts outside the permitted range, so the check below also fails if the getter returns
    // without setting it. The CRL loop does the same with its own upper limit of 2.
    uint8_t kind = 9;
    queried(
        [&](uint8_t* out, uint32_t* size) { return GetCmsEnvelopedDataEncodedCertificate(env, i, &kind, out, size); });
    require(kind <= 5);
  }
  require(GetCmsEnvelopedDataCrlsCount(env, &count) == 0);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t kind = 9;
    queried([&](uint8_t* out, uint32_t* size) { return GetCmsEnvelopedDataEncodedCrl(env, i, &kind, out, size); });
    require(kind <= 2);
  }
  require(GetCmsEnvelopedDataRecipientInfosCount(env, &count) == 0);
  for (uint32_t i = 0; i < count; ++i) {
    void* value = nullptr;
    int type = 0;
    require(GetCmsEnvelopedDataRecipientInfo(env, i, &value, &type) == 0);
    require(type >= 1 && type <= 5 && value != nullptr);
    // Type decides what value points to, so the cast to KeyTrans holds only for type 1. Recipients
    // of types 2 to 5 are checked for a type in range and a non-null value, and not read further.
    if (type == 1) key_trans_getters(static_cast<KeyTrans*>(value));
  }
  queried([&](uint8_t* out, uint32_t* size) { return GetCmsEnvelopedDataEncryptedContentTypeOid(env, out, size); });
  queried([&](uint8_t* out, uint32_t* size) { return GetCmsEnvelopedDataEncryptedContent(env, out, size); });
  algorithm(
      [](const void* record, uint8_t* oid, uint32_t* oid_size, uint8_t* out, uint32_t* size) {
        return GetCmsEnvelopedDataContentEncryptionAlgorithmOidAndParameters(
            static_cast<const CmsEnvelopedData*>(record), oid, oid_size, out, size);
      },
      env);
  RsaAttributes* slot = nullptr;
  require(GetCmsEnvelopedDataUnprotectedAttributes(env, &slot) == 0);
  attribute_getters(slot);
}

}  // namespace

// Input that does not decode ends here. Otherwise the getters run first, on the structure as
// decoded, then the encoding check, and only then the removals. The bytes are held by value and so
// outlive env.
void read_enveloped_data(std::vector<uint8_t> bytes) {
  CmsEnvelopedData* env = nullptr;
  if (DecodeCmsEnvelopedData(bytes.data(), static_cast<uint32_t>(bytes.size()), &env) != 0) return;
  enveloped_getters(env);
  require_stable(&asn1::kEnvelopedDataDescriptor, env);
  // Without its originator lists it still encodes stably.
  require(RemoveCmsEnvelopedDataCertificates(env) == 0 && RemoveCmsEnvelopedDataCrls(env) == 0);
  // Starts at 1 so that the 0 required below must come from the getter.
  uint32_t count = 1;
  require(GetCmsEnvelopedDataCertificatesCount(env, &count) == 0 && count == 0);
  require_stable(&asn1::kEnvelopedDataDescriptor, env);
  FreeCmsEnvelopedData(env);
}

// Entry for a recipient on its own; it uses the same getters as a recipient found inside enveloped
// data, but frees the structure itself, which for a nested one is left to the enclosing data.
void read_key_trans(std::vector<uint8_t> bytes) {
  KeyTrans* kt = nullptr;
  if (DecodeKeyTrans(bytes.data(), static_cast<uint32_t>(bytes.size()), &kt) != 0) return;
  key_trans_getters(kt);
  require_stable(&asn1::kKeyTransDescriptor, kt);
  FreeKeyTrans(kt);
}

// Reached both directly and from key_trans_getters with an encrypted key, which may hold any
// bytes, so a failed decode is an ordinary outcome and not an error.
void read_key_transport(std::vector<uint8_t> bytes) {
  GostR3410KeyTransport* kt = nullptr;
  if (DecodeGostR3410KeyTransport(bytes.data(), static_cast<uint32_t>(bytes.size()), &kt) != 0) return;
  key_transport_getters(kt);
  require_stable(&asn1::kGostKeyTransportDescriptor, kt);
  FreeGostR3410KeyTransport(kt);
}

}  // namespace cms_fuzz
