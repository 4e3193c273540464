/*
 * Reads files of the set from WALK_PKI_DIR, decodes them and hands tests raw pointers, which the
 * fixture records in four vectors, one for each kind of release. The destructor walks those
 * vectors, so a test must not free what it gets here. Checks use EXPECT rather than ASSERT: a bad
 * file is reported by name and the test goes on, possibly with a null pointer or a shorter list.
 */
#include "cms/tests/walk_set_fixture.h"

#include <fstream>
#include <iterator>

#include "cms/binding/asn1_binding.h"
#include "cms/chains/chain_list.h"
#include "platform/codepage.h"

namespace cms_test {

// A missing file and an empty one end alike, with a failed expectation and an empty vector. Binary
// mode keeps the bytes from newline translation on Windows.
std::vector<uint8_t> walk_file(const std::string& name) {
  std::ifstream in(std::string(WALK_PKI_DIR) + "/" + name, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

std::string cp1251_of(const std::string& utf8) {
  return platform::from_wide(platform::to_wide(utf8, platform::CodePage::utf8), platform::CodePage::cp1251);
}

WalkSetFixture::~WalkSetFixture() {
  for (CrlChainNode* list : certificate_lists_) FreeCertificateChain(list);
  for (CrlChainNode* list : crl_lists_) FreeCrlChain(list);
  for (Certificate* c : certificates_) CMS_ASN1(FreeCertificate)(c);
  for (X509Crl* c : crls_) CMS_ASN1(FreeX509Crl)(c);
}

void WalkSetFixture::put_walk(const std::string& from, const std::string& as) { put_bytes(walk_file(from), as); }

Certificate* WalkSetFixture::certificate(const std::string& name) {
  std::vector<uint8_t> der = walk_file(name);
  Certificate* c = nullptr;
  EXPECT_EQ(CMS_ASN1(DecodeCertificate)(der.data(), static_cast<uint32_t>(der.size()), &c), 0) << name;
  // Recorded only when an object was made, so the destructor meets no nulls in this vector.
  if (c != nullptr) certificates_.push_back(c);
  return c;
}

X509Crl* WalkSetFixture::crl(const std::string& name) {
  const std::vector<uint8_t> der = walk_file(name);
  X509Crl* c = nullptr;
  EXPECT_EQ(CMS_ASN1(DecodeX509Crl)(der.data(), static_cast<uint32_t>(der.size()), &c), 0) << name;
  if (c != nullptr) crls_.push_back(c);
  return c;
}

CrlChainNode* WalkSetFixture::certificate_list(const WalkEntries& entries) {
  CrlChainNode* list = nullptr;
  for (const auto& [name, file] : entries) {
    const std::vector<uint8_t> der = walk_file(name);
    CrlChainNode* node = cms::decode_and_add_certificate(&list, der.data(), static_cast<uint32_t>(der.size()));
    EXPECT_NE(node, nullptr) << name;
    if (node != nullptr && file != nullptr) {
      EXPECT_TRUE(cms::set_node_file_name(node, cp1251_of(file).c_str()));
    }
  }
  // Stored after the loop because adding through &list sets the head; before the loop it is still
  // null.
  certificate_lists_.push_back(list);
  return list;
}

CrlChainNode* WalkSetFixture::crl_list(const WalkEntries& entries) {
  CrlChainNode* list = nullptr;
  for (const auto& [name, file] : entries) {
    const std::vector<uint8_t> der = walk_file(name);
    X509Crl* c = nullptr;
    EXPECT_EQ(CMS_ASN1(DecodeX509Crl)(der.data(), static_cast<uint32_t>(der.size()), &c), 0) << name;
    // Unlike crl(), this leaves the decoded CRL out of crls_, so the destructor reaches it through
    // the list alone.
    CrlChainNode* node = c != nullptr ? cms::add_crl_node(&list, c) : nullptr;
    EXPECT_NE(node, nullptr) << name;
    if (node != nullptr && file != nullptr) {
      EXPECT_TRUE(cms::set_node_file_name(node, cp1251_of(file).c_str()));
    }
  }
  crl_lists_.push_back(list);
  return list;
}

std::string WalkSetFixture::log_bytes() const {
  std::ifstream in(log_path(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reverses cp1251_of, so a test can look for a Cyrillic line with a UTF-8 literal.
std::string WalkSetFixture::log_text() const {
  return platform::from_wide(platform::to_wide(log_bytes(), platform::CodePage::cp1251), platform::CodePage::utf8);
}

}  // namespace cms_test
