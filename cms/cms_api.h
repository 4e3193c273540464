// The CMS library's C interface (Sigmora64 / Sigmora). Every export returns
// a result code (cms/cms_result.h) unless it says it returns something else.
// Certificates, CRLs and library times are the ASN.1 library's.
//
// Buffers of variable length follow the ASN.1 library's size query: a null
// buffer asks for the size (0), a short one gets the size and 49.
#pragma once

#include <stdint.h>

#include "asn1/asn1_api.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ZARN_BUILDING_CMS) && !defined(_WIN32)
#define CMS_EXPORT __attribute__((visibility("default")))
#else
#define CMS_EXPORT
#endif

// A crypto-core module (HMODULE on Windows, a dlopen handle elsewhere) and
// the core's handles.
typedef void* CmsModule;
typedef intptr_t CmsHandle;

// The crypto-core binding and the user session. Feature level 0 serves
// signing, checking and hashing; 74 the functions that need the core's
// cr_ssl_ functions.
CMS_EXPORT int InitTorvexFunctions(CmsModule module, int featureLevel);
CMS_EXPORT int LoadUser(const char* keyFile, int keyOption, const char* password, int passwordLength);
CMS_EXPORT int LoadUserEx(int extFlag, const char* keyFile, int keyOption, const char* password,
                          int passwordLength);
CMS_EXPORT int UseUser(CmsModule module, CmsHandle context, CmsHandle key);
CMS_EXPORT int CloseUser(void);
// The session's context and key (each pointer optional) and the key's
// 64-byte public key (X then Y); size query on `publicKey` with 64 bytes.
CMS_EXPORT int GetLoadedUserKey(CmsHandle* context, CmsHandle* key, uint8_t* publicKey, int* length);

// GOST R 34.11-94 hashes (32 bytes) of a whole file or a buffer.
CMS_EXPORT int GetHashByFile(const char* path, uint8_t* out, int* length);
CMS_EXPORT int GetHashByBuffer(const uint8_t* data, int dataLength, uint8_t* out, int* length);

// The library's banner, NUL-terminated; *length becomes its length.
CMS_EXPORT int GetVersionInfo(char* out, uint32_t* length);

// Certificate and CRL lists (cms/chains/chain_list.h holds the node). A list is
// reached through its first node; null is the empty list.
typedef struct CrlChainNode CrlChainNode;

// Every file of the pattern (wildcards in its last part) as one node: with
// wantCrl a CRL list (mode 1: a CRL outside its validity now fails the
// call with 334; otherwise it is left out), else a certificate list (PEM or
// DER certificates, and every certificate of a SignedData file).
CMS_EXPORT int CreateCertificateOrCrlChainByPath(int wantCrl, const char* pattern, CrlChainNode** list, int mode);
CMS_EXPORT CrlChainNode* GetNextNode(CrlChainNode* node);
CMS_EXPORT CrlChainNode* GetLastNode(CrlChainNode* node);
CMS_EXPORT int GetSizeNodeList(CrlChainNode* node);  // a number
CMS_EXPORT Certificate* GetNodeCertificate(CrlChainNode* node);
CMS_EXPORT X509Crl* GetNodeCrl(CrlChainNode* node);
CMS_EXPORT const char* GetNodeFilename(CrlChainNode* node);
CMS_EXPORT int GetNodeStatus(CrlChainNode* node);  // -1 unchecked, else a check's code
CMS_EXPORT int GetNodeBuffer(CrlChainNode* node, uint8_t* out, uint32_t* length);
CMS_EXPORT int GetNodePemBuffer(CrlChainNode* node, uint8_t* out, uint32_t* length);
// 1 when a node of the other kind is met (nothing from it on is freed).
CMS_EXPORT int FreeCertificateChain(CrlChainNode* list);
CMS_EXPORT int FreeCrlChain(CrlChainNode* list);

// CMS signatures (a ContentInfo holding a SignedData, PEM or DER; PEM is
// decoded in place). Signers are numbered from 1.
// The content by the size query (none: length 0) and each count wanted.
CMS_EXPORT int GetBufferCmsDataAndInformation(uint8_t* cms, uint32_t cmsLength, uint8_t* content,
                                              uint32_t* contentLength, int* version, uint32_t* digestAlgorithmCount,
                                              uint32_t* signerCount, uint32_t* certificateCount, uint32_t* crlCount);
