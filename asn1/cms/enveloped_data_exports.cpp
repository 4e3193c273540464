// Exports of EnvelopedData: the whole structure, its recipient list, the
// encrypted content with its type and algorithm, and the unprotected
// attributes' slot.
#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/certificates/signed_record.h"
#include "asn1/cms/cms_fields.h"
#include "asn1/cms/enveloped_types.h"
#include "asn1/engine/der_header.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/oid/algorithm_identifier.h"
#include "asn1/values/list_slot.h"

namespace {

using asn1::kEnvelopedDataDescriptor;
using asn1::record_slots;

// Gives the address of the slot, not the list, so that an append can create the list in a slot
// that is still null. record_slots drops the const, so the getters must only read through it.
Asn1List** recipients_of(const CmsEnvelopedData* env) {
  return reinterpret_cast<Asn1List**>(&record_slots(env)[asn1::kRecipientInfos]);
}

// The SET OF descriptor is local to the file that defines it, so it is reached through the member
// table of EnvelopedData.
const Asn1TypeDescriptor* recipient_list() { return kEnvelopedDataDescriptor.members[asn1::kRecipientInfos]; }

// The encryptedContentInfo record, or null when absent.
void* const* content_info_of(const CmsEnvelopedData* env) {
  return static_cast<void* const*>(record_slots(env)[asn1::kEncryptedContentInfo]);
}

// The encryptedContentInfo record, made when absent.
void** content_info_made(CmsEnvelopedData* env) {
  return asn1::record_in_slot(&record_slots(env)[asn1::kEncryptedContentInfo],
                              &asn1::kEncryptedContentInfoDescriptor);
}

// An alternative [1] to [4] must be one whole element under its own tag, in
// either form, or it would be read back as another alternative or not at all.
bool is_other_recipient(const void* value, int type) {
  const auto* any = static_cast<const Asn1ScalarValue*>(value);
  if (any->bytes == nullptr || any->length == 0) return false;
  ByteReader in(any->bytes, any->length);
  asn1::DerHeader header;
  ByteReader contents;
  if (asn1::read_element(in, &header, &contents) != ASN1_OK) return false;
  // Type 3, for example, needs context tag [2], so a value starting with 0xA2 or 0x82 matches.
  // With a definite length no bytes may follow the element.
  return header.cls == ASN1_CLASS_CONTEXT && header.tag == static_cast<uint32_t>(type - 1) &&
         (header.indefinite || in.empty());
}

// Compares addresses, not contents: two separate recipients with equal bytes are both allowed.
bool holds_value(const Asn1List* list, const void* value) {
  if (list == nullptr) return false;
  for (uint32_t i = 0; i < list->count; ++i)
    if (static_cast<const Asn1ChoiceValue*>(list->items[i])->value == value) return true;
  return false;
}

}  // namespace

