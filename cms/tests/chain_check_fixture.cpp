/*
 * Decodes DER certificates and CRLs into handles and lists for the tests, and records each result
 * so that the destructor can free it. Single handles and lists are kept apart because they are
 * released by different calls. A failed decode is reported as a test failure, but the helper
 * carries on and may return null. The remaining helpers read back what a check left behind: file
 * names and statuses of the nodes, and the log.
 */
#include "cms/tests/chain_check_fixture.h"

#include "cms/binding/asn1_binding.h"
#include "cms/cms_api.h"
#include "platform/codepage.h"

namespace cms_test {

ChainCheckFixture::~ChainCheckFixture() {
  for (Certificate* c : certificates_) CMS_ASN1(FreeCertificate)(c);
  for (X509Crl* c : crls_) CMS_ASN1(FreeX509Crl)(c);
  for (CrlChainNode* list : certificate_lists_) cms::free_chain(list, cms::kCertificateNode);
  for (CrlChainNode* list : crl_lists_) cms::free_chain(list, cms::kCrlNode);
}

Certificate* ChainCheckFixture::certificate_of(const Bytes& der) {
  Bytes copy = der;
  Certificate* c = nullptr;
  EXPECT_EQ(CMS_ASN1(DecodeCertificate)(copy.data(), static_cast<uint32_t>(copy.size()), &c), 0);
  // A null handle is not recorded, so the destructor frees just what was really decoded.
  if (c != nullptr) certificates_.push_back(c);
  return c;
}

X509Crl* ChainCheckFixture::crl_of(const Bytes& der) {
  X509Crl* c = nullptr;
  EXPECT_EQ(CMS_ASN1(DecodeX509Crl)(der.data(), static_cast<uint32_t>(der.size()), &c), 0);
  if (c != nullptr) crls_.push_back(c);
  return c;
}

CrlChainNode* ChainCheckFixture::certificate_list(const std::vector<std::pair<Bytes, const char*>>& entries) {
  CrlChainNode* list = nullptr;
  for (const auto& [der, file] : entries) {
    CrlChainNode* node = cms::decode_and_add_certificate(&list, der.data(), static_cast<uint32_t>(der.size()));
    EXPECT_NE(node, nullptr);
    if (node != nullptr && file != nullptr) cms::set_node_file_name(node, path_of(file).c_str());
  }
  // Recorded after the loop because adding nodes sets the head; before it, the pointer would still
  // be null.
  certificate_lists_.push_back(list);
  return list;
}

CrlChainNode* ChainCheckFixture::crl_list(const std::vector<std::pair<Bytes, const char*>>& entries) {
  CrlChainNode* list = nullptr;
  for (const auto& [der, file] : entries) {
    // This handle goes to add_crl_node and is not put in crls_, so its release is left to the
    // list.
    X509Crl* crl = nullptr;
    EXPECT_EQ(CMS_ASN1(DecodeX509Crl)(der.data(), static_cast<uint32_t>(der.size()), &crl), 0);
    CrlChainNode* node = cms::add_crl_node(&list, crl);
    if (node != nullptr && file != nullptr) cms::set_node_file_name(node, path_of(file).c_str());
  }
  crl_lists_.push_back(list);
  return list;
}

std::vector<std::string> ChainCheckFixture::files_of(CrlChainNode* list) {
  std::vector<std::string> files;
  for (CrlChainNode* node = list; node != nullptr; node = node->next) {
    const std::string name = node->file_name == nullptr ? "-" : node->file_name;
    // Without a separator the search gives npos, and adding 1 wraps to 0, so "-" stays whole;
    // "dir/root.cer" becomes "root.cer".
    files.push_back(name.substr(name.find_last_of("\\/") + 1));
  }
  return files;
}

std::vector<int> ChainCheckFixture::statuses_of(CrlChainNode* list) {
  std::vector<int> statuses;
  for (CrlChainNode* node = list; node != nullptr; node = node->next) statuses.push_back(node->status);
  return statuses;
}

std::string ChainCheckFixture::log_bytes() const {
  const Bytes bytes = read("walk.log");
  return std::string(bytes.begin(), bytes.end());
}

std::string ChainCheckFixture::log_text() const {
  return platform::from_wide(platform::to_wide(log_bytes(), platform::CodePage::cp1251), platform::CodePage::utf8);
}

std::string in_1251(const std::string& utf8) {
  return platform::from_wide(platform::to_wide(utf8, platform::CodePage::utf8), platform::CodePage::cp1251);
}

}  // namespace cms_test
