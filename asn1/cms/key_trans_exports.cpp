// Exports of KeyTransRecipientInfo. Its version and keyEncryptionAlgorithm
// are served by the SignedData and SignerInfo exports; its rid is a
// SignerIdentifier, set by the SignerInfo's setters.
#include <cstring>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/certificates/signed_record.h"
#include "asn1/cms/cms_fields.h"
#include "asn1/cms/cms_types.h"
#include "asn1/cms/enveloped_types.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/names/name_field.h"

namespace {

// as_signer() hands a KeyTrans to code that looks for a SignerInfo's fields, so rid must sit where
// sid does and the key encryption algorithm where the digest algorithm does. Reordering either
// enum stops the build here instead of letting a setter write into the wrong slot.
static_assert(static_cast<uint32_t>(asn1::kRid) == asn1::kSid &&
                  static_cast<uint32_t>(asn1::kKeyEncryptionAlgorithm) == asn1::kSignerDigestAlgorithm,
              "the SignerInfo exports reach a KeyTrans's fields by position");

using asn1::kKeyTransDescriptor;
using asn1::record_slots;

// Gives the slot's address, not its content, so that the setters can replace the pointer. The
// handle may be const, but the slot returned is writable.
void** field_of(const KeyTrans* kt, asn1::KeyTransField field) { return &record_slots(kt)[field]; }

// The rid's CHOICE node, made without a value when absent.
bool rid_made(KeyTrans* kt) {
  // A node left empty by a setter that fails later does no harm to reads: the getter takes a node
  // without a value as ASN1_ERR_ABSENT, the same as no node.
  void** rid = field_of(kt, asn1::kRid);
  if (*rid == nullptr) *rid = asn1::allocate_node(sizeof(Asn1ChoiceValue));
  return *rid != nullptr;
}

// Only for calls that touch the fields matched by the static_assert above; the encrypted key has
// its own accessors below.
CmsSignerInfo* as_signer(KeyTrans* kt) { return reinterpret_cast<CmsSignerInfo*>(kt); }

}  // namespace

extern "C" {

int CreateKeyTrans(KeyTrans** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  return asn1::create_value(&kKeyTransDescriptor, reinterpret_cast<void**>(out), true);
}

int FreeKeyTrans(KeyTrans* kt) {
  asn1::free_value(&kKeyTransDescriptor, kt);
  return ASN1_OK;
}

int DecodeKeyTrans(uint8_t* data, uint32_t length, KeyTrans** out) {
  return asn1::decode_pem_or_der(data, length, &kKeyTransDescriptor, reinterpret_cast<void**>(out));
}

int EncodeKeyTrans(const KeyTrans* kt, uint8_t* out, uint32_t* size) {
  return asn1::encode_checked(kt, &kKeyTransDescriptor, out, size);
}

// Returns whichever form the rid holds and marks the other as unused: a key identifier sets
// *issuer to null and *serialSize to 0, an issuer and serial set *keyIdSize to 0. The outputs of
// the unused form may be null.
int GetKeyTransRecipientIdentifier(KeyTrans* kt, X509Name** issuer, uint8_t* serial, uint32_t* serialSize,
                                   uint8_t* keyId, uint32_t* keyIdSize) {
  if (kt == nullptr) return ASN1_ERR_PARAM;
  const auto* rid = static_cast<const Asn1ChoiceValue*>(*field_of(kt, asn1::kRid));
  if (rid == nullptr || rid->value == nullptr) return ASN1_ERR_ABSENT;
  // kSidKeyIdentifier is the highest index accepted, so whatever passes here and is not a key
  // identifier is read as issuer and serial.
  if (rid->index > asn1::kSidKeyIdentifier) return ASN1_ERR_CHOICE;
  if (rid->index == asn1::kSidKeyIdentifier) {
    if (issuer != nullptr) *issuer = nullptr;
    if (serialSize != nullptr) *serialSize = 0;
    if (keyIdSize == nullptr) return ASN1_ERR_PARAM;
    const auto* key = static_cast<const Asn1ScalarValue*>(rid->value);
    return asn1::size_query(key->bytes, key->length, keyId, keyIdSize);
  }
  if (keyIdSize != nullptr) *keyIdSize = 0;
  // In this form the value is itself a record, read as an array of slots; both of them must be
  // filled.
  auto** isn = static_cast<void**>(rid->value);
  if (isn[asn1::kIsnIssuer] == nullptr || isn[asn1::kIsnSerial] == nullptr) return ASN1_ERR_ABSENT;
  // Both outputs are required: there is no size query for the serial alone.
  if (issuer == nullptr || serial == nullptr || serialSize == nullptr) return ASN1_ERR_PARAM;
  const int result = asn1::name_field(&isn[asn1::kIsnIssuer], issuer);
  if (result != ASN1_OK) return result;
  const auto* number = static_cast<const Asn1ScalarValue*>(isn[asn1::kIsnSerial]);
  // With *serialSize 8 and a 16-byte serial, nothing is copied, *serialSize becomes 16 and
  // ASN1_ERR_BUFFER is returned. The issuer step has already run by then.
  if (*serialSize < number->length) {
    *serialSize = number->length;
    return ASN1_ERR_BUFFER;
  }
  // An empty node may have no bytes, and memcpy must not be given a null pointer even for length
  // 0.
  if (number->length != 0) std::memcpy(serial, number->bytes, number->length);
  *serialSize = number->length;
  return ASN1_OK;
}

int SetKeyTransRecipientIdentifierIssuerAndSerialNumber(KeyTrans* kt, const X509Name* issuer, const uint8_t* serial,
                                                        uint32_t serialLength) {
  if (kt == nullptr || issuer == nullptr || serial == nullptr || serialLength == 0) return ASN1_ERR_PARAM;
  // Done only after the arguments are checked, so a rejected call leaves the rid as it was.
  if (!rid_made(kt)) return ASN1_ERR_NO_MEMORY;
  return SetCmsSignerInfoSignerIdentifierIssuerAndSerialNumber(as_signer(kt), issuer, serial, serialLength);
}

int SetKeyTransRecipientIdentifierSubjectKeyIdentifier(KeyTrans* kt, const uint8_t* keyId, uint32_t length) {
  // An empty key identifier is let through, null pointer included, whereas the issuer and serial
  // setter refuses an empty serial.
  if (kt == nullptr || (keyId == nullptr && length != 0)) return ASN1_ERR_PARAM;
  if (!rid_made(kt)) return ASN1_ERR_NO_MEMORY;
  return SetCmsSignerInfoSignerSubjectKeyIdentifier(as_signer(kt), keyId, length);
}

int GetKeyTransEncryptedKey(const KeyTrans* kt, uint8_t* out, uint32_t* size) {
  if (kt == nullptr) return ASN1_ERR_PARAM;
  return asn1::get_bytes_field(field_of(kt, asn1::kKeyTransEncryptedKey), out, size);
}

int SetKeyTransEncryptedKey(KeyTrans* kt, const uint8_t* bytes, uint32_t length) {
  if (kt == nullptr) return ASN1_ERR_PARAM;
  return asn1::set_bytes_field(field_of(kt, asn1::kKeyTransEncryptedKey), ASN1_KIND_OCTET_STRING, bytes, length);
}

}  // extern "C"
