// The ASN.1 library's C interface (Derkel64 / Derkel): type descriptors, the
// value records the engine builds from them, and the exports. Every export
// returns a result code (asn1/asn1_result.h) unless it says it returns a
// number.
//
// Buffers of variable length follow the size query: with a null buffer the
// needed size is stored and 0 returned; with a buffer smaller than needed the
// needed size is stored and 49 returned; otherwise the bytes are written and
// their number stored.
//
// Memory: value trees are the library's own (a decoded tree's nodes are
// carved from large blocks together); a tree goes back through
// FreeAsn1Object (or the typed Free function) with its descriptor. The
// buffer that Asn1Encode returns comes from the process heap and is released
// by the caller: HeapFree(GetProcessHeap(), 0, buffer) on Windows,
// free(buffer) on Linux. Callers that would rather not free anything use the
// typed Encode functions, which write into the caller's own buffer.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ZARN_BUILDING_ASN1) && !defined(_WIN32)
#define ASN1_EXPORT __attribute__((visibility("default")))
#else
#define ASN1_EXPORT
#endif

// Descriptor flags.
#define ASN1_FLAG_EXPLICIT 0x01
#define ASN1_FLAG_OPTIONAL 0x02

// Descriptor kinds: the universal type numbers, and four of the library's own.
#define ASN1_KIND_BOOLEAN 1
#define ASN1_KIND_INTEGER 2
#define ASN1_KIND_BIT_STRING 3
#define ASN1_KIND_OCTET_STRING 4
#define ASN1_KIND_NULL 5
#define ASN1_KIND_OBJECT_IDENTIFIER 6
#define ASN1_KIND_ENUMERATED 10
#define ASN1_KIND_UTF8_STRING 12
#define ASN1_KIND_SEQUENCE 16
#define ASN1_KIND_SET 17
#define ASN1_KIND_PRINTABLE_STRING 19
#define ASN1_KIND_IA5_STRING 22
#define ASN1_KIND_UTC_TIME 23
#define ASN1_KIND_GENERALIZED_TIME 24
#define ASN1_KIND_BMP_STRING 30
#define ASN1_KIND_CHOICE 0x80
#define ASN1_KIND_ANY 0x81
#define ASN1_KIND_SEQUENCE_OF 0x90
#define ASN1_KIND_SET_OF 0x91

// Identifier classes and the constructed bit, as in the identifier octet.
#define ASN1_CLASS_UNIVERSAL 0x00
#define ASN1_CLASS_APPLICATION 0x40
#define ASN1_CLASS_CONTEXT 0x80
#define ASN1_CLASS_PRIVATE 0xC0
#define ASN1_CONSTRUCTED 0x20

// One constant record per ASN.1 type. Natural alignment: 40 bytes in the
// 64-bit build, 24 in the 32-bit build.
typedef struct Asn1TypeDescriptor {
  uint8_t cls;          // class bits of the identifier octet
  uint8_t constructed;  // 0x00 or 0x20
  uint8_t flags;        // ASN1_FLAG_*
  uint8_t kind;         // ASN1_KIND_*
  int32_t tag;          // tag number of an explicit or implicit tag, -1 for the universal one
  int32_t recordSize;   // bytes of the value record (SEQUENCE, SET: one pointer per member)
  // Members of a SEQUENCE or SET in declared order, the alternatives of a
  // CHOICE, the one element type of a SEQUENCE OF or SET OF.
  const struct Asn1TypeDescriptor* const* members;
  uint32_t memberCount;
  const void* defaultValue;  // value of an absent OPTIONAL member (a DEFAULT), or null
} Asn1TypeDescriptor;

// BOOLEAN, INTEGER, OCTET STRING, OBJECT IDENTIFIER, ENUMERATED, strings,
// times: the contents octets. ANY: the complete element, kind its tag number.
typedef struct Asn1ScalarValue {
  int32_t kind;
  uint32_t length;
  uint8_t* bytes;
} Asn1ScalarValue;

// BIT STRING: the bytes without the unused-bits octet. length and bytes sit
// where they sit in Asn1ScalarValue.
typedef struct Asn1BitStringValue {
  uint8_t unusedBits;
  uint32_t length;
  uint8_t* bytes;
} Asn1BitStringValue;

typedef struct Asn1ChoiceValue {
  uint32_t index;  // position of the chosen alternative among the descriptor's members
  void* value;
} Asn1ChoiceValue;

// SEQUENCE and SET values are arrays of one pointer per member (null: an
// absent OPTIONAL member).

typedef int (*Asn1ItemComparator)(const void* a, const void* b);

// SEQUENCE OF and SET OF. The capacity is the library's business.
typedef struct Asn1List {
  uint32_t count;
  void** items;
  uint32_t capacity;
  Asn1ItemComparator comparator;
} Asn1List;

// Six 32-bit integers: year, month, day, hour, minute, second (UTC).
typedef struct LibraryTime LibraryTime;

// Generic engine.
ASN1_EXPORT int Asn1Encode(const void* value, const Asn1TypeDescriptor* descriptor, uint8_t** out,
                           uint32_t* length);
ASN1_EXPORT int Asn1DecodeItem(const uint8_t* data, uint32_t length, const Asn1TypeDescriptor* descriptor,
                               void** value, uint32_t* consumed);
ASN1_EXPORT int CreateAsn1Object(const Asn1TypeDescriptor* descriptor, void** value, int createScalars);
ASN1_EXPORT int FreeAsn1Object(const Asn1TypeDescriptor* descriptor, void* value);
ASN1_EXPORT int CompareAsn1Objects(const Asn1TypeDescriptor* descriptor, const void* a, const void* b,
                                   int* equal);
ASN1_EXPORT int GetAsn1ObjectInfo(const uint8_t* data, uint32_t length, uint8_t* cls, uint8_t* constructed,
                                  uint32_t* tagNumber, uint32_t* contentLength, int* indefinite,
                                  uint32_t* headerLength);

