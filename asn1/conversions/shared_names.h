// The names the ASN.1 library shares with the CMS library: the CMS library
// exports functions of the same names (and its header declares them with
// its own argument types), so they stand apart from asn1_api.h; a program
// takes each from the library it means, through that library's handle.
#pragma once

#include <stdint.h>

#include "asn1/asn1_api.h"

#ifdef __cplusplus
extern "C" {
#endif

// The library's banner; both pointers are required.
ASN1_EXPORT int GetVersionInfo(char* out, uint32_t* size);

// CMS signatures as whole buffers and files. Signers count from 1.
ASN1_EXPORT int DeleteBufferCmsSignerInfo(uint32_t signer, const uint8_t* data, uint32_t length, uint8_t* out,
                                          uint32_t* size);
ASN1_EXPORT int GetBufferCmsSignatureTime(uint32_t signer, const uint8_t* data, uint32_t length, LibraryTime* out);
// Paths in the ANSI code page. The output replaces its file whole or not
// at all (it may be the input).
ASN1_EXPORT int DeleteCmsSignerInfo(uint32_t signer, const char* inputPath, const char* outputPath);
ASN1_EXPORT int GetCmsSignatureTime(uint32_t signer, const char* path, LibraryTime* out);

#ifdef __cplusplus
}
#endif
