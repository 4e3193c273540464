/*
 * Takes a node's certificate from the CMS library and its description from the ASN.1 library,
 * signer_name adding a buffer of its own and the change to UTF-8.
 */
#include "operations/signatures/cms_signer.h"

#include "platform/codepage.h"

namespace operations {
namespace {

constexpr int result_cannot_open = 12;
constexpr std::uint32_t name_room = 1000;

}  // namespace

int signer_cn(const CmsTable& cms, const Asn1Table& asn1, char* buffer, std::uint32_t size, CrlChainNode* node) {
  Certificate* certificate = cms.GetNodeCertificate(node);
  if (certificate == nullptr) return result_cannot_open;
  // `size` is this function's copy, so a length the library stores there does not reach the
  // caller.
  return asn1.GetCertificateCN(certificate, buffer, &size);
}

bool signer_name(const CmsTable& cms, const Asn1Table& asn1, CrlChainNode* node, std::string& name) {
  // Zeroed, so a shorter name ends in a zero byte even if none is written.
  char buffer[name_room] = {};
  if (signer_cn(cms, asn1, buffer, name_room, node) != 0) return false;
  name = platform::from_wide(platform::to_wide(buffer, platform::CodePage::cp1251), platform::CodePage::utf8);
  return true;
}

}  // namespace operations
