// Exports of SignerInfo: version, signer identifier in either form,
// algorithms, signature and the attribute slots.
#include <new>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/cms/cms_fields.h"
#include "asn1/cms/cms_types.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/names/name_field.h"
#include "asn1/names/name_types.h"
#include "asn1/oid/algorithm_identifier.h"

namespace {

using asn1::record_slots;

// Yields the address of a field's slot rather than its content, so a setter can put a new node
// there and a getter can read what is in it. The const of the record is lost on the way, so the
// getters must keep from writing through the result. The record is used without a check here,
// which is why the exports test si for null first.
void** field_of(const void* si, asn1::SignerInfoField field) { return &record_slots(si)[field]; }

// The alternative's new value takes the place of the old one.
void replace_sid(Asn1ChoiceValue* sid, uint32_t index, void* value) {
  // The old value has to be freed under the descriptor of the alternative it was made for, so this
  // runs before index changes. The members table is only indexed with 0 or 1: an index of 5, say,
  // selects member 0 and passes null instead of the old value.
  asn1::free_value(asn1::kSignerIdentifierDescriptor.members[sid->index < 2 ? sid->index : 0],
                   sid->index < 2 ? sid->value : nullptr);
  // Index and value change together, because every reader picks the type of value by index. The
  // node now belongs to the record, and the caller must not free it.
  sid->index = index;
  sid->value = value;
}

}  // namespace