extern "C" {

int CreateCmsEnvelopedData(CmsEnvelopedData** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  return asn1::create_value(&kEnvelopedDataDescriptor, reinterpret_cast<void**>(out), true);
}

// Releases the recipients in the list as well, including those handed over by
// AddCmsEnvelopedDataRecipientInfo.
int FreeCmsEnvelopedData(CmsEnvelopedData* env) {
  asn1::free_value(&kEnvelopedDataDescriptor, env);
  return ASN1_OK;
}

int DecodeCmsEnvelopedData(uint8_t* data, uint32_t length, CmsEnvelopedData** out) {
  return asn1::decode_pem_or_der(data, length, &kEnvelopedDataDescriptor, reinterpret_cast<void**>(out));
}

int EncodeCmsEnvelopedData(const CmsEnvelopedData* env, uint8_t* out, uint32_t* size) {
  return asn1::encode_checked(env, &kEnvelopedDataDescriptor, out, size);
}

int GetCmsEnvelopedDataRecipientInfosCount(const CmsEnvelopedData* env, uint32_t* count) {
  if (env == nullptr || count == nullptr) return ASN1_ERR_PARAM;
  *count = asn1::slot_count(recipients_of(env));
  return ASN1_OK;
}

// The value is lent, not copied: it stays in the list and must not be freed by the caller. A
// missing list is ASN1_ERR_ABSENT, while an index at or past the count is ASN1_ERR_PARAM.
int GetCmsEnvelopedDataRecipientInfo(CmsEnvelopedData* env, uint32_t index, void** value, int* type) {
  if (env == nullptr || value == nullptr || type == nullptr) return ASN1_ERR_PARAM;
  const Asn1List* list = *recipients_of(env);
  if (list == nullptr) return ASN1_ERR_ABSENT;
  if (index >= list->count) return ASN1_ERR_PARAM;
  // The type is the choice index plus one: index 0, a KeyTransRecipientInfo, is reported as 1 and
  // the [4] alternative as 5. An index outside the five gives 0.
  const auto* recipient = static_cast<const Asn1ChoiceValue*>(list->items[index]);
  *type = recipient->index < asn1::kRecipientAlternatives ? static_cast<int>(recipient->index) + 1 : 0;
  *value = recipient->value;
  return ASN1_OK;
}

// On success the list owns the value; on an error it stays with the caller. Type 1 expects a
// KeyTransRecipientInfo record, types 2 to 5 a scalar holding the complete element.
int AddCmsEnvelopedDataRecipientInfo(CmsEnvelopedData* env, int type, void* value) {
  if (env == nullptr || value == nullptr || type < 1 || type > static_cast<int>(asn1::kRecipientAlternatives))
    return ASN1_ERR_PARAM;
  // The check reads the value as a scalar, which a type 1 record is not.
  if (type > 1 && !is_other_recipient(value, type)) return ASN1_ERR_PARAM;
  // A value the list holds already would be released twice.
  if (holds_value(*recipients_of(env), value)) return ASN1_ERR_PARAM;
  auto* recipient = static_cast<Asn1ChoiceValue*>(asn1::allocate_node(sizeof(Asn1ChoiceValue)));
  if (recipient == nullptr) return ASN1_ERR_NO_MEMORY;
  recipient->index = static_cast<uint32_t>(type - 1);
  recipient->value = value;
  if (!asn1::slot_append(recipient_list(), recipients_of(env), recipient)) {
    asn1::free_node(recipient);  // the value stays the caller's
    return ASN1_ERR_NO_MEMORY;
  }
  return ASN1_OK;
}

int RemoveCmsEnvelopedDataRecipientInfos(CmsEnvelopedData* env) {
  if (env == nullptr) return ASN1_ERR_PARAM;
  return asn1::clear_list_slot(recipient_list(), recipients_of(env));
}

int GetCmsEnvelopedDataEncryptedContentTypeOid(const CmsEnvelopedData* env, uint8_t* out, uint32_t* size) {
  if (env == nullptr) return ASN1_ERR_PARAM;
  void* const* info = content_info_of(env);
  if (info == nullptr) return ASN1_ERR_ABSENT;
  return asn1::get_oid_field(&info[asn1::kEncryptedContentType], out, size);
}

int SetCmsEnvelopedDataEncryptedContentTypeOid(CmsEnvelopedData* env, const uint8_t* oid) {
  // Arguments are checked before content_info_made, so a rejected call does not leave a new empty
  // record behind.
  if (env == nullptr || oid == nullptr) return ASN1_ERR_PARAM;
  void** info = content_info_made(env);
  if (info == nullptr) return ASN1_ERR_NO_MEMORY;
  return asn1::set_oid_field(&info[asn1::kEncryptedContentType], oid);
}

// The encrypted content is optional in CMS. No content, or no record at all, is therefore a
// success with size 0, while the type getter answers ASN1_ERR_ABSENT for a missing record.
int GetCmsEnvelopedDataEncryptedContent(const CmsEnvelopedData* env, uint8_t* out, uint32_t* size) {
  if (env == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  void* const* info = content_info_of(env);
  if (info == nullptr || info[asn1::kEncryptedContent] == nullptr) {
    *size = 0;
    return ASN1_OK;
  }
  return asn1::get_bytes_field(&info[asn1::kEncryptedContent], out, size);
}

int SetCmsEnvelopedDataEncryptedContent(CmsEnvelopedData* env, const uint8_t* data, uint32_t length) {
  if (env == nullptr) return ASN1_ERR_PARAM;
  // Empty data removes the content but does not create encryptedContentInfo just to clear a field.
  // A present OCTET STRING of length zero therefore cannot be stored through this call.
  if (data == nullptr || length == 0) {
    auto** info = const_cast<void**>(content_info_of(env));
    if (info != nullptr) {
      asn1::free_scalar(static_cast<Asn1ScalarValue*>(info[asn1::kEncryptedContent]));
      info[asn1::kEncryptedContent] = nullptr;
    }
    return ASN1_OK;
  }
  void** info = content_info_made(env);
  if (info == nullptr) return ASN1_ERR_NO_MEMORY;
  return asn1::set_bytes_field(&info[asn1::kEncryptedContent], ASN1_KIND_OCTET_STRING, data, length);
}

int GetCmsEnvelopedDataContentEncryptionAlgorithmOidAndParameters(const CmsEnvelopedData* env, uint8_t* oid,
                                                                  uint32_t* oidSize, uint8_t* params,
                                                                  uint32_t* paramsSize) {
  if (env == nullptr) return ASN1_ERR_PARAM;
  void* const* info = content_info_of(env);
  if (info == nullptr) return ASN1_ERR_ABSENT;
  return asn1::get_algorithm_identifier(info[asn1::kContentEncryptionAlgorithm], oid, oidSize, params, paramsSize);
}

int SetCmsEnvelopedDataContentEncryptionAlgorithmOidAndParameters(CmsEnvelopedData* env, const uint8_t* oid,
                                                                  const uint8_t* params, uint32_t length) {
  if (env == nullptr || oid == nullptr) return ASN1_ERR_PARAM;
  void** info = content_info_made(env);
  if (info == nullptr) return ASN1_ERR_NO_MEMORY;
  // Two levels may have to be made: encryptedContentInfo, then the AlgorithmIdentifier inside it.
  // Records already there are reused, so a content type or content set earlier is kept.
  void** algorithm =
      asn1::record_in_slot(&info[asn1::kContentEncryptionAlgorithm], &asn1::kAlgorithmIdentifierDescriptor);
  if (algorithm == nullptr) return ASN1_ERR_NO_MEMORY;
  return asn1::set_algorithm_identifier(algorithm, oid, params, length);
}

// Hands out the address of the slot inside the record, not the list, so the handle can be used
// even while there are no attributes, and a list put there through it becomes part of the
// EnvelopedData. It lasts only as long as env and must not be freed on its own.
int GetCmsEnvelopedDataUnprotectedAttributes(CmsEnvelopedData* env, RsaAttributes** out) {
  if (env == nullptr || out == nullptr) return ASN1_ERR_PARAM;
  *out = reinterpret_cast<Asn1List**>(&record_slots(env)[asn1::kUnprotectedAttrs]);
  return ASN1_OK;
}

}  // extern "C"