CMS_EXPORT int GetCmsDataAndInformation(const char* cmsFile, uint8_t* content, uint32_t* contentLength, int* version,
                                        uint32_t* digestAlgorithmCount, uint32_t* signerCount,
                                        uint32_t* certificateCount, uint32_t* crlCount);
// The signer's signingTime; 322 for no such signer or no signingTime.
CMS_EXPORT int GetBufferCmsSignatureTime(uint32_t signer, uint8_t* cms, uint32_t cmsLength, LibraryTime* signingTime);
CMS_EXPORT int GetCmsSignatureTime(uint32_t signer, const char* cmsFile, LibraryTime* signingTime);
// The signature without one signer, by the size query; without its only
// signer an attached signature gives back its content.
CMS_EXPORT int DeleteBufferCmsSignerInfo(uint32_t signer, uint8_t* cms, uint32_t cmsLength, uint8_t* out,
                                         uint32_t* outLength);
// The same from file to file; the output file is replaced whole or not at all.
CMS_EXPORT int DeleteCmsSignerInfo(uint32_t signer, const char* cmsFile, const char* outFile);

// 334 when the time (null: now) lies outside the CRL's validity.
CMS_EXPORT int CheckCrlTimeElapsed(const LibraryTime* time, const X509Crl* crl);

// Signature checking. A signer's hash is its content's GOST R 34.11-94
// digest (32 bytes); its signed bytes are the DER of its signed attributes,
// or the content itself when it has none.
//
// One signer read for checking: its messageDigest held against `hash`
// (hashLength 32: the caller's hash of the data; 0: none, and the digest
// found is written to `hash` when it is given) and against the carried
// content; the signing time (all zeros without one), the signer identifier
// (issuer and serial, or key identifier, by the size query), the signed
// bytes (optional, by the size query), the signature value and the carried
// certificates (optional, a list the caller frees). On 0 and on 324
// *signedData is the caller's (FreeCmsSignedData); the issuer belongs to
// it. 315 no such signer; 316 a detached signature read without the
// caller's hash; 323 a malformed attribute; 324 a digest differs.
CMS_EXPORT int GetCmsSignatureAndData(uint32_t signer, uint8_t* cms, uint32_t cmsLength, uint8_t* hash,
                                      uint32_t hashLength, CmsSignedData** signedData, X509Name** issuerName,
                                      uint8_t* serial, uint32_t* serialLength, uint8_t* keyId, uint32_t* keyIdLength,
                                      LibraryTime* signingTime, uint8_t* signedBytes, uint32_t* signedBytesLength,
                                      uint8_t* signature, uint32_t* signatureLength, CrlChainNode** certificates);
// The signer's certificate found in `certificates` by issuer and serial
// number, the signature checked with its key (isBuffer 1: over the signed
// bytes; 0: the signed bytes are the 32-byte hash) and the certificate
// valid at checkTime (null: now). On 0 *signerCertificate is a copy the
// caller frees (FreeCertificate). *fileName (optional) names the node last
// examined. 2 a wrong signature; 326 no such certificate; 329 expired.
CMS_EXPORT int CheckCmsSignatureByChain(int isBuffer, X509Name* issuerName, const uint8_t* serial,
                                        uint32_t serialLength, const uint8_t* keyId, uint32_t keyIdLength,
                                        const LibraryTime* checkTime, const uint8_t* signedBytes,
                                        uint32_t signedBytesLength, const uint8_t* signature, uint32_t signatureLength,
                                        CrlChainNode* certificates, Certificate** signerCertificate,
                                        const char** fileName);
// A plain signature whose signer is known by its 64-byte public key (the
// subjectKeyIdentifier), checked over the data; the key is written to
// publicKeyOut by the size query (64 bytes). The signature is checked
// whatever the buffer: 2 when it is false. 3 a key or signature of another
// length. Needs the core's level 74 (111 without it).
CMS_EXPORT int CheckCmsSignature(uint32_t signer, const uint8_t* data, uint32_t dataLength, uint8_t* cms,
                                 uint32_t cmsLength, uint8_t* publicKeyOut, uint32_t* publicKeyLength);