// Object identifiers: one length byte, then the contents octets of the DER
// encoding (LengthPrefixedOid).
ASN1_EXPORT int IsOidEquals(const uint8_t* a, const uint8_t* b);
ASN1_EXPORT int IsOidAndAsn1ObjectIdentifierEquals(const uint8_t* oid, const Asn1ScalarValue* value);
ASN1_EXPORT int ConvertStringToOid(const char* text, uint8_t* out, uint32_t* size);
ASN1_EXPORT int ConvertOidToString(const uint8_t* oid, char* out, uint32_t* size);
ASN1_EXPORT int DecodeAsn1Oid(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int EncodeAsn1Oid(const uint8_t* oid, uint8_t* out, uint32_t* size);

// Tables of algorithms and name attribute types.
ASN1_EXPORT int FindAlgIdByOid(const uint8_t* oid, int* id);
ASN1_EXPORT int GetPublicKeyAlgorithmOid(int id, uint8_t* out, uint32_t* size);
ASN1_EXPORT int FindNameAttributeTypeIdByOid(const uint8_t* oid, int* id);
ASN1_EXPORT int GetNameAttributeTypeOid(int id, uint8_t* out, uint32_t* size);

// GOST parameters. mode: 1 the parameter SEQUENCE, 0 NULL, -1 none.
ASN1_EXPORT int EncodeAlgorithmGostR34102001ParametersOid(int8_t mode, const uint8_t* publicKeyParamSet,
                                                          const uint8_t* digestParamSet,
                                                          const uint8_t* encryptionParamSet, uint8_t* out,
                                                          uint32_t* size);
ASN1_EXPORT int EncodeAlgorithmGostR34102001Parameters(int8_t mode, int publicKeyParamSetId, int digestParamSetId,
                                                       int encryptionParamSetId, uint8_t* out, uint32_t* size);
ASN1_EXPORT int DecodeAlgorithmGostR34102001ParameterOids(const uint8_t* parameters, uint32_t length, int8_t* mode,
                                                          uint8_t* publicKeyParamSet, uint32_t* publicKeySize,
                                                          uint8_t* digestParamSet, uint32_t* digestSize,
                                                          uint8_t* encryptionParamSet, uint32_t* encryptionSize);
ASN1_EXPORT int DecodeAlgorithmGostR34102001Parameters(const uint8_t* parameters, uint32_t length, int8_t* mode,
                                                       int* publicKeyParamSetId, int* digestParamSetId,
                                                       int* encryptionParamSetId);
ASN1_EXPORT int EncodeGost2814789Parameters(const uint8_t* iv, uint32_t ivLength, const uint8_t* paramSet,
                                            uint8_t* out, uint32_t* size);
ASN1_EXPORT int DecodeGost2814789Parameters(const uint8_t* data, uint32_t length, uint8_t* iv, uint32_t* ivSize,
                                            uint8_t* paramSet, uint32_t* paramSetSize);

// Library time.
ASN1_EXPORT int CreateLibraryTime(LibraryTime** out);
ASN1_EXPORT int FreeLibraryTime(LibraryTime* time);
ASN1_EXPORT int SetLibraryTime(LibraryTime* time, int day, int month, int year, int hour, int minute, int second);
ASN1_EXPORT int GetLibraryTime(const LibraryTime* time, int* day, int* month, int* year, int* hour, int* minute,
                               int* second);
ASN1_EXPORT int CopyLibraryTime(LibraryTime* destination, const LibraryTime* source);
ASN1_EXPORT int GetCurrentLibTime(LibraryTime* time);
ASN1_EXPORT int AddDaysToLibTime(LibraryTime* time, uint32_t days);  // 32-bit build only
ASN1_EXPORT int DecodeTime(const uint8_t* data, uint32_t length, LibraryTime* out);
// -1 when a is earlier, 0 when equal, 1 when later (a number).
ASN1_EXPORT int CompareTime(const LibraryTime* a, const LibraryTime* b);
// 0 when notBefore <= time <= notAfter, else 1 (a number).
ASN1_EXPORT int TestTimeValidity(const LibraryTime* notBefore, const LibraryTime* time,
                                 const LibraryTime* notAfter);

// PEM, Base64, SHA-1.
ASN1_EXPORT int DecodePem(const uint8_t* text, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int EncodePem(const uint8_t* data, uint32_t length, const char* label, uint8_t* out, uint32_t* size);
ASN1_EXPORT int DecodeFromBase64(const uint8_t* text, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int EncodeToBase64(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int sha1(const uint8_t* data, uint32_t length, uint8_t* out);

// Generic values.
ASN1_EXPORT uint32_t GetAsn1ValueLength(const Asn1ScalarValue* value);  // a number
ASN1_EXPORT int GetAsn1Value(const Asn1ScalarValue* value, uint8_t* out, uint32_t* size);
ASN1_EXPORT int GetAsn1AnyValue(const Asn1ScalarValue* value, uint8_t* out, uint32_t* size);
ASN1_EXPORT int GetAsn1ValueAndType(const Asn1ScalarValue* value, int* kind, uint8_t* out, uint32_t* size);
ASN1_EXPORT int GetAsn1Boolean(const Asn1ScalarValue* value, int* out);
ASN1_EXPORT int SetAsn1Boolean(Asn1ScalarValue* value, int flag);
ASN1_EXPORT int CheckAsn1Boolean(const Asn1ScalarValue* value);
ASN1_EXPORT int GetAsn1Int32(const Asn1ScalarValue* value, int* out);
ASN1_EXPORT int GetAsn1Integer(const Asn1ScalarValue* value, uint8_t* out, uint32_t* size);
ASN1_EXPORT int SetAsn1Int32(Asn1ScalarValue* value, int number);
ASN1_EXPORT int SetAsn1Integer(Asn1ScalarValue* value, const uint8_t* littleEndian, uint32_t length);
ASN1_EXPORT Asn1ScalarValue* AllocAsn1Integer_s(const uint8_t* bytes, uint32_t length);
ASN1_EXPORT Asn1ScalarValue* AllocAsn1Integer(int number);
ASN1_EXPORT int CheckAsn1Integer(const Asn1ScalarValue* value);
ASN1_EXPORT int GetAsn1AnyInfo(const Asn1ScalarValue* value, uint8_t* cls, uint8_t* constructed, uint32_t* tag,
                               uint32_t* contentLength, uint32_t* headerLength);
ASN1_EXPORT uint32_t GetAsn1ListLength(const Asn1List* list);  // a number
ASN1_EXPORT int GetAsn1ListItem(const Asn1List* list, int index, void** item);
ASN1_EXPORT int GetAsn1ChoiceUnderlyingType(void** value, const Asn1TypeDescriptor** type);

// Distinguished names: the RDNSequence list (SEQUENCE OF RDN, each RDN a SET
// OF { type OBJECT IDENTIFIER, value ANY }). GeneralNames: a SEQUENCE OF
// Asn1ChoiceValue, index 0 otherName to 8 registeredID. String types are
// universal tag numbers (12 UTF8String, 19 PrintableString, 22 IA5String,
// 30 BMPString, ...).
typedef Asn1List X509Name;
typedef Asn1List X509GeneralNames;

ASN1_EXPORT int CreateX509Name(X509Name** out);
ASN1_EXPORT int FreeX509Name(X509Name* name);
ASN1_EXPORT int DecodeX509Name(const uint8_t* data, uint32_t length, X509Name** out);
ASN1_EXPORT int EncodeX509Name(const X509Name* name, uint8_t* out, uint32_t* size);
// The count of any list (also GetX509GeneralNameCount and
// GetExtensionPolicyInformationCount).
ASN1_EXPORT int GetX509NameRdnCount(const Asn1List* list, uint32_t* count);
ASN1_EXPORT int GetX509NameEntryCount(const X509Name* name, uint32_t rdnIndex, uint32_t* count);
// The value's contents and string type, and its attribute type. The value
// is copied only when both buffers are given and large enough; otherwise
// *valueSize gets the contents length, and 49 comes back when either buffer
// was given.
ASN1_EXPORT int GetX509NameEntry(const X509Name* name, uint32_t rdnIndex, uint32_t entryIndex, uint8_t* value,
                                 uint32_t* valueSize, uint8_t* stringType, uint8_t* type, uint32_t* typeSize);
// newRdn 1: a new RDN holding the entry; otherwise the entry joins the last
// RDN.
ASN1_EXPORT int AddX509NameEntry(X509Name* name, const uint8_t* value, uint32_t valueLength, int stringType,
                                 const uint8_t* type, int newRdn);
// 0 equal, 320 different: values only, neither attribute nor string types.
ASN1_EXPORT int CompareX509Names(const X509Name* a, const X509Name* b);
ASN1_EXPORT int DeleteX509NameEntry(X509Name* name, uint32_t rdnIndex, uint32_t entryIndex);
ASN1_EXPORT int ClearX509Name(X509Name* name);
ASN1_EXPORT int DetermineSuitableStringType(const uint8_t* text, uint32_t length, int* stringType);

ASN1_EXPORT int CreateX509GeneralNames(X509GeneralNames** out);
ASN1_EXPORT int FreeX509GeneralNames(X509GeneralNames* list);
ASN1_EXPORT int DecodeX509GeneralNames(const uint8_t* data, uint32_t length, X509GeneralNames** out);
ASN1_EXPORT int EncodeX509GeneralNames(const X509GeneralNames* list, uint8_t* out, uint32_t* size);
ASN1_EXPORT int GetX509GeneralNameCount(const Asn1List* list, uint32_t* count);
ASN1_EXPORT int GetExtensionPolicyInformationCount(const Asn1List* list, uint32_t* count);
// The kept bytes of the alternative: the complete element for 0, 3 and 5,
// the Name's DER for 4, a LengthPrefixedOid for 8, the contents otherwise.
ASN1_EXPORT int GetX509GeneralName(const X509GeneralNames* list, uint32_t index, int* alternative, uint8_t* out,
                                   uint32_t* size);
ASN1_EXPORT int AddX509GeneralName(X509GeneralNames* list, int alternative, const uint8_t* data, uint32_t length);
// 32-bit build only: the first directoryName that decodes, as a new name.
ASN1_EXPORT int GetX509NameFromGeneralNames(const X509GeneralNames* list, X509Name** out);

// X.509 certificates. A Certificate handle is the decoded record; what its
// getters hand out (names, list slots) belongs to it. Serial numbers are
// INTEGER contents as stored. Functions marked "32-bit" are exported by the
// 32-bit build only.
typedef struct Certificate Certificate;

ASN1_EXPORT int CreateCertificate(Certificate** out);
ASN1_EXPORT int FreeCertificate(Certificate* certificate);
// PEM (any label) and bare Base64 are replaced in place by their DER first.
ASN1_EXPORT int DecodeCertificate(uint8_t* data, uint32_t length, Certificate** out);
ASN1_EXPORT int EncodeCertificate(const Certificate* certificate, uint8_t* out, uint32_t* size);
// The DER of tbsCertificate, encoded afresh.
ASN1_EXPORT int GetCertificateToBeSignedPart(const Certificate* certificate, uint8_t* out, uint32_t* size);
ASN1_EXPORT int GetCertificateVersion(const Certificate* certificate, int* version);
ASN1_EXPORT int SetCertificateVersion(Certificate* certificate, uint32_t version);  // 0, 1 or 2
ASN1_EXPORT int GetCertificateSerialNumber(const Certificate* certificate, uint8_t* out, uint32_t* size);
ASN1_EXPORT int SetCertificateSerialNumber(Certificate* certificate, const uint8_t* bytes, uint32_t length);
ASN1_EXPORT int GetCertificateIssuer(Certificate* certificate, X509Name** out);
ASN1_EXPORT int GetCertificateSubject(Certificate* certificate, X509Name** out);
ASN1_EXPORT int SetCertificateIssuer(Certificate* certificate, const X509Name* name);   // 32-bit
ASN1_EXPORT int SetCertificateSubject(Certificate* certificate, const X509Name* name);  // 32-bit
ASN1_EXPORT int GetCertificateValidNotBefore(const Certificate* certificate, LibraryTime* out);
ASN1_EXPORT int GetCertificateValidNotAfter(const Certificate* certificate, LibraryTime* out);
// From 2050 on a GeneralizedTime, before it a UTCTime.
ASN1_EXPORT int SetCertificateValidNotBefore(Certificate* certificate, const LibraryTime* time);
ASN1_EXPORT int SetCertificateValidNotAfter(Certificate* certificate, const LibraryTime* time);
// Seconds since 1970-01-01 UTC; 32 outside 1970 to 9999.
ASN1_EXPORT int SetCertificateValidNotBefore_t(Certificate* certificate, int64_t seconds);
ASN1_EXPORT int SetCertificateValidNotAfter_t(Certificate* certificate, int64_t seconds);
ASN1_EXPORT int GetCertificateIssuerUniqueId(const Certificate* certificate, uint8_t* out, uint32_t* size,
                                             uint8_t* unusedBits);
ASN1_EXPORT int GetCertificateSubjectUniqueId(const Certificate* certificate, uint8_t* out, uint32_t* size,
                                              uint8_t* unusedBits);
// A null bytes removes the field.
ASN1_EXPORT int SetCertificateIssuerUniqueId(Certificate* certificate, const uint8_t* bytes, uint32_t length,
                                             uint8_t unusedBits);
ASN1_EXPORT int SetCertificateSubjectUniqueId(Certificate* certificate, const uint8_t* bytes, uint32_t length,
                                              uint8_t unusedBits);
ASN1_EXPORT int GetCertificateSignature(const Certificate* certificate, uint8_t* out, uint32_t* size);
ASN1_EXPORT int SetCertificateSignature(Certificate* certificate, const uint8_t* bytes, uint32_t length);

// A certificate's algorithms and public key. The signature algorithm is read
// from tbsCertificate and set in both places.
ASN1_EXPORT int GetCertificateSignatureAlgorithmOidAndParameters(const Certificate* certificate, uint8_t* oid,
                                                                 uint32_t* oidSize, uint8_t* params,
                                                                 uint32_t* paramsSize);
ASN1_EXPORT int SetCertificateSignatureAlgorithmOidAndParameters(Certificate* certificate, const uint8_t* oid,
                                                                 const uint8_t* params, uint32_t length);
ASN1_EXPORT int SetCertificateGostR34102001SignatureAlgorithmIDAndParameters(  // 32-bit
    Certificate* certificate, int algorithmId, int8_t mode, int publicKeyParamSetId, int digestParamSetId,
    int encryptionParamSetId);
// mode: 0 (NULL parameters) or -1 (none), by its low byte.
ASN1_EXPORT int SetCertificateGostR34102001SignatureAlgorithmID(Certificate* certificate, int algorithmId,
                                                                int mode);  // 32-bit
ASN1_EXPORT int GetCertificatePublicKeyAlgorithmOidAndParameters(const Certificate* certificate, uint8_t* oid,
                                                                 uint32_t* oidSize, uint8_t* params,
                                                                 uint32_t* paramsSize);
ASN1_EXPORT int SetCertificatePublicKeyAlgorithmOidAndParameters(Certificate* certificate, const uint8_t* oid,
                                                                 const uint8_t* params, uint32_t length);
ASN1_EXPORT int SetCertificatePublicKeyAlgorithmIdAndParameters(Certificate* certificate, int algorithmId,
                                                                const uint8_t* params, uint32_t length);  // 32-bit
ASN1_EXPORT int SetCertificateGostR34102001PublicKeyAlgorithmIdAndParameters(  // 32-bit
    Certificate* certificate, int algorithmId, int8_t mode, int publicKeyParamSetId, int digestParamSetId,
    int encryptionParamSetId);
// The subjectPublicKey bytes (for GOST the OCTET STRING element 04 40 ...).
ASN1_EXPORT int GetCertificatePublicKey(const Certificate* certificate, uint8_t* out, uint32_t* size);
ASN1_EXPORT int SetCertificatePublicKey(Certificate* certificate, const uint8_t* bytes, uint32_t length);
// The key unwrapped from its OCTET STRING, and set wrapped in one.
ASN1_EXPORT int GetCertificatePublicKeyGostR3410(const Certificate* certificate, uint8_t* out,
                                                 uint32_t* size);  // 32-bit
ASN1_EXPORT int SetCertificateGostR34102001PublicKey(Certificate* certificate, const uint8_t* key,
                                                     uint32_t length);  // 32-bit
ASN1_EXPORT int EncodeGostR34102001PublicKey(const uint8_t* key, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int DecodePublicKeyGostR34102001(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int DecodeSubjectPublicKeyInfo(const uint8_t* data, uint32_t length, uint8_t* oid, uint32_t* oidSize,
                                           uint8_t* key, uint32_t* keySize, uint8_t* params, uint32_t* paramsSize);

// Certificate revocation lists. Entries are read by index; serial numbers
// are INTEGER contents as stored.
typedef struct X509Crl X509Crl;

ASN1_EXPORT int CreateX509Crl(X509Crl** out);
ASN1_EXPORT int FreeX509Crl(X509Crl* crl);
ASN1_EXPORT int DecodeX509Crl(const uint8_t* data, uint32_t length, X509Crl** out);  // DER only
ASN1_EXPORT int EncodeX509Crl(const X509Crl* crl, uint8_t* out, uint32_t* size);
ASN1_EXPORT int GetX509CrlToBeSignedPart(const X509Crl* crl, uint8_t* out, uint32_t* size);
// 311 for a CRL without version field (v1).
ASN1_EXPORT int GetX509CrlVersion(const X509Crl* crl, int* version);
ASN1_EXPORT int SetX509CrlVersion(X509Crl* crl, uint32_t version);  // 0 or 1
ASN1_EXPORT int GetX509CrlSignatureAlgorithmOidAndParameters(const X509Crl* crl, uint8_t* oid, uint32_t* oidSize,
                                                             uint8_t* params, uint32_t* paramsSize);
ASN1_EXPORT int SetX509CrlSignatureAlgorithmOidAndParameters(X509Crl* crl, const uint8_t* oid, const uint8_t* params,
                                                             uint32_t length);
ASN1_EXPORT int SetX509CrlGostR34102001SignatureAlgorithmIDAndParameters(  // 32-bit
    X509Crl* crl, int algorithmId, int8_t mode, int publicKeyParamSetId, int digestParamSetId,
    int encryptionParamSetId);
ASN1_EXPORT int SetX509CrlGostR34102001SignatureAlgorithmID(X509Crl* crl, int algorithmId, int mode);  // 32-bit
ASN1_EXPORT int GetX509CrlSignature(const X509Crl* crl, uint8_t* out, uint32_t* size);
ASN1_EXPORT int SetX509CrlSignature(X509Crl* crl, const uint8_t* bytes, uint32_t length);
ASN1_EXPORT int GetX509CrlIssuer(X509Crl* crl, X509Name** out);
ASN1_EXPORT int SetX509CrlIssuer(X509Crl* crl, const X509Name* name);  // 32-bit
ASN1_EXPORT int GetX509CrlThisUpdate(const X509Crl* crl, LibraryTime* out);
ASN1_EXPORT int SetX509CrlThisUpdate(X509Crl* crl, const LibraryTime* time);
ASN1_EXPORT int GetX509CrlNextUpdate(const X509Crl* crl, LibraryTime* out);  // 311 when absent
ASN1_EXPORT int SetX509CrlNextUpdate(X509Crl* crl, const LibraryTime* time);
ASN1_EXPORT int RemoveX509CrlNextUpdate(X509Crl* crl);
ASN1_EXPORT int GetX509CrlRevokedCertificateCount(const X509Crl* crl, uint32_t* count);
ASN1_EXPORT int GetX509CrlRevokedCertificateSerialNumber(const X509Crl* crl, uint32_t index, uint8_t* out,
                                                         uint32_t* size);
ASN1_EXPORT int GetX509CrlRevokedCertificateRevokationDate(const X509Crl* crl, uint32_t index, LibraryTime* out);
// Appends an entry without extensions; *index is its position.
ASN1_EXPORT int AddX509CrlRevokedCertificate(X509Crl* crl, const uint8_t* serial, uint32_t serialLength,
                                             const LibraryTime* date, uint32_t* index);
ASN1_EXPORT int ClearX509CrlRevokedCertificates(X509Crl* crl);   // keeps the empty list
ASN1_EXPORT int RemoveX509CrlRevokedCertificates(X509Crl* crl);  // no list any more
// X.509 extensions. An X509Extensions handle is the address of a list slot:
// the slot of a certificate, CRL, CRL entry or request, or a standalone slot
// made by CreateX509Extensions or DecodeX509Extensions (the only ones
// FreeX509Extensions takes). The slot holds a list of Extension records
// { extnID, critical, extnValue }, or null while there is none; operations
// that add make the list. Attribute lists use the same slot form.
typedef Asn1List* X509Extensions;

ASN1_EXPORT int CreateX509Extensions(X509Extensions** out);
ASN1_EXPORT int CreateRsaAttributes(X509Extensions** out);  // the same; 32-bit build only
ASN1_EXPORT int FreeX509Extensions(X509Extensions* slot);
ASN1_EXPORT int DecodeX509Extensions(const uint8_t* data, uint32_t length, X509Extensions** out);
// An empty slot encodes as an empty list.
ASN1_EXPORT int EncodeX509Extensions(const X509Extensions* slot, uint8_t* out, uint32_t* size);
ASN1_EXPORT int GetX509ExtensionsExtensionsCount(const X509Extensions* slot, uint32_t* count);
ASN1_EXPORT int GetRsaAttributesAttributesCount(const X509Extensions* slot, uint32_t* count);
// The type and the value's contents by the size query, *critical 1 or 0:
// 311 for an empty slot, 32 for an index past the list. The first failure
// of the flag (307), the type and the value is returned.
ASN1_EXPORT int GetX509ExtensionsExtension(const X509Extensions* slot, uint32_t index, uint8_t* type,
                                           uint32_t* typeSize, int* critical, uint8_t* value, uint32_t* valueSize);
// The first extension of the type: 322 when there is none.
ASN1_EXPORT int FindX509Extension(const X509Extensions* slot, const uint8_t* type, uint32_t* index);
ASN1_EXPORT int GetX509ExtensionsExtensionValue(const X509Extensions* slot, const uint8_t* type, uint8_t* value,
                                                uint32_t* valueSize);
// Releases every extension and keeps an empty list.
ASN1_EXPORT int ClearX509Extensions(X509Extensions* slot);
// Releases the list and empties the slot.
ASN1_EXPORT int RemoveX509Extensions(X509Extensions* slot);
// Appends; critical 1 is TRUE, any other number FALSE. An extension of the
// same type already there stays.
ASN1_EXPORT int AddX509ExtensionsExtension(X509Extensions* slot, const uint8_t* type, int critical,
                                           const uint8_t* value, uint32_t length);
// 32-bit build only: by index, and every extension of a type.
ASN1_EXPORT int RemoveX509ExtensionsExtension(X509Extensions* slot, uint32_t index);
ASN1_EXPORT int RemoveX509ExtensionsExtension2(X509Extensions* slot, const uint8_t* type);

// Extension values: Decode functions read the extnValue contents, Encode
// functions write them by the size query. Bit masks (keyUsage, the Netscape
// certificate type, the reasons of a distribution point) are 32-bit integers
// whose bytes in memory order are the BIT STRING's: digitalSignature 0x80,
// keyCertSign 0x04, cRLSign 0x02, decipherOnly 0x8000.
ASN1_EXPORT int DecodeExtensionKeyUsage(const uint8_t* data, uint32_t length, int* usage);
ASN1_EXPORT int EncodeExtensionKeyUsage(int usage, uint8_t* out, uint32_t* size);
ASN1_EXPORT int DecodeExtensionNetscapeCertificateType(const uint8_t* data, uint32_t length, int* type);
ASN1_EXPORT int EncodeExtensionNetscapeCertificateType(int type, uint8_t* out, uint32_t* size);
// Each member by the size query, size 0 when absent: the key identifier's
// contents, the issuer as the complete [1] element, the serial's INTEGER
// contents. The first failure of the three is returned.
ASN1_EXPORT int DecodeExtensionAuthorityKeyIdentifier(const uint8_t* data, uint32_t length, uint8_t* keyId,
                                                      uint32_t* keyIdSize, uint8_t* issuer, uint32_t* issuerSize,
                                                      uint8_t* serial, uint32_t* serialSize);
// Each non-null member is written; the issuer must be one complete [1]
// element (0xA1) and the serial minimal INTEGER contents, else 32.
ASN1_EXPORT int EncodeExtensionAuthorityKeyIdentifier(const uint8_t* keyId, uint32_t keyIdLength,
                                                      const uint8_t* issuer, uint32_t issuerLength,
                                                      const uint8_t* serial, uint32_t serialLength, uint8_t* out,
                                                      uint32_t* size);
ASN1_EXPORT int DecodeExtensionSubjectKeyIdentifier(const uint8_t* data, uint32_t length, uint8_t* out,
                                                    uint32_t* size);
ASN1_EXPORT int EncodeExtensionSubjectKeyIdentifier(const uint8_t* keyId, uint32_t length, uint8_t* out,
                                                    uint32_t* size);
// *cA the BOOLEAN byte (0x00 when absent), *pathLength -1 when absent.
ASN1_EXPORT int DecodeExtensionBasicConstraints(const uint8_t* data, uint32_t length, uint8_t* cA, int* pathLength);
// Any non-zero cA is written 0xFF; pathLength -1 leaves the constraint out.
ASN1_EXPORT int EncodeExtensionBasicConstraints(int8_t cA, int pathLength, uint8_t* out, uint32_t* size);

// cRLDistributionPoints: a list of DistributionPoint records. A point's name
// is fullName (GeneralNames) or nameRelativeToCRLIssuer, RFC 5280's
// RelativeDistinguishedName handed over as its list of AttributeTypeAndValue
// records (what one RDN of an X509Name holds).
ASN1_EXPORT int DecodeExtensionCrlDistributionPoints(const uint8_t* data, uint32_t length, Asn1List** out);
ASN1_EXPORT int EncodeExtensionCrlDistributionPoints(const Asn1List* list, uint8_t* out, uint32_t* size);
// An empty list (also CreateExtensionExtendedKeyUsage and
// CreateExtensionCertificatePolicies).
ASN1_EXPORT int CreateExtensionCrlDistributionPoints(Asn1List** out);
ASN1_EXPORT int FreeExtensionCrlDistributionPoints(Asn1List* list);
ASN1_EXPORT int GetExtensionCrlDistributionPointsCount(const Asn1List* list, uint32_t* count);
// The lists handed out belong to the point; outputs of absent members are
// null (reasons 0).
ASN1_EXPORT int GetExtensionCrlDistributionPoint(const Asn1List* list, uint32_t index, X509GeneralNames** fullName,
                                                 void** relativeName, int* reasons, X509GeneralNames** cRLIssuer);
// fullName and relativeName exclude each other, and something must be given
// (32). The point takes over the lists it is given; on failure they stay the
// caller's.
ASN1_EXPORT int AddExtensionCrlDistributionPoint(Asn1List* list, X509GeneralNames* fullName, void* relativeName,
                                                 int reasons, X509GeneralNames* cRLIssuer);
ASN1_EXPORT int RemoveExtensionCrlDistributionPoint(Asn1List* list, uint32_t index);

// Values of one element: the UTF8String extensions (the suite's key
// identifier, the key token serial number, the clock number, SNILS, the
// subject signing tool), the branch code (PrintableString), cRLNumber
// (INTEGER contents as stored; encoding takes minimal contents only).
ASN1_EXPORT int DecodeExtensionTorvexKeyIdentifier(const uint8_t* data, uint32_t length, uint8_t* out,
                                                   uint32_t* size);
ASN1_EXPORT int EncodeExtensionTorvexKeyIdentifier(const uint8_t* bytes, uint32_t length, uint8_t* out,
                                                   uint32_t* size);
ASN1_EXPORT int DecodeExtensionFobrixSerialNumber(const uint8_t* data, uint32_t length, uint8_t* out,
                                                  uint32_t* size);
ASN1_EXPORT int EncodeExtensionFobrixSerialNumber(const uint8_t* bytes, uint32_t length, uint8_t* out,
                                                  uint32_t* size);
ASN1_EXPORT int DecodeExtensionClockNumber(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int EncodeExtensionClockNumber(const uint8_t* bytes, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int DecodeExtensionSnils(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int EncodeExtensionSnils(const uint8_t* bytes, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int DecodeExtensionSubjectSignTool(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int EncodeExtensionSubjectSignTool(const uint8_t* bytes, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int DecodeExtensionRelatedVeskKod(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int EncodeExtensionRelatedVeskKod(const uint8_t* bytes, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int DecodeExtensionCrlNumber(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int EncodeExtensionCrlNumber(const uint8_t* bytes, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int DecodeExtensionReasonCode(const uint8_t* data, uint32_t length, int* code);
ASN1_EXPORT int EncodeExtensionReasonCode(int code, uint8_t* out, uint32_t* size);
// GeneralizedTime, written YYYYMMDDHHMMSSZ (32 for a field wider than its
// digits or negative).
ASN1_EXPORT int DecodeExtensionInvalidityDate(const uint8_t* data, uint32_t length, LibraryTime* time);
ASN1_EXPORT int EncodeExtensionInvalidityDate(const LibraryTime* time, uint8_t* out, uint32_t* size);
// An OBJECT IDENTIFIER, as DecodeAsn1Oid and EncodeAsn1Oid.
ASN1_EXPORT int DecodeExtensionParentAS(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int EncodeExtensionParentAS(const uint8_t* oid, uint8_t* out, uint32_t* size);
// { storage type ENUMERATED, description UTF8String OPTIONAL }: size 0 for
// an absent description; a null or empty text is left out.
ASN1_EXPORT int DecodeExtensionKeyStorage(const uint8_t* data, uint32_t length, int* storageType, uint8_t* text,
                                          uint32_t* textSize);
ASN1_EXPORT int EncodeExtensionKeyStorage(int storageType, const uint8_t* text, uint32_t textLength, uint8_t* out,
                                          uint32_t* size);
// Four UTF8Strings: the signing tool, the certification authority tool and
// their certificate documents. Decoding returns the last failure of the
// four; encoding needs all four (32).
ASN1_EXPORT int DecodeExtensionIssuerSignTool(const uint8_t* data, uint32_t length, uint8_t* signTool,
                                              uint32_t* signToolSize, uint8_t* caTool, uint32_t* caToolSize,
                                              uint8_t* signToolCertificate, uint32_t* signToolCertificateSize,
                                              uint8_t* caToolCertificate, uint32_t* caToolCertificateSize);
ASN1_EXPORT int EncodeExtensionIssuerSignTool(const uint8_t* signTool, uint32_t signToolLength,
                                              const uint8_t* caTool, uint32_t caToolLength,
                                              const uint8_t* signToolCertificate, uint32_t signToolCertificateLength,
                                              const uint8_t* caToolCertificate, uint32_t caToolCertificateLength,
                                              uint8_t* out, uint32_t* size);

// extKeyUsage: a list of OBJECT IDENTIFIERs, as LengthPrefixedOids.
ASN1_EXPORT int DecodeExtensionExtendedKeyUsage(const uint8_t* data, uint32_t length, Asn1List** out);
ASN1_EXPORT int EncodeExtensionExtendedKeyUsage(const Asn1List* list, uint8_t* out, uint32_t* size);
ASN1_EXPORT int CreateExtensionExtendedKeyUsage(Asn1List** out);
ASN1_EXPORT int FreeExtensionExtendedKeyUsage(Asn1List* list);
ASN1_EXPORT int GetExtensionExtendedKeyUsageCount(const Asn1List* list, uint32_t* count);
ASN1_EXPORT int GetExtensionExtendedKeyUsage(const Asn1List* list, uint32_t index, uint8_t* out, uint32_t* size);
ASN1_EXPORT int AddExtensionExtendedKeyUsage(Asn1List* list, const uint8_t* oid);
ASN1_EXPORT int RemoveExtensionExtendedKeyUsage(Asn1List* list, uint32_t index);

// certificatePolicies: a list of policies, each an identifier and its
// qualifiers { identifier, qualifier kept as its complete encoding }.
ASN1_EXPORT int DecodeExtensionCertificatePolicies(const uint8_t* data, uint32_t length, Asn1List** out);
ASN1_EXPORT int EncodeExtensionCertificatePolicies(const Asn1List* list, uint8_t* out, uint32_t* size);
ASN1_EXPORT int CreateExtensionCertificatePolicies(Asn1List** out);
ASN1_EXPORT int FreeExtensionCertificatePolicies(Asn1List* list);
ASN1_EXPORT int GetExtensionPolicyInformation(const Asn1List* list, uint32_t index, uint8_t* out, uint32_t* size);
ASN1_EXPORT int GetExtensionPolicyQualifiersCount(const Asn1List* list, uint32_t index, uint32_t* count);
// The qualifier's identifier and its complete encoding (size 0 when it has
// none); a value buffer too small gives 49 once the identifier is written.
ASN1_EXPORT int GetExtensionPolicyQualifier(const Asn1List* list, uint32_t index, uint32_t qualifierIndex,
                                            uint8_t* out, uint32_t* oidSize, uint8_t* value, uint32_t* valueSize);
// Appends a policy without qualifiers; *index (when given) its position.
ASN1_EXPORT int AddExtensionPolicyInformation(Asn1List* list, const uint8_t* policy, int* index);
// The value, when given (non-null, length non-zero), must be one complete
// element (32).
ASN1_EXPORT int AddExtensionPolicyQualifier(Asn1List* list, uint32_t index, const uint8_t* qualifierId,
                                            const uint8_t* value, uint32_t length);
ASN1_EXPORT int RemoveExtensionPolicyInformation(Asn1List* list, uint32_t index);
// Removing a policy's last qualifier leaves it without any.
ASN1_EXPORT int RemoveExtensionPolicyQualifier(Asn1List* list, uint32_t index, uint32_t qualifierIndex);
// The extension lists of certificates and CRLs: the addresses of their slots.
ASN1_EXPORT int GetCertificateExtensions(Certificate* certificate, X509Extensions** out);
// 32-bit build only: the certificate's list becomes a deep copy.
ASN1_EXPORT int SetCertificateExtensions(Certificate* certificate, const X509Extensions* extensions);
// The contents of the first extension of the type: 322 when there is none.
ASN1_EXPORT int GetCertificateExtensionValue(const Certificate* certificate, const uint8_t* type, uint8_t* out,
                                             uint32_t* size);
ASN1_EXPORT int GetX509CrlExtensions(X509Crl* crl, X509Extensions** out);
ASN1_EXPORT int GetX509CrlRevokedCertificateExtensions(X509Crl* crl, uint32_t index, X509Extensions** out);
// The position of the entry of that serial under that issuer (compared on
// its exact DER; an entry's certificateIssuer names the issuer of it and the
// entries after it): 322 when none.
ASN1_EXPORT int FindX509CrlFind(const X509Crl* crl, const X509Name* issuer, const uint8_t* serial,
                                uint32_t serialLength, uint32_t* index);

// Key identifiers of certificates (32-bit build only, except the subject key
// identifier's getter and setter).
ASN1_EXPORT int GetCertificateSubjectKeyIdentifier(const Certificate* certificate, uint8_t* out, uint32_t* size);
// RFC 5280 method 1: SHA-1 of the subjectPublicKey bits; replaces every
// subjectKeyIdentifier.
ASN1_EXPORT int SetCertificateSubjectKeyIdentifier(Certificate* certificate);
// The suite's key identifier extension from a NUL-terminated text in code
// page 1251, written as UTF-8.
ASN1_EXPORT int SetCertificateTorvexKeyIdentifier(Certificate* certificate, const char* keyIdentifier);
// 0 when the certificate is the one an authority key identifier names, 320
// when not: by its subject key identifier when keyId is given, else by
// serial and issuer (both needed, 32 otherwise; names compared on values).
ASN1_EXPORT int IsCertificateCorrespondToAuthKeyIdent(const Certificate* certificate, const uint8_t* keyId,
                                                      uint32_t keyIdLength, const X509Name* issuer,
                                                      const uint8_t* serial, uint32_t serialLength);
ASN1_EXPORT int GetCertificateAuthorityKeyIdentifier(const Certificate* certificate, uint8_t* keyId,
                                                     uint32_t* keyIdSize, uint8_t* issuer, uint32_t* issuerSize,
                                                     uint8_t* serial, uint32_t* serialSize);
// The issuer as a new name (FreeX509Name), null when the identifier has none.
ASN1_EXPORT int GetCertificateAuthorityKeyIdentifier2(const Certificate* certificate, uint8_t* keyId,
                                                      uint32_t* keyIdSize, X509Name** issuer, uint8_t* serial,
                                                      uint32_t* serialSize);
// From the issuing certificate: its subject key identifier, or else its
// issuer name and serial.
ASN1_EXPORT int SetCertificateAuthorityKeyIdentifier(Certificate* certificate, const Certificate* issuerCertificate);
ASN1_EXPORT int SetCertificateAuthorityKeyIdentifier2(Certificate* certificate, const uint8_t* keyId,
                                                      uint32_t keyIdLength, const X509Name* issuer,
                                                      const uint8_t* serial, uint32_t serialLength);
// One distribution point whose full name is the URI.
ASN1_EXPORT int SetCertificateExtensionCrlDistributionPoints(Certificate* certificate, const char* uri);
ASN1_EXPORT int SetX509CrlAuthorityKeyIdentifier(X509Crl* crl, const Certificate* issuerCertificate);
ASN1_EXPORT int SetX509CrlAuthorityKeyIdentifier2(X509Crl* crl, const uint8_t* keyId, uint32_t keyIdLength,
                                                  const X509Name* issuer, const uint8_t* serial,
                                                  uint32_t serialLength);

// CMS (RFC 5652). A ContentInfo, SignedData or SignerInfo handle is the
// decoded record; what its getters hand out (SignerInfos of a SignedData,
// names, attribute slots) belongs to it. Object identifiers are
// LengthPrefixedOids; AlgorithmIdentifier accessors work as the
// certificate's (the identifier, then the parameters' complete encoding,
// size 0 when absent).
typedef struct CmsContentInfo CmsContentInfo;
typedef struct CmsSignedData CmsSignedData;
typedef struct CmsSignerInfo CmsSignerInfo;
// An attribute list is handed out as a slot, like an extension list: a
// SignerInfo's signed or unsigned attributes, a request's attributes, an
// EnvelopedData's unprotected attributes, or a standalone slot.
typedef Asn1List* RsaAttributes;

ASN1_EXPORT int CreateCmsContentInfo(CmsContentInfo** out);
ASN1_EXPORT int FreeCmsContentInfo(CmsContentInfo* ci);
// PEM (any label) and bare Base64 are replaced in place by their DER first.
ASN1_EXPORT int DecodeCmsContentInfo(uint8_t* data, uint32_t length, CmsContentInfo** out);
ASN1_EXPORT int EncodeCmsContentInfo(const CmsContentInfo* ci, uint8_t* out, uint32_t* size);
ASN1_EXPORT int GetCmsContentInfoTypeOid(const CmsContentInfo* ci, uint8_t* out, uint32_t* size);
ASN1_EXPORT int SetCmsContentInfoTypeOid(CmsContentInfo* ci, const uint8_t* oid);
// The content's complete encoding; size 0 when absent.
ASN1_EXPORT int GetCmsContentInfoContent(const CmsContentInfo* ci, uint8_t* out, uint32_t* size);
// One complete element; null data or length 0 removes the content.
ASN1_EXPORT int SetCmsContentInfoContent(CmsContentInfo* ci, const uint8_t* data, uint32_t length);
// An OCTET STRING around the bytes, and its contents.
ASN1_EXPORT int EncodeCmsContentInfoContent(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int DecodeCmsContentInfoContent(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size);

ASN1_EXPORT int CreateCmsSignedData(CmsSignedData** out);
ASN1_EXPORT int FreeCmsSignedData(CmsSignedData* sd);
ASN1_EXPORT int DecodeCmsSignedData(const uint8_t* data, uint32_t length, CmsSignedData** out);  // no PEM
ASN1_EXPORT int EncodeCmsSignedData(const CmsSignedData* sd, uint8_t* out, uint32_t* size);
// The first field (version) of a SignedData, EnvelopedData or
// KeyTransRecipientInfo as a 32-bit number; the setter makes the field.
ASN1_EXPORT int GetCmsSignedDataVersion(const void* handle, int* version);
ASN1_EXPORT int SetCmsSignedDataVersion(void* handle, int version);
ASN1_EXPORT int GetCmsEnvelopedDataVersion(const void* handle, int* version);
ASN1_EXPORT int SetCmsEnvelopedDataVersion(void* handle, int version);
ASN1_EXPORT int GetKeyTransVersion(const void* handle, int* version);
ASN1_EXPORT int SetKeyTransVersion(void* handle, int version);
ASN1_EXPORT int GetCmsSignedDataDigestAlgorithmsCount(const CmsSignedData* sd, uint32_t* count);
ASN1_EXPORT int GetCmsSignedDataDigestAlgorithmOidAndParameters(const CmsSignedData* sd, uint32_t index,
                                                                uint8_t* oid, uint32_t* oidSize, uint8_t* params,
                                                                uint32_t* paramsSize);
// Appends, also an algorithm already listed.
ASN1_EXPORT int AddCmsSignedDataDigestAlgorithmOidAndParameters(CmsSignedData* sd, const uint8_t* oid,
                                                                const uint8_t* params, uint32_t length);
ASN1_EXPORT int ClearCmsSignedDataDigestAlgorithms(CmsSignedData* sd);
ASN1_EXPORT int GetCmsSignedDataContentTypeOid(const CmsSignedData* sd, uint8_t* out, uint32_t* size);
ASN1_EXPORT int SetCmsSignedDataContentTypeOid(CmsSignedData* sd, const uint8_t* oid);
// The eContent octets; size 0 for a detached signature.
ASN1_EXPORT int GetCmsSignedDataContent(const CmsSignedData* sd, uint8_t* out, uint32_t* size);
// Null data or length 0 removes eContent.
ASN1_EXPORT int SetCmsSignedDataContent(CmsSignedData* sd, const uint8_t* data, uint32_t length);
// Certificate kinds: 1 certificate (0x30), 2 extendedCertificate (0xA0),
// 3 v1AttrCert (0xA1), 4 v2AttrCert (0xA2), 5 other (0xA3); 0 anything else.
// Revocation kinds: 1 CRL (0x30), 2 other ([1], 0xA1) when read, 5 when added.
ASN1_EXPORT int GetCmsSignedDataCertificatesCount(const CmsSignedData* sd, uint32_t* count);
// Without size only the kind (out must then be null).
ASN1_EXPORT int GetCmsSignedDataEncodedCertificate(const CmsSignedData* sd, uint32_t index, uint8_t* kind,
                                                   uint8_t* out, uint32_t* size);
// The bytes are copied with their first byte set to the kind's identifier;
// bytes equal to an element already there add nothing.
ASN1_EXPORT int AddCmsSignedDataEncodedCertificate(CmsSignedData* sd, int kind, const uint8_t* data,
                                                   uint32_t length);
ASN1_EXPORT int RemoveCmsSignedDataCertificates(CmsSignedData* sd);
ASN1_EXPORT int GetCmsSignedDataCrlsCount(const CmsSignedData* sd, uint32_t* count);
ASN1_EXPORT int GetCmsSignedDataEncodedCrl(const CmsSignedData* sd, uint32_t index, uint8_t* kind, uint8_t* out,
                                           uint32_t* size);
// Kind 1: the CertificateList as it is; 5: the bytes under a [1] header.
ASN1_EXPORT int AddCmsSignedDataEncodedCrl(CmsSignedData* sd, int kind, const uint8_t* data, uint32_t length);
ASN1_EXPORT int RemoveCmsSignedDataCrls(CmsSignedData* sd);
ASN1_EXPORT int GetCmsSignedDataSignerInfosCount(const CmsSignedData* sd, uint32_t* count);
ASN1_EXPORT int GetCmsSignedDataSignerInfo(CmsSignedData* sd, uint32_t index, CmsSignerInfo** out);
// A new empty SignerInfo, appended; it belongs to the SignedData.
ASN1_EXPORT int AddCmsSignedDataSignerInfo(CmsSignedData* sd, CmsSignerInfo** out);
ASN1_EXPORT int DeleteCmsSignedDataSignerInfo(CmsSignedData* sd, uint32_t index);
ASN1_EXPORT int ClearCmsSignedDataSignerInfos(CmsSignedData* sd);
ASN1_EXPORT int CreateCmsSignerInfo(CmsSignerInfo** out);
ASN1_EXPORT int FreeCmsSignerInfo(CmsSignerInfo* si);

ASN1_EXPORT int GetCmsSignerInfoVersion(const CmsSignerInfo* si, int* version);
ASN1_EXPORT int SetCmsSignerInfoVersion(CmsSignerInfo* si, int version);
// issuerAndSerialNumber: *issuer (the SignerInfo's) and the serial's INTEGER
// contents, *keyIdSize 0; subjectKeyIdentifier: *issuer null, *serialSize 0
// and the key identifier.
ASN1_EXPORT int GetCmsSignerInfoSignerIdentifier(CmsSignerInfo* si, X509Name** issuer, uint8_t* serial,
                                                 uint32_t* serialSize, uint8_t* keyId, uint32_t* keyIdSize);
ASN1_EXPORT int SetCmsSignerInfoSignerIdentifierIssuerAndSerialNumber(CmsSignerInfo* si, const X509Name* issuer,
                                                                      const uint8_t* serial, uint32_t serialLength);
ASN1_EXPORT int SetCmsSignerInfoSignerSubjectKeyIdentifier(CmsSignerInfo* si, const uint8_t* keyId,
                                                           uint32_t length);
// The digest algorithm is the third field: the same accessors serve a
// KeyTransRecipientInfo's keyEncryptionAlgorithm.
ASN1_EXPORT int GetCmsSignerInfoDigestAlgorithmOidAndParameters(const void* si, uint8_t* oid, uint32_t* oidSize,
                                                                uint8_t* params, uint32_t* paramsSize);
ASN1_EXPORT int SetCmsSignerInfoDigestAlgorithmOidAndParameters(void* si, const uint8_t* oid, const uint8_t* params,
                                                                uint32_t length);
ASN1_EXPORT int GetKeyTransKeyEncryptionAlgorithmOidAndParameters(const void* keyTrans, uint8_t* oid,
                                                                  uint32_t* oidSize, uint8_t* params,
                                                                  uint32_t* paramsSize);
ASN1_EXPORT int SetKeyTransKeyEncryptionAlgorithmOidAndParameters(void* keyTrans, const uint8_t* oid,
                                                                  const uint8_t* params, uint32_t length);
ASN1_EXPORT int GetCmsSignerInfoSignatureAlgorithmOidAndParameters(const CmsSignerInfo* si, uint8_t* oid,
                                                                   uint32_t* oidSize, uint8_t* params,
                                                                   uint32_t* paramsSize);
ASN1_EXPORT int SetCmsSignerInfoSignatureAlgorithmOidAndParameters(CmsSignerInfo* si, const uint8_t* oid,
                                                                   const uint8_t* params, uint32_t length);
ASN1_EXPORT int GetCmsSignerInfoSignature(const CmsSignerInfo* si, uint8_t* out, uint32_t* size);
ASN1_EXPORT int SetCmsSignerInfoSignature(CmsSignerInfo* si, const uint8_t* bytes, uint32_t length);
// The DER of the signed attributes with the SET OF identifier 0x31: the
// bytes a signer signs. Size 0 without signed attributes.
ASN1_EXPORT int GetCmsSignerInfoEncodedSignedAttributes(const CmsSignerInfo* si, uint8_t* out, uint32_t* size);
ASN1_EXPORT int GetCmsSignerInfoSignedAttributes(CmsSignerInfo* si, RsaAttributes** out);
ASN1_EXPORT int GetCmsSignerInfoUnsignedAttributes(CmsSignerInfo* si, RsaAttributes** out);

// Attribute lists: { type, SET OF values }, each value its complete encoding.
// Functions marked 32-bit are exported by the 32-bit build only.
ASN1_EXPORT int FreeRsaAttributes(RsaAttributes* slot);  // 32-bit
// 32 for an empty slot or an index past the list.
ASN1_EXPORT int GetRsaAttributesAttributeOid(const RsaAttributes* slot, uint32_t index, uint8_t* out,
                                             uint32_t* size);
// Appends an attribute without values; *index (when given) its position.
ASN1_EXPORT int AddRsaAttributesAttribute(RsaAttributes* slot, const uint8_t* type, uint32_t* index);
// 311 for an attribute without a value set.
ASN1_EXPORT int GetRsaAttributesAttributeValuesCount(const RsaAttributes* slot, uint32_t index, uint32_t* count);
ASN1_EXPORT int GetRsaAttributesAttributeValue(const RsaAttributes* slot, uint32_t index, uint32_t valueIndex,
                                               uint8_t* out, uint32_t* size);
ASN1_EXPORT int AddRsaAttributesAttributeValue(RsaAttributes* slot, uint32_t index, const uint8_t* value,
                                               uint32_t length);
ASN1_EXPORT int AddRsaAttributesAttributeWithValue(RsaAttributes* slot, const uint8_t* type, uint32_t* index,
                                                   const uint8_t* value, uint32_t length);  // 32-bit
// 322 when none is of the type, 311 for an empty slot.
ASN1_EXPORT int FindRsaAttributesAttribute(const RsaAttributes* slot, const uint8_t* type,
                                           uint32_t* index);                                     // 32-bit
ASN1_EXPORT int RemoveRsaAttributesAttribute2(RsaAttributes* slot, const uint8_t* type);      // 32-bit
ASN1_EXPORT int ClearRsaAttributes(RsaAttributes* slot);
ASN1_EXPORT int RemoveRsaAttributes(RsaAttributes* slot);
ASN1_EXPORT int AppendRsaAttributes(RsaAttributes* destination, const RsaAttributes* source);  // 32-bit

// Attribute values.
ASN1_EXPORT int DecodeRsaAttributeContentTypeValue(const uint8_t* data, uint32_t length, uint8_t* out,
                                                   uint32_t* size);
ASN1_EXPORT int EncodeRsaAttributeContentTypeValue(const uint8_t* oid, uint8_t* out, uint32_t* size);
ASN1_EXPORT int DecodeRsaAttributeUsageValue(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int EncodeRsaAttributeUsageValue(const uint8_t* oid, uint8_t* out, uint32_t* size);
ASN1_EXPORT int DecodeRsaAttributeSignTypeValue(const uint8_t* data, uint32_t length, uint8_t* out,
                                                uint32_t* size);                               // 32-bit
ASN1_EXPORT int EncodeRsaAttributeSignTypeValue(const uint8_t* oid, uint8_t* out, uint32_t* size);  // 32-bit
ASN1_EXPORT int DecodeRsaAttributeMessageDigestValue(const uint8_t* data, uint32_t length, uint8_t* out,
                                                     uint32_t* size);
ASN1_EXPORT int EncodeRsaAttributeMessageDigestValue(const uint8_t* digest, uint32_t length, uint8_t* out,
                                                     uint32_t* size);
ASN1_EXPORT int DecodeRsaAttributeTrevsCertificateValue(const uint8_t* data, uint32_t length, uint8_t* out,
                                                        uint32_t* size);
ASN1_EXPORT int EncodeRsaAttributeTrevsCertificateValue(const uint8_t* bytes, uint32_t length, uint8_t* out,
                                                        uint32_t* size);
ASN1_EXPORT int DecodeRsaAttributeSigningTimeValue(const uint8_t* data, uint32_t length, LibraryTime* out);
ASN1_EXPORT int EncodeRsaAttributeSigningTimeValue(const LibraryTime* time, uint8_t* out, uint32_t* size);
ASN1_EXPORT int DecodeRsaAttributeValidityValue(const uint8_t* data, uint32_t length, LibraryTime* notBefore,
                                                LibraryTime* notAfter);
ASN1_EXPORT int EncodeRsaAttributeValidityValue(const LibraryTime* notBefore, const LibraryTime* notAfter,
                                                uint8_t* out, uint32_t* size);
ASN1_EXPORT int DecodeRsaAttributeValidityPeriodValue(const uint8_t* data, uint32_t length, int* period);
ASN1_EXPORT int EncodeRsaAttributeValidityPeriodValue(int period, uint8_t* out, uint32_t* size);
// SEQUENCE { type, value ANY }: 311 without a value.
ASN1_EXPORT int DecodeRsaAttributeExtSubjInfoValue(const uint8_t* data, uint32_t length, uint8_t* oid,
                                                   uint32_t* oidSize, uint8_t* value,
                                                   uint32_t* valueSize);  // 32-bit
ASN1_EXPORT int EncodeRsaAttributeExtSubjInfoValue(const uint8_t* type, const uint8_t* value, uint32_t length,
                                                   uint8_t* out, uint32_t* size);  // 32-bit

// The standard signed attributes: contentType data, messageDigest, signingTime
// (UTCTime before 2050), then copies of the extra attributes (may be null).
// What was added before a failure stays.
ASN1_EXPORT int FillCmsSignerInfoWithSignedAttributes(CmsSignerInfo* si, const uint8_t* digest,
                                                      uint32_t digestLength, const LibraryTime* signingTime);
ASN1_EXPORT int FillCmsSignerInfoWithSignedAttributes2(CmsSignerInfo* si, const uint8_t* digest,
                                                       uint32_t digestLength, const LibraryTime* signingTime,
                                                       const RsaAttributes* extra);  // 32-bit
// Their SET OF encoding (0x31), the bytes to sign.
ASN1_EXPORT int GetCmsSignedDataToBeSignedPart(const uint8_t* digest, uint32_t digestLength,
                                               const LibraryTime* signingTime, uint8_t* out, uint32_t* size);
ASN1_EXPORT int GetCmsSignedDataToBeSignedPart2(const uint8_t* digest, uint32_t digestLength,
                                                const LibraryTime* signingTime, const RsaAttributes* extra,
                                                uint8_t* out, uint32_t* size);  // 32-bit

// PKCS#10 certification requests. A Pkcs10CertReq handle is the decoded
// record; what its getters hand out (the subject, the attribute slot)
// belongs to it. A new request has its four fields present and empty; its
// attributes are written A0 00 while it has none. Functions marked
// "32-bit" are exported by the 32-bit build only.
typedef struct Pkcs10CertReq Pkcs10CertReq;

ASN1_EXPORT int CreatePKCS10CertReq(Pkcs10CertReq** out);
ASN1_EXPORT int FreePKCS10CertReq(Pkcs10CertReq* request);
ASN1_EXPORT int DecodePKCS10CertReq(const uint8_t* data, uint32_t length, Pkcs10CertReq** out);  // DER only
ASN1_EXPORT int EncodePKCS10CertReq(const Pkcs10CertReq* request, uint8_t* out, uint32_t* size);
// The DER of certificationRequestInfo, encoded afresh.
ASN1_EXPORT int GetPKCS10CertReqToBeSignedPart(const Pkcs10CertReq* request, uint8_t* out, uint32_t* size);
ASN1_EXPORT int GetPKCS10CertReqVersion(const Pkcs10CertReq* request, int* version);
ASN1_EXPORT int SetPKCS10CertReqVersion(Pkcs10CertReq* request, int version);  // negative: 32
// The request's own RDNSequence list, made empty when it has none.
ASN1_EXPORT int GetPKCS10CertReqSubject(Pkcs10CertReq* request, X509Name** out);
ASN1_EXPORT int SetPKCS10CertReqSubject(Pkcs10CertReq* request, const X509Name* name);  // 32-bit
ASN1_EXPORT int GetPKCS10CertReqPublicKeyAlgorithmOidAndParameters(const Pkcs10CertReq* request, uint8_t* oid,
                                                                   uint32_t* oidSize, uint8_t* params,
                                                                   uint32_t* paramsSize);
ASN1_EXPORT int SetPKCS10CertReqPublicKeyAlgorithmOidAndParameters(Pkcs10CertReq* request, const uint8_t* oid,
                                                                   const uint8_t* params, uint32_t length);
ASN1_EXPORT int SetPKCS10CertReqGostR34102001PublicKeyAlgorithmIdAndParameters(  // 32-bit
    Pkcs10CertReq* request, int algorithmId, int8_t mode, int publicKeyParamSetId, int digestParamSetId,
    int encryptionParamSetId);
ASN1_EXPORT int GetPKCS10CertReqPublicKey(const Pkcs10CertReq* request, uint8_t* out, uint32_t* size);
ASN1_EXPORT int SetPKCS10CertReqPublicKey(Pkcs10CertReq* request, const uint8_t* bytes, uint32_t length);
// The key wrapped in an OCTET STRING (at most 256 bytes encoded, else 338),
// and read back unwrapped (a subjectPublicKey over 270 bytes: 338).
ASN1_EXPORT int SetPKCS10CertReqGostR34102001PublicKey(Pkcs10CertReq* request, const uint8_t* key,
                                                       uint32_t length);  // 32-bit
ASN1_EXPORT int GetPKCS10CertReqPublicKeyGostR3410(const Pkcs10CertReq* request, uint8_t* out,
                                                   uint32_t* size);  // 32-bit
// The attribute slot: 311 when it holds no list.
ASN1_EXPORT int GetPKCS10CertReqAttributes(Pkcs10CertReq* request, RsaAttributes** out);
// Every extensionRequest attribute is replaced by one holding the DER of the
// list (311 without an attribute list).
ASN1_EXPORT int SetPKCS10CertReqExtensions(Pkcs10CertReq* request, const X509Extensions* extensions);  // 32-bit
// The first extensionRequest's first value as a new standalone slot, to be
// released with FreeX509Extensions: 322 when there is none.
ASN1_EXPORT int GetPKCS10CertReqExtensions(const Pkcs10CertReq* request, X509Extensions** out);  // 32-bit
ASN1_EXPORT int GetPKCS10CertReqSignatureAlgorithmOidAndParameters(const Pkcs10CertReq* request, uint8_t* oid,
                                                                   uint32_t* oidSize, uint8_t* params,
                                                                   uint32_t* paramsSize);
ASN1_EXPORT int SetPKCS10CertReqSignatureAlgorithmOidAndParameters(Pkcs10CertReq* request, const uint8_t* oid,
                                                                   const uint8_t* params, uint32_t length);
ASN1_EXPORT int SetPKCS10CertReqGostR34102001SignatureAlgorithmIdAndParameters(  // 32-bit
    Pkcs10CertReq* request, int algorithmId, int8_t mode, int publicKeyParamSetId, int digestParamSetId,
    int encryptionParamSetId);
// mode 0 or -1 (its low byte), else 32.
ASN1_EXPORT int SetPKCS10CertReqGostR34102001SignatureAlgorithmID(Pkcs10CertReq* request, int algorithmId,
                                                                  int mode);  // 32-bit
ASN1_EXPORT int GetPKCS10CertReqSignature(const Pkcs10CertReq* request, uint8_t* out, uint32_t* size);
ASN1_EXPORT int SetPKCS10CertReqSignature(Pkcs10CertReq* request, const uint8_t* bytes, uint32_t length);

// CMS EnvelopedData (RFC 5652), KeyTransRecipientInfo and the
// GostR3410-KeyTransport of RFC 4490 that a GOST recipient's encryptedKey
// holds. Absent fields give 311; setters make the records they need.
typedef struct CmsEnvelopedData CmsEnvelopedData;
typedef struct KeyTrans KeyTrans;
typedef struct GostR3410KeyTransport GostR3410KeyTransport;

ASN1_EXPORT int CreateCmsEnvelopedData(CmsEnvelopedData** out);
ASN1_EXPORT int FreeCmsEnvelopedData(CmsEnvelopedData* env);
// PEM (any label) and bare Base64 are replaced in place by their DER first.
ASN1_EXPORT int DecodeCmsEnvelopedData(uint8_t* data, uint32_t length, CmsEnvelopedData** out);
ASN1_EXPORT int EncodeCmsEnvelopedData(const CmsEnvelopedData* env, uint8_t* out, uint32_t* size);
// The originatorInfo's certificates and revocation data, by the kinds of
// SignedData; counts are 0 without originatorInfo. The adders make the
// originatorInfo and give 306 for another kind; removing the last list
// removes the originatorInfo.
ASN1_EXPORT int GetCmsEnvelopedDataCertificatesCount(const CmsEnvelopedData* env, uint32_t* count);
ASN1_EXPORT int GetCmsEnvelopedDataEncodedCertificate(const CmsEnvelopedData* env, uint32_t index, uint8_t* kind,
                                                      uint8_t* out, uint32_t* size);
ASN1_EXPORT int AddCmsEnvelopedDataEncodedCertificate(CmsEnvelopedData* env, int kind, const uint8_t* data,
                                                      uint32_t length);
ASN1_EXPORT int RemoveCmsEnvelopedDataCertificates(CmsEnvelopedData* env);
ASN1_EXPORT int GetCmsEnvelopedDataCrlsCount(const CmsEnvelopedData* env, uint32_t* count);
ASN1_EXPORT int GetCmsEnvelopedDataEncodedCrl(const CmsEnvelopedData* env, uint32_t index, uint8_t* kind,
                                              uint8_t* out, uint32_t* size);
ASN1_EXPORT int AddCmsEnvelopedDataEncodedCrl(CmsEnvelopedData* env, int kind, const uint8_t* data,
                                              uint32_t length);
ASN1_EXPORT int RemoveCmsEnvelopedDataCrls(CmsEnvelopedData* env);
// Recipient types: 1 KeyTransRecipientInfo (a KeyTrans), 2 to 5 the
// alternatives [1] to [4], each an ANY value holding its complete element.
ASN1_EXPORT int GetCmsEnvelopedDataRecipientInfosCount(const CmsEnvelopedData* env, uint32_t* count);
// *value belongs to the EnvelopedData.
ASN1_EXPORT int GetCmsEnvelopedDataRecipientInfo(CmsEnvelopedData* env, uint32_t index, void** value, int* type);
// Appends the value, which the EnvelopedData then owns; after a failure it
// is still the caller's.
ASN1_EXPORT int AddCmsEnvelopedDataRecipientInfo(CmsEnvelopedData* env, int type, void* value);
ASN1_EXPORT int RemoveCmsEnvelopedDataRecipientInfos(CmsEnvelopedData* env);
ASN1_EXPORT int GetCmsEnvelopedDataEncryptedContentTypeOid(const CmsEnvelopedData* env, uint8_t* out,
                                                           uint32_t* size);
ASN1_EXPORT int SetCmsEnvelopedDataEncryptedContentTypeOid(CmsEnvelopedData* env, const uint8_t* oid);
// Size 0 when absent; null data or length 0 removes it.
ASN1_EXPORT int GetCmsEnvelopedDataEncryptedContent(const CmsEnvelopedData* env, uint8_t* out, uint32_t* size);
ASN1_EXPORT int SetCmsEnvelopedDataEncryptedContent(CmsEnvelopedData* env, const uint8_t* data, uint32_t length);
ASN1_EXPORT int GetCmsEnvelopedDataContentEncryptionAlgorithmOidAndParameters(const CmsEnvelopedData* env,
                                                                              uint8_t* oid, uint32_t* oidSize,
                                                                              uint8_t* params,
                                                                              uint32_t* paramsSize);
ASN1_EXPORT int SetCmsEnvelopedDataContentEncryptionAlgorithmOidAndParameters(CmsEnvelopedData* env,
                                                                              const uint8_t* oid,
                                                                              const uint8_t* params,
                                                                              uint32_t length);
ASN1_EXPORT int GetCmsEnvelopedDataUnprotectedAttributes(CmsEnvelopedData* env, RsaAttributes** out);

// Free only a KeyTrans not added to an EnvelopedData.
ASN1_EXPORT int CreateKeyTrans(KeyTrans** out);
ASN1_EXPORT int FreeKeyTrans(KeyTrans* kt);
ASN1_EXPORT int DecodeKeyTrans(uint8_t* data, uint32_t length, KeyTrans** out);
ASN1_EXPORT int EncodeKeyTrans(const KeyTrans* kt, uint8_t* out, uint32_t* size);
// issuerAndSerialNumber: *issuer (the KeyTrans's) and the serial's INTEGER
// contents into a buffer that must be given (49 with its length when short),
// *keyIdSize 0; subjectKeyIdentifier: *issuer null, *serialSize 0 and the key
// identifier by the size query.
ASN1_EXPORT int GetKeyTransRecipientIdentifier(KeyTrans* kt, X509Name** issuer, uint8_t* serial,
                                               uint32_t* serialSize, uint8_t* keyId, uint32_t* keyIdSize);
ASN1_EXPORT int SetKeyTransRecipientIdentifierIssuerAndSerialNumber(KeyTrans* kt, const X509Name* issuer,
                                                                    const uint8_t* serial, uint32_t serialLength);
ASN1_EXPORT int SetKeyTransRecipientIdentifierSubjectKeyIdentifier(KeyTrans* kt, const uint8_t* keyId,
                                                                   uint32_t length);
ASN1_EXPORT int GetKeyTransEncryptedKey(const KeyTrans* kt, uint8_t* out, uint32_t* size);
ASN1_EXPORT int SetKeyTransEncryptedKey(KeyTrans* kt, const uint8_t* bytes, uint32_t length);

ASN1_EXPORT int CreateGostR3410KeyTransport(GostR3410KeyTransport** out);
ASN1_EXPORT int FreeGostR3410KeyTransport(GostR3410KeyTransport* kt);
ASN1_EXPORT int DecodeGostR3410KeyTransport(uint8_t* data, uint32_t length, GostR3410KeyTransport** out);
ASN1_EXPORT int EncodeGostR3410KeyTransport(const GostR3410KeyTransport* kt, uint8_t* out, uint32_t* size);
ASN1_EXPORT int GetGostR3410KeyTransportEncryptedKey(const GostR3410KeyTransport* kt, uint8_t* out,
                                                     uint32_t* size);
ASN1_EXPORT int SetGostR3410KeyTransportEncryptedKey(GostR3410KeyTransport* kt, const uint8_t* bytes,
                                                     uint32_t length);
// Size 0 when absent; null bytes or length 0 removes it.
ASN1_EXPORT int GetGostR3410KeyTransportMaskKey(const GostR3410KeyTransport* kt, uint8_t* out, uint32_t* size);
ASN1_EXPORT int SetGostR3410KeyTransportMaskKey(GostR3410KeyTransport* kt, const uint8_t* bytes, uint32_t length);
ASN1_EXPORT int GetGostR3410KeyTransportMacKey(const GostR3410KeyTransport* kt, uint8_t* out, uint32_t* size);
ASN1_EXPORT int SetGostR3410KeyTransportMacKey(GostR3410KeyTransport* kt, const uint8_t* bytes, uint32_t length);
// The transport parameters are made with an empty identifier and UKM by
// the first of their setters.
ASN1_EXPORT int GetGostR3410KeyTransportEncryptionParamSetOid(const GostR3410KeyTransport* kt, uint8_t* out,
                                                              uint32_t* size);
ASN1_EXPORT int SetGostR3410KeyTransportEncryptionParamSetOid(GostR3410KeyTransport* kt, const uint8_t* oid);
ASN1_EXPORT int GetGostR3410KeyTransportEphemeralPublicKeyAlgorithmOidAndParameters(const GostR3410KeyTransport* kt,
                                                                                    uint8_t* oid, uint32_t* oidSize,
                                                                                    uint8_t* params,
                                                                                    uint32_t* paramsSize);
// A null identifier removes the ephemeral key.
ASN1_EXPORT int SetGostR3410KeyTransportEphemeralPublicKeyAlgorithmOidAndParameters(GostR3410KeyTransport* kt,
                                                                                    const uint8_t* oid,
                                                                                    const uint8_t* params,
                                                                                    uint32_t length);
// The subjectPublicKey's bytes (for GOST the OCTET STRING of the key); null
// bytes remove the ephemeral key.
ASN1_EXPORT int GetGostR3410KeyTransportEphemeralPublicKey(const GostR3410KeyTransport* kt, uint8_t* out,
                                                           uint32_t* size);
ASN1_EXPORT int SetGostR3410KeyTransportEphemeralPublicKey(GostR3410KeyTransport* kt, const uint8_t* bytes,
                                                           uint32_t length);
ASN1_EXPORT int GetGostR3410KeyTransportUkm(const GostR3410KeyTransport* kt, uint8_t* out, uint32_t* size);
ASN1_EXPORT int SetGostR3410KeyTransportUkm(GostR3410KeyTransport* kt, const uint8_t* bytes, uint32_t length);

#ifdef __cplusplus
}
#endif

#include "asn1/conversions/conversions_api.h"
