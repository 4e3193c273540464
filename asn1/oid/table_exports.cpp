// Exports of the identifier tables.
#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/size_query.h"
#include "asn1/oid/oid_tables.h"
#include "asn1/oid/oid_value.h"

namespace {

// Adds the null checks that the table search itself does not make.
int find_id(const asn1::OidTable& table, const uint8_t* oid, int* id) {
  if (oid == nullptr || id == nullptr) return ASN1_ERR_PARAM;
  return asn1::find_id_by_oid(table, oid, id);
}

// Looks the identifier up into a local buffer of full capacity first, so the caller's buffer may
// be smaller and an unknown id leaves it and size untouched.
int find_oid(const asn1::OidTable& table, int id, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  uint8_t oid[asn1::kPrefixedOidCapacity];
  const int result = asn1::find_oid_by_id(table, id, oid);
  if (result != ASN1_OK) return result;
  // The size includes the length byte: algorithm id 1000, 1.2.643.2.2.21, needs 7 bytes.
  return asn1::size_query(oid, asn1::prefixed_oid_size(oid), out, size);
}

}  // namespace

extern "C" {

int FindAlgIdByOid(const uint8_t* oid, int* id) { return find_id(asn1::kAlgorithmTable, oid, id); }

// Searches the whole algorithm table, so signature and digest ids such as 100 and 2000 are
// answered too.
int GetPublicKeyAlgorithmOid(int id, uint8_t* out, uint32_t* size) {
  return find_oid(asn1::kAlgorithmTable, id, out, size);
}

int FindNameAttributeTypeIdByOid(const uint8_t* oid, int* id) {
  return find_id(asn1::kNameAttributeTypeTable, oid, id);
}

int GetNameAttributeTypeOid(int id, uint8_t* out, uint32_t* size) {
  return find_oid(asn1::kNameAttributeTypeTable, id, out, size);
}

}  // extern "C"
