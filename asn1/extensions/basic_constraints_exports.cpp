// Exports of basicConstraints: SEQUENCE { cA BOOLEAN DEFAULT FALSE,
// pathLenConstraint INTEGER OPTIONAL }.
#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/extensions/value_codec.h"

namespace {

uint8_t false_byte[] = {0x00};
// Default of cA, shared by all calls and never freed; create_walk puts copies of it into trees.
const Asn1ScalarValue kFalse = {ASN1_KIND_BOOLEAN, 1, false_byte};

const Asn1TypeDescriptor kCa = {0, 0, ASN1_FLAG_OPTIONAL, ASN1_KIND_BOOLEAN, -1, sizeof(Asn1ScalarValue),
                                nullptr, 0, &kFalse};
const Asn1TypeDescriptor kPathLength = asn1::universal_scalar(ASN1_KIND_INTEGER, ASN1_FLAG_OPTIONAL);
const Asn1TypeDescriptor* const kMembers[] = {&kCa, &kPathLength};
// The record size is one pointer per member, in the order of kMembers. The size, the member count
// 2 and the slot numbers 0 and 1 used below must change together.
const Asn1TypeDescriptor kBasicConstraints = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE, -1, 2 * sizeof(void*),
                                              kMembers, 2, nullptr};

}  // namespace

extern "C" {

// Both outputs are written at the very end, so a failed decode or a path length that GetAsn1Int32
// rejects leaves the caller's variables as they were.
int DecodeExtensionBasicConstraints(const uint8_t* data, uint32_t length, uint8_t* cA, int* pathLength) {
  if (cA == nullptr || pathLength == nullptr) return ASN1_ERR_PARAM;
  asn1::OwnedValue constraints(&kBasicConstraints);
  int result = constraints.decode(data, length);
  if (result != ASN1_OK) return result;
  const auto* flag = constraints.member<const Asn1ScalarValue>(0);
  const auto* path = constraints.member<const Asn1ScalarValue>(1);
  // -1 reports that pathLenConstraint is absent, the same convention the encoder takes. A present
  // 0 is therefore distinct from no limit.
  int path_length = -1;
  if (path != nullptr) {
    result = GetAsn1Int32(path, &path_length);
    if (result != ASN1_OK) return result;
  }
  *cA = flag != nullptr && flag->length == 1 ? flag->bytes[0] : 0x00;
  *pathLength = path_length;
  return ASN1_OK;
}

// Any non-zero cA is TRUE, written 0xFF; pathLength -1 leaves the constraint
// out.
int EncodeExtensionBasicConstraints(int8_t cA, int pathLength, uint8_t* out, uint32_t* size) {
  // The record and its scalars are hung on constraints as soon as they are made, so the early
  // returns need no cleanup of their own.
  asn1::OwnedValue constraints(&kBasicConstraints);
  *constraints.slot() = asn1::allocate_node(2 * sizeof(void*));
  if (constraints.get() == nullptr) return ASN1_ERR_NO_MEMORY;
  // For cA 0 the scalar holds the same single byte as kFalse, the default, which DER leaves out of
  // the encoding.
  const uint8_t flag = cA != 0 ? 0xFF : 0x00;
  constraints.member_slot(0) = asn1::new_scalar(ASN1_KIND_BOOLEAN, &flag, 1);
  if (constraints.member_slot(0) == nullptr) return ASN1_ERR_NO_MEMORY;
  // Slot 1 is already null from the zero-filled block, so skipping this step is what marks the
  // constraint absent.
  if (pathLength != -1) {
    constraints.member_slot(1) = AllocAsn1Integer(pathLength);
    if (constraints.member_slot(1) == nullptr) return ASN1_ERR_NO_MEMORY;
  }
  return constraints.encode(out, size);
}

}  // extern "C"
