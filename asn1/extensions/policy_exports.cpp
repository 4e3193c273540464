// Exports of certificatePolicies: SEQUENCE OF PolicyInformation {
// policyIdentifier, policyQualifiers SEQUENCE OF PolicyQualifierInfo
// OPTIONAL }, each qualifier { policyQualifierId, qualifier ANY } kept as its
// complete encoding.
#include <new>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/der_header.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/extensions/value_codec.h"
#include "asn1/oid/oid_value.h"
#include "asn1/values/list_slot.h"

namespace {

// Positions in the two-pointer record of a policy; they must follow the order of kPolicyMembers.
enum PolicyMember : uint32_t { kPolicyId = 0, kQualifiers = 1 };
// The same for a qualifier record, in the order of kQualifierMembers.
enum QualifierMember : uint32_t { kQualifierId = 0, kQualifierValue = 1 };

// ANY, because the type of a qualifier depends on its identifier. OPTIONAL lets a qualifier
// consist of the identifier alone.
const Asn1TypeDescriptor kQualifier = asn1::universal_scalar(ASN1_KIND_ANY, ASN1_FLAG_OPTIONAL);
const Asn1TypeDescriptor* const kQualifierMembers[] = {&asn1::kOidDescriptor, &kQualifier};
const Asn1TypeDescriptor kQualifierInfo = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE, -1, 2 * sizeof(void*),
                                           kQualifierMembers, 2, nullptr};
const Asn1TypeDescriptor* const kQualifierElement[] = {&kQualifierInfo};
// OPTIONAL allows a policy without qualifiers, whose slot is then null. That is a normal state,
// which the count reports as 0.
const Asn1TypeDescriptor kQualifierList = {0, ASN1_CONSTRUCTED, ASN1_FLAG_OPTIONAL, ASN1_KIND_SEQUENCE_OF, -1,
                                           sizeof(Asn1List), kQualifierElement, 1, nullptr};
const Asn1TypeDescriptor* const kPolicyMembers[] = {&asn1::kOidDescriptor, &kQualifierList};
// The descriptors nest: list, policy, qualifier list, qualifier. Freeing or encoding with an outer
// one therefore takes in everything below it.
const Asn1TypeDescriptor kPolicyInformation = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE, -1, 2 * sizeof(void*),
                                               kPolicyMembers, 2, nullptr};
const Asn1TypeDescriptor* const kPolicyElement[] = {&kPolicyInformation};
const Asn1TypeDescriptor kCertificatePolicies = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE_OF, -1,
                                                 sizeof(Asn1List), kPolicyElement, 1, nullptr};

// Does no range check; callers compare index with list->count first. The result may be null.
void** policy_at(const Asn1List* list, uint32_t index) { return static_cast<void**>(list->items[index]); }

// Null covers two cases, an empty item and a policy without qualifiers. Callers that must tell
// them apart look at policy_at themselves.
Asn1List* qualifiers_of(const Asn1List* list, uint32_t index) {
  void** policy = policy_at(list, index);
  return policy == nullptr ? nullptr : static_cast<Asn1List*>(policy[kQualifiers]);
}

// Exactly one complete element, so that the qualifier reads back as given.
bool is_one_element(const uint8_t* data, uint32_t length) {
  ByteReader in(data, length);
  asn1::DerHeader header;
  ByteReader contents;
  // Any tag will do. 05 00 passes, 05 00 00 leaves a byte unread and is refused, and so is the
  // indefinite form that starts 30 80.
  return asn1::read_element(in, &header, &contents) == ASN1_OK && !header.indefinite && in.empty();
}

}  // namespace

