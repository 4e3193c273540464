/*
 * Describes the layout of a certification request to the ASN.1 engine through descriptor tables
 * and encodes requests by those tables. Both encoding functions go through encode_view, which
 * builds a shallow copy of the slots on the stack and hands that to the engine's size query. The
 * order of the member tables, the RequestInfoField values and the slots of a record must agree,
 * since slots are found by position alone.
 */
#include "asn1/requests/request_types.h"

#include <new>

#include "asn1/asn1_result.h"
#include "asn1/certificates/certificate_types.h"
#include "asn1/certificates/signed_record.h"
#include "asn1/cms/cms_types.h"
#include "asn1/engine/descriptor_builders.h"
#include "asn1/engine/engine.h"
#include "asn1/names/name_types.h"
#include "asn1/oid/algorithm_identifier.h"

namespace asn1 {

namespace {

constexpr int32_t kScalarSize = sizeof(Asn1ScalarValue);
constexpr int32_t kBitsSize = sizeof(Asn1BitStringValue);

const Asn1TypeDescriptor kInteger = {0, 0, 0, ASN1_KIND_INTEGER, -1, kScalarSize, nullptr, 0, nullptr};
const Asn1TypeDescriptor kBitString = {0, 0, 0, ASN1_KIND_BIT_STRING, -1, kBitsSize, nullptr, 0, nullptr};
const Asn1TypeDescriptor* const kAttributeElement[] = {&kAttributeDescriptor};
// [0] IMPLICIT SET OF Attribute, mandatory.
const Asn1TypeDescriptor kAttributes = {ASN1_CLASS_CONTEXT, ASN1_CONSTRUCTED, 0, ASN1_KIND_SET_OF, 0,
                                        sizeof(Asn1List),   kAttributeElement, 1, nullptr};

const Asn1TypeDescriptor* const kInfoMembers[] = {&kInteger, &kNameDescriptor, &kSubjectPublicKeyInfoDescriptor,
                                                  &kAttributes};
// Takes the address of the info descriptor before its definition further down; that works because
// the header declares it extern.
const Asn1TypeDescriptor* const kRequestMembers[] = {&kCertificationRequestInfoDescriptor,
                                                     &kAlgorithmIdentifierDescriptor, &kBitString};

constexpr uint32_t kInfoFields = 4;

// Encodes a view of the request whose info holds an empty list where the
// request's attribute slot holds none; the request itself is not touched.
int encode_view(const void* request, bool whole, uint8_t* out, uint32_t* size) {
  // Checked before the request, so a call lacking both gets ASN1_ERR_PARAM.
  if (size == nullptr) return ASN1_ERR_PARAM;
  void** info = request_info_of(request);
  if (info == nullptr) return ASN1_ERR_ABSENT;
  // Lives on the stack and has to outlast the encoding calls, since info_view may point at it.
  Asn1List empty{};
  void* info_view[kInfoFields];
  // Copies pointers only: the members still belong to the request, and nothing here may free them.
  for (uint32_t i = 0; i < kInfoFields; ++i) info_view[i] = info[i];
  if (info_view[kRequestAttributes] == nullptr) info_view[kRequestAttributes] = &empty;
  try {
    if (!whole) return encode_size_query(info_view, &kCertificationRequestInfoDescriptor, out, size);
    const auto* record = static_cast<void* const*>(request);
    // Slot order must match kRequestMembers: info, algorithm, signature. The first slot is the
    // substituted view, so the whole request and the info encoded alone carry the same attribute
    // bytes.
    void* record_view[] = {info_view, record[kSignedAlgorithm], record[kSignedValue]};
    return encode_size_query(record_view, &kCertificationRequestDescriptor, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

}  // namespace

const Asn1TypeDescriptor kCertificationRequestInfoDescriptor = sequence(kInfoMembers, kInfoFields);
const Asn1TypeDescriptor kCertificationRequestDescriptor = sequence(kRequestMembers, 3);

void** request_info_of(const void* request) { return signed_body_of(request); }

Asn1List** request_attributes_slot(const void* request) {
  void** info = request_info_of(request);
  // Points into the live request, so a list stored through it becomes part of the request, unlike
  // the view used for encoding.
  return info == nullptr ? nullptr : reinterpret_cast<Asn1List**>(&info[kRequestAttributes]);
}

int encode_request(const void* request, uint8_t* out, uint32_t* size) {
  return encode_view(request, true, out, size);
}

int encode_request_info(const void* request, uint8_t* out, uint32_t* size) {
  return encode_view(request, false, out, size);
}

}  // namespace asn1
