// The name of a certificate in a chain the CMS library hands back.
#pragma once

#include <cstdint>
#include <string>

#include "operations/binding/library_tables.h"

namespace operations {

// The one-line description of the node's certificate (code page 1251): 0,
// 12 when the node has no certificate, or the ASN.1 library's code.
int signer_cn(const CmsTable& cms, const Asn1Table& asn1, char* buffer, std::uint32_t size, CrlChainNode* node);

// The same in UTF-8; false when it cannot be read.
bool signer_name(const CmsTable& cms, const Asn1Table& asn1, CrlChainNode* node, std::string& name);

}  // namespace operations