extern "C" {

int DecodeExtensionCertificatePolicies(const uint8_t* data, uint32_t length, Asn1List** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  asn1::OwnedValue policies(&kCertificatePolicies);
  const int result = policies.decode(data, length);
  // Ownership of the whole tree passes to the caller, to be freed with
  // FreeExtensionCertificatePolicies. If decoding fails, *out keeps its old content.
  if (result == ASN1_OK) *out = static_cast<Asn1List*>(policies.release());
  return result;
}

int EncodeExtensionCertificatePolicies(const Asn1List* list, uint8_t* out, uint32_t* size) {
  if (list == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  try {
    // As the functions here have C linkage, bad_alloc is turned into a result code before it can
    // reach the caller.
    return asn1::encode_size_query(list, &kCertificatePolicies, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int CreateExtensionCertificatePolicies(Asn1List** out) { return CreateExtensionCrlDistributionPoints(out); }

int FreeExtensionCertificatePolicies(Asn1List* list) {
  asn1::free_value(&kCertificatePolicies, list);
  return ASN1_OK;
}

// Gives the policy's identifier alone; its qualifiers are read one at a time through the two
// functions that follow.
int GetExtensionPolicyInformation(const Asn1List* list, uint32_t index, uint8_t* out, uint32_t* size) {
  if (list == nullptr || size == nullptr || index >= list->count) return ASN1_ERR_PARAM;
  void** policy = policy_at(list, index);
  if (policy == nullptr || policy[kPolicyId] == nullptr) return ASN1_ERR_ABSENT;
  return asn1::oid_value_to_prefixed(static_cast<const Asn1ScalarValue*>(policy[kPolicyId]), out, size);
}

int GetExtensionPolicyQualifiersCount(const Asn1List* list, uint32_t index, uint32_t* count) {
  if (list == nullptr || count == nullptr || index >= list->count) return ASN1_ERR_PARAM;
  const Asn1List* qualifiers = qualifiers_of(list, index);
  *count = qualifiers == nullptr ? 0 : qualifiers->count;
  return ASN1_OK;
}

// The identifier, and the qualifier's complete encoding (size 0 when it has
// none). A value buffer too small gives 49 after the identifier is written.
int GetExtensionPolicyQualifier(const Asn1List* list, uint32_t index, uint32_t qualifierIndex, uint8_t* out,
                                uint32_t* oidSize, uint8_t* value, uint32_t* valueSize) {
  if (list == nullptr || oidSize == nullptr || valueSize == nullptr || index >= list->count) return ASN1_ERR_PARAM;
  const Asn1List* qualifiers = qualifiers_of(list, index);
  // A policy without qualifiers is treated like an index out of range, so the caller gets PARAM
  // and not ABSENT.
  if (qualifiers == nullptr || qualifierIndex >= qualifiers->count) return ASN1_ERR_PARAM;
  // A qualifier record is an array of two scalar pointers, which is why it can be indexed directly
  // with QualifierMember.
  const auto* info = static_cast<Asn1ScalarValue* const*>(qualifiers->items[qualifierIndex]);
  if (info == nullptr || info[kQualifierId] == nullptr) return ASN1_ERR_ABSENT;
  // The value goes first but does not stop the identifier from being written.
  const int value_result = asn1::optional_contents(info[kQualifierValue], value, valueSize);
  const int oid_result = asn1::oid_value_to_prefixed(info[kQualifierId], out, oidSize);
  // A short value buffer outranks the identifier's result. In all other cases the identifier's
  // result is returned.
  return value_result == ASN1_ERR_BUFFER ? value_result : oid_result;
}

// Adds a policy with its identifier only; qualifiers follow through AddExtensionPolicyQualifier,
// which needs the index given here.
int AddExtensionPolicyInformation(Asn1List* list, const uint8_t* policy, int* index) {
  if (list == nullptr || policy == nullptr) return ASN1_ERR_PARAM;
  auto** record = static_cast<void**>(asn1::allocate_node(2 * sizeof(void*)));
  if (record == nullptr) return ASN1_ERR_NO_MEMORY;
  // The qualifier slot stays as allocate_node returned it, and qualifiers_of takes a null there
  // for no qualifiers.
  record[kPolicyId] = asn1::new_oid_value(policy);
  // The append is tried only when the identifier exists, so in both failures the record is still
  // outside the list and one free_value releases it with whatever it holds.
  if (record[kPolicyId] == nullptr || !asn1::list_append(list, record)) {
    asn1::free_value(&kPolicyInformation, record);
    return ASN1_ERR_NO_MEMORY;
  }
  // The record was appended at the end: with 3 policies after the append, its index is 2. A caller
  // who doesn't need it may pass null.
  if (index != nullptr) *index = static_cast<int>(list->count - 1);
  return ASN1_OK;
}

// The value, when given, must be one complete element.
int AddExtensionPolicyQualifier(Asn1List* list, uint32_t index, const uint8_t* qualifierId, const uint8_t* value,
                                uint32_t length) {
  if (list == nullptr || qualifierId == nullptr || index >= list->count) return ASN1_ERR_PARAM;
  void** policy = policy_at(list, index);
  if (policy == nullptr) return ASN1_ERR_ABSENT;
  // A null value and a length of 0 mean the same: the qualifier is added with its identifier
  // alone.
  const bool has_value = value != nullptr && length != 0;
  if (has_value && !is_one_element(value, length)) return ASN1_ERR_PARAM;
  // Until it is in the list, the qualifier belongs to info, so each early return below frees what
  // has been built so far.
  asn1::OwnedValue info(&kQualifierInfo);
  *info.slot() = asn1::allocate_node(2 * sizeof(void*));
  if (info.get() == nullptr) return ASN1_ERR_NO_MEMORY;
  info.member_slot(kQualifierId) = asn1::new_oid_value(qualifierId);
  if (info.member_slot(kQualifierId) == nullptr) return ASN1_ERR_NO_MEMORY;
  if (has_value) {
    // The kind is the low five bits of the first octet, so a SEQUENCE (30) gives 16 and an
    // IA5String (16 hex) gives 22. The class and constructed bits are not lost, as the stored
    // bytes are the complete element.
    info.member_slot(kQualifierValue) = asn1::new_scalar(value[0] & 0x1F, value, length);
    if (info.member_slot(kQualifierValue) == nullptr) return ASN1_ERR_NO_MEMORY;
  }
  // The address of the slot is needed, not the list, because a policy that was just added has no
  // list yet.
  auto** qualifiers = reinterpret_cast<Asn1List**>(&policy[kQualifiers]);
  if (!asn1::slot_append(&kQualifierList, qualifiers, info.get())) return ASN1_ERR_NO_MEMORY;
  // Comes after the append has succeeded. Without it, info would free a qualifier that the list
  // now owns; done earlier, a failed append would leak it.
  info.release();
  return ASN1_OK;
}

int RemoveExtensionPolicyInformation(Asn1List* list, uint32_t index) {
  if (list == nullptr || index >= list->count) return ASN1_ERR_PARAM;
  // The descriptor leads remove_list_item to the item's type, so the policy's qualifiers can be
  // freed along with it.
  asn1::remove_list_item(&kCertificatePolicies, list, index);
  return ASN1_OK;
}

// The last qualifier gone, the policy has none: an empty list would break
// RFC 5280's SIZE (1..MAX).
int RemoveExtensionPolicyQualifier(Asn1List* list, uint32_t index, uint32_t qualifierIndex) {
  if (list == nullptr || index >= list->count) return ASN1_ERR_PARAM;
  Asn1List* qualifiers = qualifiers_of(list, index);
  if (qualifiers == nullptr || qualifierIndex >= qualifiers->count) return ASN1_ERR_PARAM;
  asn1::remove_list_item(&kQualifierList, qualifiers, qualifierIndex);
  // With two qualifiers the first removal leaves a count of 1 and the list stays; the second
  // brings it to 0. The slot in the policy record is passed, so that the record doesn't keep
  // pointing to the list; qualifiers must not be used afterwards.
  if (qualifiers->count == 0)
    asn1::empty_list_slot(&kQualifierList, reinterpret_cast<Asn1List**>(&policy_at(list, index)[kQualifiers]));
  return ASN1_OK;
}

}  // extern "C"