extern "C" {

int GetCmsSignerInfoVersion(const CmsSignerInfo* si, int* version) {
  if (si == nullptr) return ASN1_ERR_PARAM;
  return asn1::get_version_field(field_of(si, asn1::kSignerVersion), version);
}

int SetCmsSignerInfoVersion(CmsSignerInfo* si, int version) {
  if (si == nullptr) return ASN1_ERR_PARAM;
  return asn1::set_version_field(field_of(si, asn1::kSignerVersion), version);
}

// One call serves both forms of the identifier. The outputs of the form that is not present are
// cleared when their pointers were given, so a caller can pass all of them and see from the
// cleared ones which form it got. A caller that expects one form may leave the other's pointers
// null.
int GetCmsSignerInfoSignerIdentifier(CmsSignerInfo* si, Asn1List** issuer, uint8_t* serial, uint32_t* serialSize,
                                     uint8_t* keyId, uint32_t* keyIdSize) {
  if (si == nullptr) return ASN1_ERR_PARAM;
  const auto* sid = static_cast<Asn1ChoiceValue*>(*field_of(si, asn1::kSid));
  // A choice node without a value counts as absent too; past this line sid->value can be cast and
  // read.
  if (sid == nullptr || sid->value == nullptr) return ASN1_ERR_ABSENT;
  // Rejects an index beyond the two known alternatives before value is cast, since the casts below
  // trust index for the node's type.
  if (sid->index > asn1::kSidKeyIdentifier) return ASN1_ERR_CHOICE;
  if (sid->index == asn1::kSidKeyIdentifier) {
    // These are cleared before keyIdSize is checked, so they are already changed when the call
    // fails with ASN1_ERR_PARAM for a null keyIdSize.
    if (issuer != nullptr) *issuer = nullptr;
    if (serialSize != nullptr) *serialSize = 0;
    if (keyIdSize == nullptr) return ASN1_ERR_PARAM;
    const auto* key = static_cast<const Asn1ScalarValue*>(sid->value);
    return asn1::size_query(key->bytes, key->length, keyId, keyIdSize);
  }
  if (keyIdSize != nullptr) *keyIdSize = 0;
  // For this alternative the value is itself a record, an array of slots with one for the issuer
  // and one for the serial number.
  auto** isn = static_cast<void**>(sid->value);
  // An incomplete pair is reported as absent before the output pointers are checked, so neither
  // half is ever handed out alone.
  if (isn[asn1::kIsnIssuer] == nullptr || isn[asn1::kIsnSerial] == nullptr) return ASN1_ERR_ABSENT;
  if (issuer == nullptr || serialSize == nullptr) return ASN1_ERR_PARAM;
  // The issuer is written before the serial number is queried. If the serial query then fails,
  // *issuer has already been set.
  const int result = asn1::name_field(&isn[asn1::kIsnIssuer], issuer);
  if (result != ASN1_OK) return result;
  const auto* number = static_cast<const Asn1ScalarValue*>(isn[asn1::kIsnSerial]);
  return asn1::size_query(number->bytes, number->length, serial, serialSize);
}

int SetCmsSignerInfoSignerIdentifierIssuerAndSerialNumber(CmsSignerInfo* si, const Asn1List* issuer,
                                                          const uint8_t* serial, uint32_t serialLength) {
  // An INTEGER has at least one contents octet.
  if (si == nullptr || issuer == nullptr || serial == nullptr || serialLength == 0) return ASN1_ERR_PARAM;
  auto* sid = static_cast<Asn1ChoiceValue*>(*field_of(si, asn1::kSid));
  // The choice node must already be in the record: this setter replaces what it holds but does not
  // create it.
  if (sid == nullptr) return ASN1_ERR_ABSENT;
  // The new pair is built completely apart from the record. Any failure up to the replacement
  // leaves the old identifier as it was.
  auto** isn = static_cast<void**>(asn1::allocate_node(2 * sizeof(void*)));
  if (isn == nullptr) return ASN1_ERR_NO_MEMORY;
  int result = asn1::set_name_field(&isn[asn1::kIsnIssuer], issuer);
  if (result == ASN1_OK) {
    isn[asn1::kIsnSerial] = asn1::new_scalar(ASN1_KIND_INTEGER, serial, serialLength);
    if (isn[asn1::kIsnSerial] == nullptr) result = ASN1_ERR_NO_MEMORY;
  }
  if (result != ASN1_OK) {
    // Frees the half-built pair through its descriptor. When the issuer failed, the serial slot
    // has not been assigned yet, so this counts on the new node starting out with null slots.
    asn1::free_value(&asn1::kIssuerAndSerialNumberDescriptor, isn);
    return result;
  }
  replace_sid(sid, asn1::kSidIssuerAndSerial, isn);
  return ASN1_OK;
}

int SetCmsSignerInfoSignerSubjectKeyIdentifier(CmsSignerInfo* si, const uint8_t* keyId, uint32_t length) {
  // Unlike the serial number, an empty key identifier is accepted: null with length 0 passes, null
  // with length 4 does not.
  if (si == nullptr || (keyId == nullptr && length != 0)) return ASN1_ERR_PARAM;
  auto* sid = static_cast<Asn1ChoiceValue*>(*field_of(si, asn1::kSid));
  if (sid == nullptr) return ASN1_ERR_ABSENT;
  Asn1ScalarValue* key = asn1::new_scalar(ASN1_KIND_OCTET_STRING, keyId, length);
  if (key == nullptr) return ASN1_ERR_NO_MEMORY;
  // Reached only once the new scalar exists, so running out of memory keeps the previous
  // identifier, whichever form it had.
  replace_sid(sid, asn1::kSidKeyIdentifier, key);
  return ASN1_OK;
}

// Also GetKeyTransKeyEncryptionAlgorithmOidAndParameters.
int GetCmsSignerInfoDigestAlgorithmOidAndParameters(const void* si, uint8_t* oid, uint32_t* oidSize,
                                                    uint8_t* params, uint32_t* paramsSize) {
  // The record is an untyped pointer because key transport records come through here as well. That
  // works only while both kinds of record keep their AlgorithmIdentifier in the same slot; moving
  // it in one of them breaks the other's exports.
  if (si == nullptr) return ASN1_ERR_PARAM;
  return asn1::get_algorithm_identifier(*field_of(si, asn1::kSignerDigestAlgorithm), oid, oidSize, params,
                                        paramsSize);
}

// Also SetKeyTransKeyEncryptionAlgorithmOidAndParameters.
int SetCmsSignerInfoDigestAlgorithmOidAndParameters(void* si, const uint8_t* oid, const uint8_t* params,
                                                    uint32_t length) {
  if (si == nullptr) return ASN1_ERR_PARAM;
  void** field = asn1::record_in_slot(field_of(si, asn1::kSignerDigestAlgorithm),
                                      &asn1::kAlgorithmIdentifierDescriptor);
  // A null slot is reported as out of memory. There is no absent answer here, unlike in the
  // identifier setters, which need their node to exist.
  if (field == nullptr) return ASN1_ERR_NO_MEMORY;
  return asn1::set_algorithm_identifier(field, oid, params, length);
}

int GetCmsSignerInfoSignatureAlgorithmOidAndParameters(const CmsSignerInfo* si, uint8_t* oid, uint32_t* oidSize,
                                                       uint8_t* params, uint32_t* paramsSize) {
  if (si == nullptr) return ASN1_ERR_PARAM;
  return asn1::get_algorithm_identifier(*field_of(si, asn1::kSignatureAlgorithm), oid, oidSize, params,
                                        paramsSize);
}

int SetCmsSignerInfoSignatureAlgorithmOidAndParameters(CmsSignerInfo* si, const uint8_t* oid, const uint8_t* params,
                                                       uint32_t length) {
  if (si == nullptr) return ASN1_ERR_PARAM;
  void** field =
      asn1::record_in_slot(field_of(si, asn1::kSignatureAlgorithm), &asn1::kAlgorithmIdentifierDescriptor);
  if (field == nullptr) return ASN1_ERR_NO_MEMORY;
  return asn1::set_algorithm_identifier(field, oid, params, length);
}

int GetCmsSignerInfoSignature(const CmsSignerInfo* si, uint8_t* out, uint32_t* size) {
  if (si == nullptr) return ASN1_ERR_PARAM;
  return asn1::get_bytes_field(field_of(si, asn1::kSignature), out, size);
}

int SetCmsSignerInfoSignature(CmsSignerInfo* si, const uint8_t* bytes, uint32_t length) {
  if (si == nullptr) return ASN1_ERR_PARAM;
  return asn1::set_bytes_field(field_of(si, asn1::kSignature), ASN1_KIND_OCTET_STRING, bytes, length);
}

int GetCmsSignerInfoEncodedSignedAttributes(const CmsSignerInfo* si, uint8_t* out, uint32_t* size) {
  // The size is checked here and not left to the size query, because the absent case below writes
  // it directly.
  if (si == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  const void* attributes = *field_of(si, asn1::kSignedAttrs);
  if (attributes == nullptr) {
    *size = 0;
    // Absent attributes are a success with size 0, so callers must test the size to tell them from
    // an encoding.
    return ASN1_OK;
  }
  try {
    std::vector<uint8_t> der;
    // The encoding goes to a private vector first because its identifier octet has to be changed,
    // 0xA0 to 0x31, before the caller sees it. Length and contents stay the same, so the size is
    // not affected.
    const int result = asn1::encode_to_vector(attributes, &asn1::kSignedAttributesDescriptor, &der);
    if (result != ASN1_OK) return result;
    // [0] IMPLICIT becomes the SET OF identifier: what RFC 5652 5.4 signs.
    der[0] = ASN1_CONSTRUCTED | ASN1_KIND_SET;
    return asn1::size_query(der.data(), der.size(), out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

// Hands out the address of the slot inside the record, not the list. The result is therefore
// non-null even when there are no attributes, and a list stored through it becomes part of the
// record. It is valid only as long as the record is.
int GetCmsSignerInfoSignedAttributes(CmsSignerInfo* si, Asn1List*** out) {
  if (si == nullptr || out == nullptr) return ASN1_ERR_PARAM;
  *out = reinterpret_cast<Asn1List**>(field_of(si, asn1::kSignedAttrs));
  return ASN1_OK;
}

// The slot's address allows attributes to be added where none were: CreateCmsFileSignature2
// appends the caller's unsigned attributes through it.
int GetCmsSignerInfoUnsignedAttributes(CmsSignerInfo* si, Asn1List*** out) {
  if (si == nullptr || out == nullptr) return ASN1_ERR_PARAM;
  *out = reinterpret_cast<Asn1List**>(field_of(si, asn1::kUnsignedAttrs));
  return ASN1_OK;
}

}  // extern "C"

extern "C" {

// Passes the key transport record on unchanged; the slot shared with SignerInfo does the work, so
// a change to the digest algorithm getter changes this one too.
int GetKeyTransKeyEncryptionAlgorithmOidAndParameters(const void* keyTrans, uint8_t* oid, uint32_t* oidSize,
                                                      uint8_t* params, uint32_t* paramsSize) {
  return GetCmsSignerInfoDigestAlgorithmOidAndParameters(keyTrans, oid, oidSize, params, paramsSize);
}

int SetKeyTransKeyEncryptionAlgorithmOidAndParameters(void* keyTrans, const uint8_t* oid, const uint8_t* params,
                                                      uint32_t length) {
  return SetCmsSignerInfoDigestAlgorithmOidAndParameters(keyTrans, oid, params, length);
}

}  // extern "C"
