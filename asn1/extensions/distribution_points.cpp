// Exports of cRLDistributionPoints: a SEQUENCE OF DistributionPoint, each
// { distributionPoint [0] DistributionPointName OPTIONAL, reasons [1]
// ReasonFlags OPTIONAL, cRLIssuer [2] GeneralNames OPTIONAL }, where
// DistributionPointName is fullName [0] GeneralNames or
// nameRelativeToCRLIssuer [1] RelativeDistinguishedName (RFC 5280), the
// latter handed out as its list of AttributeTypeAndValue records.
#include <new>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/extensions/bit_mask.h"
#include "asn1/extensions/value_codec.h"
#include "asn1/names/name_types.h"
#include "asn1/values/list_slot.h"

namespace {

// These are slot positions in a point's record and must follow the order of kPointMemberList;
// kPointMembers also sets the record's size.
enum PointMember : uint32_t { kPointName = 0, kReasons = 1, kCrlIssuer = 2, kPointMembers = 3 };
// Values of Asn1ChoiceValue::index, so they must follow the order of kNameAlternatives.
enum NameAlternative : uint32_t { kFullName = 0, kRelativeName = 1 };

const Asn1TypeDescriptor* const kGeneralNameElement[] = {&asn1::kGeneralNameDescriptor};
const Asn1TypeDescriptor* const kAttributeElement[] = {&asn1::kAttributeTypeAndValueDescriptor};

// No EXPLICIT flag here: the context tag replaces the SEQUENCE OF tag, as the implicit tagging of
// RFC 5280 has it.
const Asn1TypeDescriptor kFullNameAlt = {ASN1_CLASS_CONTEXT, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE_OF, 0,
                                         sizeof(Asn1List), kGeneralNameElement, 1, nullptr};
const Asn1TypeDescriptor kRelativeNameAlt = {ASN1_CLASS_CONTEXT, ASN1_CONSTRUCTED, 0, ASN1_KIND_SET_OF, 1,
                                             sizeof(Asn1List), kAttributeElement, 1, nullptr};
const Asn1TypeDescriptor* const kNameAlternatives[] = {&kFullNameAlt, &kRelativeNameAlt};
// A CHOICE has no tag of its own that [0] could replace, so this member is wrapped in an explicit
// tag while its siblings are tagged implicitly.
const Asn1TypeDescriptor kPointNameMember = {ASN1_CLASS_CONTEXT, ASN1_CONSTRUCTED,
                                             ASN1_FLAG_EXPLICIT | ASN1_FLAG_OPTIONAL, ASN1_KIND_CHOICE, 0,
                                             sizeof(Asn1ChoiceValue), kNameAlternatives, 2, nullptr};
const Asn1TypeDescriptor kReasonsMember = {ASN1_CLASS_CONTEXT, 0, ASN1_FLAG_OPTIONAL, ASN1_KIND_BIT_STRING, 1,
                                           sizeof(Asn1BitStringValue), nullptr, 0, nullptr};
const Asn1TypeDescriptor kCrlIssuerMember = {ASN1_CLASS_CONTEXT, ASN1_CONSTRUCTED, ASN1_FLAG_OPTIONAL,
                                             ASN1_KIND_SEQUENCE_OF, 2, sizeof(Asn1List), kGeneralNameElement, 1,
                                             nullptr};
const Asn1TypeDescriptor* const kPointMemberList[kPointMembers] = {&kPointNameMember, &kReasonsMember,
                                                                   &kCrlIssuerMember};
const Asn1TypeDescriptor kDistributionPoint = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE, -1,
                                               kPointMembers * sizeof(void*), kPointMemberList, kPointMembers,
                                               nullptr};
const Asn1TypeDescriptor* const kPointElement[] = {&kDistributionPoint};
const Asn1TypeDescriptor kDistributionPoints = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE_OF, -1,
                                                sizeof(Asn1List), kPointElement, 1, nullptr};

}  // namespace

