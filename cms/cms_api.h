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

// Certificate and CRL lists (cms/chain_list.h holds the node). A list is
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

#ifdef __cplusplus
}
#endif
