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

// 334 when the time (null: now) lies outside the CRL's validity.
CMS_EXPORT int CheckCrlTimeElapsed(const LibraryTime* time, const X509Crl* crl);

#ifdef __cplusplus
}
#endif