extern "C" {

int DecodeExtensionCrlDistributionPoints(const uint8_t* data, uint32_t length, Asn1List** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  asn1::OwnedValue points(&kDistributionPoints);
  const int result = points.decode(data, length);
  // release hands the tree to the caller, who frees it with FreeExtensionCrlDistributionPoints. On
  // failure *out is not touched.
  if (result == ASN1_OK) *out = static_cast<Asn1List*>(points.release());
  return result;
}

int EncodeExtensionCrlDistributionPoints(const Asn1List* list, uint8_t* out, uint32_t* size) {
  if (list == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  // An exception must not leave a C function, so running out of memory is turned into a result
  // code.
  try {
    return asn1::encode_size_query(list, &kDistributionPoints, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

// Also CreateExtensionExtendedKeyUsage and CreateExtensionCertificatePolicies.
int CreateExtensionCrlDistributionPoints(Asn1List** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  *out = asn1::new_list();
  return *out == nullptr ? ASN1_ERR_NO_MEMORY : ASN1_OK;
}

int FreeExtensionCrlDistributionPoints(Asn1List* list) {
  // free_value ignores null, so a null list is also ASN1_OK.
  asn1::free_value(&kDistributionPoints, list);
  return ASN1_OK;
}

// Also GetExtensionExtendedKeyUsageCount.
int GetExtensionCrlDistributionPointsCount(const Asn1List* list, uint32_t* count) {
  return GetX509NameRdnCount(list, count);
}

// The lists handed out still belong to the point: the caller must not free them, and they are gone
// once the point is removed or the list freed. Absent parts come back as null, and reasons as 0,
// which is also what an empty bit string gives.
int GetExtensionCrlDistributionPoint(const Asn1List* list, uint32_t index, Asn1List** fullName,
                                     void** relativeName, int* reasons, Asn1List** cRLIssuer) {
  if (list == nullptr || fullName == nullptr || relativeName == nullptr || reasons == nullptr ||
      cRLIssuer == nullptr || index >= list->count)
    return ASN1_ERR_PARAM;
  *fullName = nullptr;
  *relativeName = nullptr;
  *reasons = 0;
  *cRLIssuer = nullptr;
  const auto* point = static_cast<void* const*>(list->items[index]);
  if (point == nullptr) return ASN1_ERR_ABSENT;
  // At most one of fullName and relativeName is set, as the name is a choice. With no name at all
  // both stay null and the call can still succeed.
  if (const auto* name = static_cast<const Asn1ChoiceValue*>(point[kPointName])) {
    if (name->index == kFullName)
      *fullName = static_cast<Asn1List*>(name->value);
    else if (name->index == kRelativeName)
      *relativeName = name->value;
    else
      return ASN1_ERR_CHOICE;
  }
  if (const auto* bits = static_cast<const Asn1BitStringValue*>(point[kReasons]))
    *reasons = asn1::bit_mask_from_bits(bits);
  *cRLIssuer = static_cast<Asn1List*>(point[kCrlIssuer]);
  return ASN1_OK;
}

// The point takes over the lists given; when it cannot be added they stay
// the caller's.
int AddExtensionCrlDistributionPoint(Asn1List* list, Asn1List* fullName, void* relativeName, int reasons,
                                     Asn1List* cRLIssuer) {
  // The name is a CHOICE, so it can hold one of the two forms but not both.
  if (list == nullptr || (fullName != nullptr && relativeName != nullptr)) return ASN1_ERR_PARAM;
  // A point with nothing in it is refused. As reasons 0 means no reasons, it does not count as
  // content.
  if (fullName == nullptr && relativeName == nullptr && reasons == 0 && cRLIssuer == nullptr) return ASN1_ERR_PARAM;
  // The slots start as null, so a part that is not given needs no further step to be absent.
  auto** point = static_cast<void**>(asn1::allocate_node(kPointMembers * sizeof(void*)));
  if (point == nullptr) return ASN1_ERR_NO_MEMORY;
  // Turns false at the first failed allocation. Later steps are then skipped and control falls
  // through to the one cleanup at the end.
  bool made = true;
  Asn1ChoiceValue* name = nullptr;
  if (fullName != nullptr || relativeName != nullptr) {
    name = static_cast<Asn1ChoiceValue*>(asn1::allocate_node(sizeof(Asn1ChoiceValue)));
    made = name != nullptr;
  }
  Asn1BitStringValue* bits = nullptr;
  if (made && reasons != 0) {
    // For example, reasons 0x60 sets bits 1 and 2 and is stored as the byte 60 with 5 unused bits.
    bits = asn1::new_bits_from_mask(reasons);
    made = bits != nullptr;
  }
  if (made) {
    point[kReasons] = bits;
    if (name != nullptr) {
      name->index = fullName != nullptr ? kFullName : kRelativeName;
      // relativeName must be an Asn1List of AttributeTypeAndValue records, although its type is
      // void*: kRelativeNameAlt describes it as a SET OF, and it will be encoded and freed as one.
      name->value = fullName != nullptr ? static_cast<void*>(fullName) : relativeName;
      point[kPointName] = name;
    }
    point[kCrlIssuer] = cRLIssuer;
    // Ownership passes here and not before. Once the append succeeds, freeing the list also frees
    // the lists given.
    if (asn1::list_append(list, point)) return ASN1_OK;
  }
  // The blocks made here are freed one by one. free_value on the point would follow its slots and
  // also free fullName, relativeName and cRLIssuer, which are still the caller's after a failure.
  asn1::free_node(name);
  asn1::free_bit_string(bits);
  asn1::free_node(point);
  return ASN1_ERR_NO_MEMORY;
}

int RemoveExtensionCrlDistributionPoint(Asn1List* list, uint32_t index) {
  // The index check also refuses every index on an empty list.
  if (list == nullptr || index >= list->count) return ASN1_ERR_PARAM;
  asn1::remove_list_item(&kDistributionPoints, list, index);
  return ASN1_OK;
}

}  // extern "C"
