/*
 * Holds the id tables as dotted text and searches them in both directions. A search by identifier
 * converts each row to a LengthPrefixedOid and compares bytes; a search by id converts only the
 * row it finds. Both scan from the top and stop at the first match, so a duplicate further down
 * would never be found. The tables are constant and nothing is cached between calls.
 */
#include "asn1/oid/oid_tables.h"

#include "asn1/asn1_result.h"
#include "asn1/oid/oid_text.h"
#include "asn1/oid/oid_value.h"

namespace asn1 {

namespace {

// The ids are sparse and are matched by value, not by position. Ids 100, 102, 1000 and 2000 are
// repeated as constants in the header and must stay in step with it.
const OidRow kAlgorithms[] = {
    {1, "1.2.840.113549.1.1.1"},  // rsaEncryption
    {2, "1.2.840.113549.1.1.2"},  // md2WithRSAEncryption
    {3, "1.2.840.113549.1.1.4"},  // md5WithRSAEncryption
    {4, "1.2.840.113549.1.1.5"},  // sha1WithRSAEncryption
    {100, "1.2.643.2.2.3"},       // GOST R 34.11-94 with GOST R 34.10-2001
    {101, "1.2.643.2.2.4"},       // GOST R 34.11-94 with GOST R 34.10-94
    {102, "1.2.643.2.2.19"},      // GOST R 34.10-2001 public key
    {103, "1.2.643.2.2.20"},      // GOST R 34.10-94 public key
    {1000, "1.2.643.2.2.21"},     // GOST 28147-89
    {2000, "1.2.643.2.2.9"},      // GOST R 34.11-94
};

// The ids do not follow the last arc: 35.0 is 6 while 35.1 is 1, and 36.0 continues with 4. An id
// must not be computed from an identifier or the reverse.
const OidRow kPublicKeyParamSets[] = {
    {6, "1.2.643.2.2.35.0"},  // test
    {1, "1.2.643.2.2.35.1"},  // CryptoPro-A
    {2, "1.2.643.2.2.35.2"},  // CryptoPro-B
    {3, "1.2.643.2.2.35.3"},  // CryptoPro-C
    {4, "1.2.643.2.2.36.0"},  // CryptoPro-XchA
    {5, "1.2.643.2.2.36.1"},  // CryptoPro-XchB
};

// Here too the ids are not the arcs: 30.0 is 2 and 30.1 is 1.
const OidRow kDigestParamSets[] = {
    {2, "1.2.643.2.2.30.0"},  // test
    {1, "1.2.643.2.2.30.1"},  // CryptoPro
};

// Ids 1 to 7 equal the last arc, but 31.0 has id 8. Row 1 is the set the GOST R 34.10-2001
// parameters take as their default.
const OidRow kCipherParamSets[] = {
    {8, "1.2.643.2.2.31.0"},  // test
    {1, "1.2.643.2.2.31.1"},  // CryptoPro-A
    {2, "1.2.643.2.2.31.2"},  // CryptoPro-B
    {3, "1.2.643.2.2.31.3"},  // CryptoPro-C
    {4, "1.2.643.2.2.31.4"},  // CryptoPro-D
    {5, "1.2.643.2.2.31.5"},  // Oscar 1.1
    {6, "1.2.643.2.2.31.6"},  // Oscar 1.0
    {7, "1.2.643.2.2.31.7"},  // RIC 1
};

// Identifiers from several unrelated branches, so lengths differ from row to row; the comparison
// checks the length first.
const OidRow kNameAttributeTypes[] = {
    {1, "2.5.4.3"},                      // commonName
    {2, "2.5.4.10"},                     // organizationName
    {3, "2.5.4.11"},                     // organizationalUnitName
    {4, "2.5.4.6"},                      // countryName
    {5, "2.5.4.8"},                      // stateOrProvinceName
    {6, "2.5.4.7"},                      // localityName
    {7, "1.2.840.113549.1.9.1"},         // emailAddress
    {8, "2.5.4.4"},                      // surname
    {9, "2.5.4.42"},                     // givenName
    {10, "2.5.4.12"},                    // title
    {11, "0.9.2342.19200300.100.1.25"},  // domainComponent
    {12, "2.5.4.1"},                     // aliasedEntryName
    {13, "1.3.6.1.5.5.7.9.1"},           // dateOfBirth
    {14, "2.5.4.36"},                    // userCertificate
    {15, "2.5.4.13"},                    // description
    {16, "1.3.6.1.5.5.7.9.3"},           // gender
    {17, "2.5.4.44"},                    // generationQualifier
    {18, "2.5.4.43"},                    // initials
    {19, "1.3.6.1.4.1.42.2.11.2.1"},
    {20, "1.3.6.1.5.5.7.9.2"},           // placeOfBirth
    {21, "2.5.4.16"},                    // postalAddress
    {22, "2.5.4.17"},                    // postalCode
    {23, "2.5.4.65"},                    // pseudonym
    {24, "2.5.4.5"},                     // serialNumber
    {25, "2.5.4.9"},                     // streetAddress
    {26, "0.9.2342.19200300.100.1.1"},   // userId
    {27, "2.5.4.33"},                    // roleOccupant
    {28, "2.5.4.32"},                    // owner
    {29, "2.5.4.45"},                    // x500UniqueIdentifier
    {30, "1.2.643.100.3"},               // SNILS
    {31, "1.2.643.3.131.1.1"},           // INN
    {32, "1.2.643.100.1"},               // OGRN
};

// Takes the array by reference so that the row count comes from its type. Adding a row needs no
// other change, and a bare pointer does not compile.
template <std::size_t n>
constexpr OidTable table_of(const OidRow (&rows)[n]) {
  return {rows, n};
}

}  // namespace

// The initializers are constant expressions, so the tables are ready before any dynamic
// initialization runs. The extern declarations in the header give these const objects external
// linkage.
const OidTable kAlgorithmTable = table_of(kAlgorithms);
const OidTable kPublicKeyParamSetTable = table_of(kPublicKeyParamSets);
const OidTable kDigestParamSetTable = table_of(kDigestParamSets);
const OidTable kCipherParamSetTable = table_of(kCipherParamSets);
const OidTable kNameAttributeTypeTable = table_of(kNameAttributeTypes);

// Kept as text; code that compares or stores one converts it with prefixed_oid_from_text first.
const char kOidAuthorityKeyIdentifier[] = "2.5.29.35";
const char kOidSubjectKeyIdentifier[] = "2.5.29.14";
const char kOidCrlDistributionPoints[] = "2.5.29.31";
const char kOidCertificateIssuer[] = "2.5.29.29";
const char kOidKeyIdentifierExtension[] = "1.2.643.3.123.3.1";
const char kOidExtensionRequest[] = "1.2.840.113549.1.9.14";
const char kOidContentType[] = "1.2.840.113549.1.9.3";
const char kOidMessageDigest[] = "1.2.840.113549.1.9.4";
const char kOidSigningTime[] = "1.2.840.113549.1.9.5";
const char kOidData[] = "1.2.840.113549.1.7.1";
const char kOidSignedData[] = "1.2.840.113549.1.7.2";
const char kOidCommonName[] = "2.5.4.3";
// The same identifier also exists as contents octets in the default of the GOST parameter codec;
// the two must agree.
const char kOidDefaultCipherParamSet[] = "1.2.643.2.2.31.1";

// The buffer must have room for kPrefixedOidCapacity bytes, whatever the text's length.
void prefixed_oid_from_text(const char* text, uint8_t* oid) {
  std::size_t length = 0;
  // Text that does not convert gives the empty identifier, a single 0 byte, with no error to the
  // caller. It is therefore meant for constants known to be well formed.
  if (oid_from_text(text, oid + 1, &length) != ASN1_OK) length = 0;
  oid[0] = static_cast<uint8_t>(length);
}

// Leaves id untouched when no row matches. Every row passed over costs a text conversion.
int find_id_by_oid(const OidTable& table, const uint8_t* oid, int* id) {
  uint8_t row_oid[kPrefixedOidCapacity];
  for (std::size_t i = 0; i < table.count; ++i) {
    prefixed_oid_from_text(table.rows[i].oid, row_oid);
    // Lengths are compared before contents, so an identifier longer than any row is turned down
    // without reading past row_oid.
    if (prefixed_oid_equals(row_oid, oid)) {
      *id = table.rows[i].id;
      return ASN1_OK;
    }
  }
  return ASN1_ERR_UNKNOWN_OID;
}

// Leaves oid untouched when the id is unknown. Id 102 in the algorithm table gives 1.2.643.2.2.19,
// stored as 06 2A 85 03 02 02 13.
int find_oid_by_id(const OidTable& table, int id, uint8_t* oid) {
  for (std::size_t i = 0; i < table.count; ++i)
    if (table.rows[i].id == id) {
      prefixed_oid_from_text(table.rows[i].oid, oid);
      return ASN1_OK;
    }
  return ASN1_ERR_UNKNOWN_ID;
}

}  // namespace asn1