// The complete check of one signer: its signature checked with its
// certificate (carried by the signature, else among the trusted ones) at
// checkTime (null: now), the freshest CRLs of each issuer (the signer's
// signing time their reference) checked by their own walks unless
// skipCrlIntegrity (333 when one fails), then the certificate's chain to a
// trusted root and its revocation. The stores are file patterns (CRLs and
// trusted certificates valid now, either may be null) and a public-key
// base file (optional: one that is not there means none); the walks'
// report is appended to logPath. *resultChain (optional) is set to null,
// then receives the chain with each certificate's status (free it with
// FreeCertificateChain). The data: its 32-byte hash, a buffer, or a file
// hashed through the core (one that cannot be hashed ends the check with
// that code); none given, the content the signature carries (316 when it
// carries none). The signature: a buffer, or a file of at most
// 300,000,000 bytes (a larger one reads as empty); PEM or DER.
CMS_EXPORT int CheckBufferCmsHashSignatureByPath(uint32_t signer, const LibraryTime* checkTime, const uint8_t* hash,
                                                 uint32_t hashLength, const uint8_t* cms, uint32_t cmsLength,
                                                 const char* crlPattern, int skipCrlIntegrity,
                                                 const char* trustedPattern, const char* baseFile,
                                                 const char* logPath, CrlChainNode** resultChain);
CMS_EXPORT int CheckBufferCmsBufferSignatureByPath(uint32_t signer, const LibraryTime* checkTime, const uint8_t* data,
                                                   uint32_t dataLength, const uint8_t* cms, uint32_t cmsLength,
                                                   const char* crlPattern, int skipCrlIntegrity,
                                                   const char* trustedPattern, const char* baseFile,
                                                   const char* logPath, CrlChainNode** resultChain);
CMS_EXPORT int CheckBufferCmsFileSignatureByPath(uint32_t signer, const LibraryTime* checkTime, const char* dataFile,
                                                 const uint8_t* cms, uint32_t cmsLength, const char* crlPattern,
                                                 int skipCrlIntegrity, const char* trustedPattern,
                                                 const char* baseFile, const char* logPath,
                                                 CrlChainNode** resultChain);
CMS_EXPORT int CheckCmsHashSignatureByPath(uint32_t signer, const LibraryTime* checkTime, const uint8_t* hash,
                                           uint32_t hashLength, const char* cmsFile, const char* crlPattern,
                                           int skipCrlIntegrity, const char* trustedPattern, const char* baseFile,
                                           const char* logPath, CrlChainNode** resultChain);
CMS_EXPORT int CheckCmsBufferSignatureByPath(uint32_t signer, const LibraryTime* checkTime, const uint8_t* data,
                                             uint32_t dataLength, const char* cmsFile, const char* crlPattern,
                                             int skipCrlIntegrity, const char* trustedPattern, const char* baseFile,
                                             const char* logPath, CrlChainNode** resultChain);
CMS_EXPORT int CheckCmsFileSignatureByPath(uint32_t signer, const LibraryTime* checkTime, const char* dataFile,
                                           const char* cmsFile, const char* crlPattern, int skipCrlIntegrity,
                                           const char* trustedPattern, const char* baseFile, const char* logPath,
                                           CrlChainNode** resultChain);

// Certificate chain walk and CRL checks. A null time means the current
// time, taken when the call starts. Wrong signatures give 2; the codes of
// cms/chains/chain_result.h: 317 not a GOST R 34.10-2001 key, 321 not the issuer,
// 326 no issuer, 327 outside the validity, 328 a self-signed root that did
// not come from the trusted files, 332 revoked, 333 a CRL failed its check,
// 334 outside the CRL's validity. Each call opens one temporary context of
// the core for all its checks.
CMS_EXPORT int CheckCertificateTimeElapsed(const LibraryTime* time, Certificate* certificate);
// A signature (X.509 byte order) over bytes, or over a 32-byte GOST R
// 34.11-94 hash, with the certificate's key; the ...2 forms take the
// certificate as PEM or DER bytes.
CMS_EXPORT int CheckBufferSign(const uint8_t* data, uint32_t length, const uint8_t* signature,
                               uint32_t signatureLength, Certificate* certificate);
CMS_EXPORT int ValtrumSign(const uint8_t* hash, uint32_t hashLength, const uint8_t* signature,
                           uint32_t signatureLength, Certificate* certificate);
CMS_EXPORT int CheckBufferSign2(const uint8_t* data, uint32_t length, const uint8_t* signature,
                                uint32_t signatureLength, const uint8_t* certificate, uint32_t certificateLength);
CMS_EXPORT int ValtrumSign2(const uint8_t* hash, uint32_t hashLength, const uint8_t* signature,
                            uint32_t signatureLength, const uint8_t* certificate, uint32_t certificateLength);
