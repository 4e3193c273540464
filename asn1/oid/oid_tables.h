// The constant tables that map object identifiers to the library's small
// numeric ids, and the fixed identifiers the codecs refer to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace asn1 {

struct OidRow {
  int id;
  const char* oid;  // dotted text
};

struct OidTable {
  const OidRow* rows;
  std::size_t count;
};

extern const OidTable kAlgorithmTable;           // AlgorithmIdTable
extern const OidTable kPublicKeyParamSetTable;   // GOST R 34.10-2001 parameter sets
extern const OidTable kDigestParamSetTable;      // GOST R 34.11-94 parameter sets
extern const OidTable kCipherParamSetTable;      // GOST 28147-89 parameter sets
extern const OidTable kNameAttributeTypeTable;   // X.509 name attribute types

// A LengthPrefixedOid holds at most this many bytes.
constexpr std::size_t kPrefixedOidCapacity = 1 + 125;

// The first row whose identifier equals the LengthPrefixedOid: 308 when none.
int find_id_by_oid(const OidTable& table, const uint8_t* oid, int* id);
// The LengthPrefixedOid of the first row with the id (kPrefixedOidCapacity
// bytes of room): 309 when none.
int find_oid_by_id(const OidTable& table, int id, uint8_t* oid);
// A dotted constant as a LengthPrefixedOid.
void prefixed_oid_from_text(const char* text, uint8_t* oid);

// Algorithm ids.
constexpr int kAlgGostR3411WithR34102001 = 100;
constexpr int kAlgGostR34102001 = 102;
constexpr int kAlgGost28147 = 1000;
constexpr int kAlgGostR3411 = 2000;

// Fixed identifiers.
extern const char kOidAuthorityKeyIdentifier[];
extern const char kOidSubjectKeyIdentifier[];
extern const char kOidCrlDistributionPoints[];
extern const char kOidCertificateIssuer[];
extern const char kOidKeyIdentifierExtension[];
extern const char kOidExtensionRequest[];
extern const char kOidContentType[];
extern const char kOidMessageDigest[];
extern const char kOidSigningTime[];
extern const char kOidData[];
extern const char kOidSignedData[];
extern const char kOidCommonName[];
// RFC 4357's default GOST 28147-89 parameter set (CryptoPro-A).
extern const char kOidDefaultCipherParamSet[];

}  // namespace asn1
