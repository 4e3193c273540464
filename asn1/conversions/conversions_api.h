// The library's conversions and convenience functions: the crypto core's
// public-key records and signatures to and from X.509, code-page
// conversions, one-line descriptions of certificates and CRLs, the banner,
// helpers over whole CMS signatures, the one-call CMS signature and the
// identity document. Included by asn1_api.h.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The crypto core's 256-byte public-key record from the 64-byte X.509 key
// (X then Y, each least significant byte first) and back; a record made
// here has no parameter-set letter, end date or integrity value. 32 for a
// length other than 64 (256).
ASN1_EXPORT int ConvertX509PublicKeyToTorvex(const uint8_t* key, uint32_t length, uint8_t* record, uint32_t* size);
ASN1_EXPORT int ConvertTorvexPublicKeyToX509(const uint8_t* record, uint32_t length, uint8_t* key, uint32_t* size);
// A 64-byte signature in reverse byte order (both directions).
ASN1_EXPORT int ConvertX509SignatureToTorvex(const uint8_t* signature, uint32_t length, uint8_t* out, uint32_t* size);
ASN1_EXPORT int ConvertTorvexSignatureToX509(const uint8_t* signature, uint32_t length, uint8_t* out, uint32_t* size);
// A NUL-terminated text in code page 1251 as UTF-8 (no NUL) by the size
// query; an empty text gives size 0. 32-bit build only.
ASN1_EXPORT int ConvertAnsiToUTF8(const char* text, uint8_t* out, int* size);
// 0 when both are null or both hold the same bytes, else 320 (a number).
ASN1_EXPORT int IsArrayEquals(const uint8_t* a, uint32_t aLength, const uint8_t* b, uint32_t bLength);

// Texts in code page 1251, NUL-terminated: the size asked for counts the
// NUL, the size written back does not. At most 1023 characters.
// "<serial>, <common names>" (the serial only when every byte is printable).
ASN1_EXPORT int GetCertificateCN(Certificate* certificate, char* out, uint32_t* size);
// "Версия=..., Действителен с ... GMT, по ... GMT, Поставщик: <common names>".
ASN1_EXPORT int GetCrlCN(X509Crl* crl, char* out, uint32_t* size);
// The suite's key identifier extension: 322 when absent.
ASN1_EXPORT int GetTorvexIdentifierFromCertificate(const Certificate* certificate, char* out, uint32_t* size);

// GetVersionInfo and the CMS helpers over whole signatures are declared in
// asn1/conversions/shared_names.h: the CMS library exports the same names.

// 0 when the signer identifier names the certificate, else 320. 32-bit
// build only.
ASN1_EXPORT int CompareSignerInfoAndCertificate(CmsSignerInfo* si, Certificate* certificate);

// A CMS signature assembled from parts made elsewhere: a new SignedData, or
// an existing ContentInfo extended by one signer. 32-bit build only.
ASN1_EXPORT int CreateCmsFileSignature2(const uint8_t* data, uint32_t dataLength, const uint8_t* digest,
                                        uint32_t digestLength, const LibraryTime* signingTime,
                                        const uint8_t* digestAlgorithm, const uint8_t* digestParams,
                                        uint32_t digestParamsLength, const uint8_t* certificate,
                                        uint32_t certificateLength, const uint8_t* const* certificates,
                                        const uint32_t* certificateLengths, uint32_t certificateCount,
                                        const uint8_t* signatureAlgorithm, const uint8_t* signatureParams,
                                        uint32_t signatureParamsLength, int withSignedAttributes,
                                        RsaAttributes* extraSignedAttributes, RsaAttributes* unsignedAttributes,
                                        const uint8_t* signature, uint32_t signatureLength, const uint8_t* contentInfo,
                                        uint32_t contentInfoLength, uint8_t* out, uint32_t* size);

// IdentityDocument ::= SEQUENCE { UTF8String, two optional UTF8Strings
// under the universal identifiers 0x00 and 0x01 }. 32-bit build only.
// Each member by the size query (size 0 for an absent one); the first size
// is required; the last failure of the three is returned.
ASN1_EXPORT int DecodeIdentityDoc(const uint8_t* data, uint32_t length, uint8_t* text1, uint32_t* size1, uint8_t* text2,
                                  uint32_t* size2, uint8_t* text3, uint32_t* size3);
ASN1_EXPORT int EncodeIdentityDoc(const uint8_t* text1, uint32_t length1, const uint8_t* text2, uint32_t length2,
                                  const uint8_t* text3, uint32_t length3, uint8_t* out, uint32_t* size);

#ifdef __cplusplus
}
#endif