// Whether the candidate issued the certificate (or the CRL), which is valid
// at the time. A candidate whose basicConstraints say it is no authority,
// or whose keyUsage lacks keyCertSign (cRLSign), issues nothing: 321.
CMS_EXPORT int CheckCertificateByCertificate(const LibraryTime* time, Certificate* certificate,
                                             Certificate* issuerCandidate);
// Reached by its ordinal (3) only. 322 when the CRL names an authority key
// identifier and the candidate has no subject key identifier.
CMS_EXPORT int CheckCrlByCertificate(const LibraryTime* time, X509Crl* crl, Certificate* issuerCandidate);
// The issuer in one list (it and its file name stay the list's): 0; or the
// last candidate that failed with 2, 327 (334 for a CRL) and that code; or
// 326 and none.
CMS_EXPORT int CheckCertificateByChain(const LibraryTime* time, Certificate* certificate, CrlChainNode* pool,
                                       Certificate** issuer, const char** issuerFile);
CMS_EXPORT int CheckCrlByChain(const LibraryTime* time, X509Crl* crl, CrlChainNode* pool, Certificate** issuer,
                               const char** issuerFile);
// A root's own signature checked with the trusted keys: a core public-key
// base image, or exactly 64 bytes (one key, X then Y, taken with the root's
// parameter set). The matching key's identifier (code page 866) goes to
// keyId by the core's size rule.
CMS_EXPORT int CheckCertificateByBok(const LibraryTime* time, Certificate* certificate, const uint8_t* base,
                                     uint32_t baseLength, char* keyId, int* keyIdLength);
// 332 when the CRL lists the certificate (with a revocation time: revoked
// no later than it), the entry's index in *index.
CMS_EXPORT int CheckCertificateByCrl(const LibraryTime* time, const LibraryTime* revocationTime,
                                     Certificate* certificate, X509Crl* crl, int* index);
CMS_EXPORT int CheckCertificateByCrlChain(const LibraryTime* time, const LibraryTime* revocationTime,
                                          Certificate* certificate, CrlChainNode* crlList, const char* logPath);
// The walk from a certificate (or a CRL) to a self-signed root from the
// trusted files, through the extra certificates (those that came with a
// signature) and the trusted ones; its report appended to logPath in code
// page 1251. *resultChain (when given) receives the certificates met, each
// node's status the code of its check; free it with FreeCertificateChain.
CMS_EXPORT int CheckCertificateOrCrlByChains(const LibraryTime* time, int isCertificate, X509Crl* crl,
                                             Certificate* certificate, CrlChainNode* extraCertificates,
                                             CrlChainNode* trustedCertificates, const uint8_t* base,
                                             uint32_t baseLength, const char* logPath, CrlChainNode** resultChain);
// The certificate walk, then every certificate met valid at the signing
// time (when given) and not revoked by it in the CRL list.
CMS_EXPORT int CheckCertificateByChains(const LibraryTime* time, const LibraryTime* signingTime,
                                        Certificate* certificate, CrlChainNode* crlList,
                                        CrlChainNode* extraCertificates, CrlChainNode* trustedCertificates,
                                        const uint8_t* base, uint32_t baseLength, const char* logPath,
                                        CrlChainNode** resultChain);
CMS_EXPORT int CheckCrlByChains(const LibraryTime* time, X509Crl* crl, CrlChainNode* extraCertificates,
                                CrlChainNode* trustedCertificates, const uint8_t* base, uint32_t baseLength,
                                const char* logPath, CrlChainNode** resultChain);
// The walk for every CRL of the list; 32 for an empty list.
CMS_EXPORT int CheckCrlChainByChains(const LibraryTime* time, CrlChainNode* crlList, CrlChainNode* extraCertificates,
                                     CrlChainNode* trustedCertificates, const uint8_t* base, uint32_t baseLength,
                                     const char* logPath);
// The lists loaded from file patterns (CRLs valid now, 322 when none; the
// base file optional), the freshest CRL of each issuer checked by its own
// walk (unless skipCrlIntegrity; 333 when one fails), then the certificate.
CMS_EXPORT int CheckCertificateSignatureByPath(const LibraryTime* time, const LibraryTime* signingTime,
                                               Certificate* certificate, const char* crlPattern,
                                               int skipCrlIntegrity, const char* trustedPattern,
                                               const char* baseFile, const char* logPath,
                                               CrlChainNode** resultChain);

