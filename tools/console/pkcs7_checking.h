// CMS signatures of the /p mode: a file's ".p7s" checked by the CMS
// library (the signature, the signer's chain up to the trusted
// certificates of the selected slot, the stop list), with the signer's
// name, the texts and, on a failure, the chain printed.
#pragma once

#include <cstdint>
#include <string>

#include "cms/cms_api.h"
#include "operations/signatures/cms_check.h"

namespace console {

class Tool;

using operations::CmsCheckPaths;
using operations::stop_list_usable;

// The stop list first (when given), then the signature; the chain the
// check returns is kept in tool.cms_chain.
int check_pkcs7_file(Tool& tool, const std::string& file, const std::string& detached, const CmsCheckPaths& paths);

// 12 when the ".p7s" does not open for reading, else check_pkcs7_file.
int check_pkcs7_signature(Tool& tool, const std::string& file, const std::string& detached,
                          const CmsCheckPaths& paths);

// The one-line description of the node's certificate (code page 1251).
int signer_cn(char* buffer, std::uint32_t size, CrlChainNode* node);

// The whole CMS check of one file with its texts: the file's result; a
// stop list that cannot be opened leaves its text in `report` and sets
// `setup_failure`.
int check_cms_signatures(Tool& tool, const std::string& file, const std::string& detached, std::string& report,
                         bool& setup_failure);

}  // namespace console