// Signature creation and certificate requests. Signatures are CMS
// SignedData in a ContentInfo, GOST R 34.11-94 with GOST R 34.10-2001;
// outputs by the size query. A null signing time is now. `existing` is a
// signature to which the signer is added (null or length 0: a new one).
// Around a signature the caller made over the signed attributes (contentType
// id-data, messageDigest = hash, signingTime), in X.509 byte order: chain
// from the signer's certificate, count certificates of it carried (negative:
// relative to the chain's length, which must then hold a self-signed
// certificate, else 328; at most 100); embeddedOut (optional) the number
// carried. An existing signature whose content differs from `content`: 320.
CMS_EXPORT int CreateCmsFileSignatureWithChain(const uint8_t* content, uint32_t contentLength, const uint8_t* hash,
                                               uint32_t hashLength, const LibraryTime* signingTime,
                                               const uint8_t* digestOid, const uint8_t* digestParameters,
                                               uint32_t digestParametersLength, CrlChainNode* chain, int count,
                                               int* embeddedOut, const uint8_t* signatureOid,
                                               const uint8_t* signatureParameters,
                                               uint32_t signatureParametersLength, const uint8_t* signature,
                                               uint32_t signatureLength, const uint8_t* existing,
                                               uint32_t existingLength, uint8_t* out, uint32_t* inOutLength);
// The same with the signer's certificate (DER or PEM; 302 when it does not
// decode) in place of the chain: carried, or not carried (...WithoutCert);
// the count is not used.
CMS_EXPORT int CreateCmsFileSignature(const uint8_t* content, uint32_t contentLength, const uint8_t* hash,
                                      uint32_t hashLength, const LibraryTime* signingTime, const uint8_t* digestOid,
                                      const uint8_t* digestParameters, uint32_t digestParametersLength,
                                      const uint8_t* certificate, uint32_t certificateLength, int count,
                                      int* embeddedOut, const uint8_t* signatureOid,
                                      const uint8_t* signatureParameters, uint32_t signatureParametersLength,
                                      const uint8_t* signature, uint32_t signatureLength, const uint8_t* existing,
                                      uint32_t existingLength, uint8_t* out, uint32_t* inOutLength);
CMS_EXPORT int CreateCmsFileSignatureWithoutCert(const uint8_t* content, uint32_t contentLength, const uint8_t* hash,
                                                 uint32_t hashLength, const LibraryTime* signingTime,
                                                 const uint8_t* digestOid, const uint8_t* digestParameters,
                                                 uint32_t digestParametersLength, const uint8_t* certificate,
                                                 uint32_t certificateLength, int count, int* embeddedOut,
                                                 const uint8_t* signatureOid, const uint8_t* signatureParameters,
                                                 uint32_t signatureParametersLength, const uint8_t* signature,
                                                 uint32_t signatureLength, const uint8_t* existing,
                                                 uint32_t existingLength, uint8_t* out, uint32_t* inOutLength);
// Detached signatures with the session key and the signer's certificate,
// over a hash (reached by ordinal only), a buffer, as PEM "CMS" (an existing
// signature may be PEM), and from file to file (the existing signature a
// file too; the output replaced whole or not at all).
CMS_EXPORT int CreateBufferSignatureByHash(const LibraryTime* signingTime, const uint8_t* hash, uint32_t hashLength,
                                           const uint8_t* certificate, uint32_t certificateLength,
                                           const uint8_t* existing, uint32_t existingLength, uint8_t* out,
                                           uint32_t* inOutLength);
CMS_EXPORT int CreateBufferSignaturePkcs7ByBuffer(const LibraryTime* signingTime, const uint8_t* data,
                                                  uint32_t length, const uint8_t* certificate,
                                                  uint32_t certificateLength, const uint8_t* existing,
                                                  uint32_t existingLength, uint8_t* out, uint32_t* inOutLength);
CMS_EXPORT int CreatePemBufferSignaturePkcs7ByBuffer(const LibraryTime* signingTime, const uint8_t* data,
                                                     uint32_t length, const uint8_t* certificate,
                                                     uint32_t certificateLength, const uint8_t* existing,
                                                     uint32_t existingLength, uint8_t* out, uint32_t* inOutLength);
CMS_EXPORT int CreateFileSignaturePkcs7ByFile(const LibraryTime* signingTime, const char* dataFile,
                                              const uint8_t* certificate, uint32_t certificateLength,
                                              const char* existingFile, const char* outFile);
// A signature with no certificate and no signed attributes, its signer
// named by the session key's 64-byte public key (subjectKeyIdentifier);
// needs the core's feature level 74 (else 111).
CMS_EXPORT int CreateCmsSignature(int attached, const uint8_t* data, uint32_t length, uint8_t* out,
                                  uint32_t* inOutLength);
// PEM "CERTIFICATE REQUEST" for the session key: the public-key record (256
// bytes, its parameter set declared; no letter: B), subject common name (at
// most 50 characters), 2.5.4.33 and organization texts (at most 100 each)
// in code page 1251, trailing blanks cut; the key's identifier in an
// extensionRequest.
CMS_EXPORT int CreateBufferCertificateRequest(const uint8_t* publicKeyRecord, uint32_t recordLength,
                                              const char* commonName, const char* secondText,
                                              const char* organization, uint8_t* out, uint32_t* inOutLength);
// Signatures with the session key (4 without one) that carry the signer's
// chain as the certificate walk finds it among the certificates of the
// trusted files (no trusted file: the signer's certificate alone), its
// report appended to logPath; a count above 1 that the chain cannot serve
// gives 325. Over a hash (32 bytes; none: the content's, or else the
// existing signature's content, 316 when it has none, and the result stays
// detached), over a buffer (attached when `attached` is non-zero), as PEM
// "CMS", and from file to file.
CMS_EXPORT int CreateBufferSignaturePkcs7ByHashWithChainByTrusted(
    const LibraryTime* signingTime, const uint8_t* hash, uint32_t hashLength, const uint8_t* content,
    uint32_t contentLength, const uint8_t* certificate, uint32_t certificateLength, const char* trustedPattern,
    int count, int* embeddedOut, const uint8_t* existing, uint32_t existingLength, uint8_t* out, uint32_t* inOutLength,
    const char* logPath);
CMS_EXPORT int CreateBufferSignaturePkcs7ByBufferWithChainByTrusted(
    const LibraryTime* signingTime, const uint8_t* data, uint32_t length, int attached, const uint8_t* certificate,
    uint32_t certificateLength, const char* trustedPattern, int count, int* embeddedOut, const uint8_t* existing,
    uint32_t existingLength, uint8_t* out, uint32_t* inOutLength, const char* logPath);
CMS_EXPORT int CreatePemBufferSignaturePkcs7ByBufferWithChainByTrusted(
    const LibraryTime* signingTime, const uint8_t* data, uint32_t length, int attached, const uint8_t* certificate,
    uint32_t certificateLength, const char* trustedPattern, int count, int* embeddedOut, const uint8_t* existing,
    uint32_t existingLength, uint8_t* out, uint32_t* inOutLength, const char* logPath);
CMS_EXPORT int CreateFileSignaturePkcs7ByFileWithChainByTrusted(const LibraryTime* signingTime, const char* dataFile,
                                                                int attached, const uint8_t* certificate,
                                                                uint32_t certificateLength, const char* trustedPattern,
                                                                int count, int* embeddedOut, const char* existingFile,
                                                                const char* outFile, const char* logPath);

// Enveloped messages with GOST R 34.10-2001 key transport of a GOST 28147-89
// content key. Both need a build of the crypto core with the cr_ssl_
// functions (feature level 74); with the suite's own core they answer 111.
// The message for 1 to 100 recipients, recipient i known by the 64 bytes
// (X then Y) at recipientKeys + 64 * i and the letter of its parameter set,
// letters[i]: 'A', 'B', 'C', or 'X', 'Y' for the exchange sets on the
// curves of A and C. Another letter, an empty buffer: 32.
CMS_EXPORT int EncryptCms(int recipientCount, const uint8_t* recipientKeys, const char* letters, const uint8_t* data,
                          uint32_t dataLength, uint8_t* out, uint32_t* inOutLength);
// The content of a message (PEM decoded in place, or DER) for the session's
// key: 331 for another kind of message, 4 when no recipient is that key's
// 64-byte public key (or the session holds no key), 3 when the recipient's
// fields or the content encryption have another form than EncryptCms
// writes. A failed decryption writes nothing.
CMS_EXPORT int DecryptCms(uint8_t* message, uint32_t messageLength, uint8_t* out, uint32_t* inOutLength);

#ifdef __cplusplus
}
#endif
