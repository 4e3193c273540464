// Certificate and CRL lists loaded from file patterns: PEM and DER,
// certificates carried by signature files, adjacent duplicates, CRLs by
// validity, the accessors, freeing by kind, and a look-alike of a trusted
// certificate that must not take its place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/chains/chain_list.h"
#include "cms/cms_api.h"
#include "cms/tests/chain_fixture.h"

namespace {

using cms_test::chain_file;
using cms_test::ChainFixture;

// Owns one list of each kind and frees it with the function for that kind. A test that frees a
// list itself must set the member back to null, or the destructor would free it again.
class ChainLists : public ChainFixture {
 protected:
  ~ChainLists() override {
    FreeCertificateChain(certificates_);
    FreeCrlChain(crls_);
  }

  int load_certificates(const std::string& pattern) {
    return CreateCertificateOrCrlChainByPath(0, path_of(pattern).c_str(), &certificates_, 0);
  }
  // Mode 0 leaves out CRLs that are not valid now; mode 1 fails the whole load with 334 when it
  // meets one.
  int load_crls(const std::string& pattern, int mode) {
    return CreateCertificateOrCrlChainByPath(1, path_of(pattern).c_str(), &crls_, mode);
  }

  // The DER bytes and file name of each node in order.
  std::vector<std::vector<uint8_t>> bytes_of(CrlChainNode* list) {
    std::vector<std::vector<uint8_t>> all;
    for (CrlChainNode* node = list; node != nullptr; node = GetNextNode(node)) {
      uint32_t size = 0;
      // Asks for the length with no buffer, so that the second call gets one of the exact size.
      EXPECT_EQ(GetNodeBuffer(node, nullptr, &size), 0);
      std::vector<uint8_t> der(size);
      EXPECT_EQ(GetNodeBuffer(node, der.data(), &size), 0);
      all.push_back(der);
    }
    return all;
  }
  std::vector<std::string> names_of(CrlChainNode* list) {
    std::vector<std::string> names;
    for (CrlChainNode* node = list; node != nullptr; node = GetNextNode(node)) {
      const char* name = GetNodeFilename(node);
      // Keeps what follows the last separator of either kind. Without a separator find_last_of
      // gives npos, and adding 1 wraps to 0, so the whole name stays. A node not loaded from a
      // file shows as "(none)".
      names.push_back(name == nullptr ? "(none)" : std::string(name).substr(std::string(name).find_last_of("\\/") + 1));
    }
    return names;
  }

  CrlChainNode* certificates_ = nullptr;
  CrlChainNode* crls_ = nullptr;
};

TEST_F(ChainLists, PemAndDerCertificatesAndSignatureFilesEachGiveTheirNodes) {
  put("root.der", "a_root.der");
  put("inter.pem", "b_inter.pem");
  put("chain.p7b", "c_chain.p7b");
  put("one_attached.p7s", "d_signature.p7s");
  put("content.txt", "e_text.der");
  put("chain_pem.p7b", "f_chain.p7b");
  ASSERT_EQ(load_certificates("*.*"), 0);
  // chain.p7b: root, inter, user1; the signature: user1 then inter, as
  // openssl put them, its user1 folding into the node before it (the same
  // bytes, the later file's name); the text is passed over.
  const std::vector<std::string> names = names_of(certificates_);
  EXPECT_EQ(names, (std::vector<std::string>{"a_root.der", "b_inter.pem", "c_chain.p7b", "c_chain.p7b",
                                             "d_signature.p7s", "d_signature.p7s", "f_chain.p7b", "f_chain.p7b",
                                             "f_chain.p7b"}));
  const auto der = bytes_of(certificates_);
  // The files carry ten certificates: one, one, three, two and three. Only the user1 that ends
  // c_chain.p7b and the one that opens d_signature.p7s are neighbours with equal bytes, so one
  // fold leaves nine.
  ASSERT_EQ(der.size(), 9u);
  EXPECT_EQ(der[0], chain_file("root.der"));
  EXPECT_EQ(der[1], chain_file("inter.der"));
  EXPECT_EQ(der[4], chain_file("user1.der"));
  EXPECT_EQ(der[5], chain_file("inter.der"));
  EXPECT_EQ(GetSizeNodeList(certificates_), 9);
  EXPECT_EQ(GetSizeNodeList(GetNextNode(certificates_)), 8);
  EXPECT_EQ(GetLastNode(certificates_), GetLastNode(GetNextNode(certificates_)));
  EXPECT_EQ(GetNextNode(GetLastNode(certificates_)), nullptr);
  for (CrlChainNode* node = certificates_; node != nullptr; node = GetNextNode(node)) {
    // Loading alone leaves the status at -1.
    EXPECT_EQ(GetNodeStatus(node), -1);
    EXPECT_NE(GetNodeCertificate(node), nullptr);
    EXPECT_EQ(GetNodeCrl(node), nullptr);
  }
}

// Copies are compared by their decoded bytes, so the PEM text in b.der folds with the DER in
// a.der. The user1 in d.der has the intermediate between it and the earlier copy and keeps its own
// node: folding looks only at the neighbour.
TEST_F(ChainLists, AdjacentCopiesOfACertificateAreOneNodeNamedByTheLaterFile) {
  put("user1.der", "a.der");
  put("user1.pem", "b.der");
  put("inter.der", "c.der");
  put("user1.der", "d.der");
  ASSERT_EQ(load_certificates("*.der"), 0);
  EXPECT_EQ(names_of(certificates_), (std::vector<std::string>{"b.der", "c.der", "d.der"}));
}

// A pattern that matches nothing, or is empty or null, is a success with an empty list; only a
// missing place for the result is refused with 32.
TEST_F(ChainLists, EmptyPatternsMissingFilesAndArguments) {
  EXPECT_EQ(load_certificates("*.none"), 0);
  EXPECT_EQ(certificates_, nullptr);
  EXPECT_EQ(CreateCertificateOrCrlChainByPath(0, "", &certificates_, 0), 0);
  EXPECT_EQ(CreateCertificateOrCrlChainByPath(0, nullptr, &certificates_, 0), 0);
  EXPECT_EQ(certificates_, nullptr);
  EXPECT_EQ(CreateCertificateOrCrlChainByPath(0, path_of("*").c_str(), nullptr, 0), 32);
  EXPECT_EQ(GetNextNode(nullptr), nullptr);
  EXPECT_EQ(GetLastNode(nullptr), nullptr);
  EXPECT_EQ(GetSizeNodeList(nullptr), 0);
  EXPECT_EQ(GetNodeFilename(nullptr), nullptr);
  uint32_t size = 0;
  EXPECT_EQ(GetNodeBuffer(nullptr, nullptr, &size), 32);
  EXPECT_EQ(GetNodePemBuffer(nullptr, nullptr, &size), 32);
  CrlChainNode stranger{};
  // A kind that is neither certificate nor CRL. Functions that return a code answer 307 for such a
  // node, and those that return a pointer answer null.
  stranger.kind = 0x12345678;
  EXPECT_EQ(GetNodeBuffer(&stranger, nullptr, &size), 307);
  EXPECT_EQ(GetNodePemBuffer(&stranger, nullptr, &size), 307);
  EXPECT_EQ(GetNodeCertificate(&stranger), nullptr);
  EXPECT_EQ(GetNodeFilename(&stranger), nullptr);
}

// The load judges validity by the machine's clock, so the out-of-date b.crl drops out of the list
// without an error in mode 0.
TEST_F(ChainLists, CrlsByValidityNow) {
  put("crl_inter.der", "a.crl");
  put("crl_old.der", "b.crl");
  put("crl_root.der", "c.crl");
  ASSERT_EQ(load_crls("*.crl", 0), 0);
  EXPECT_EQ(names_of(crls_), (std::vector<std::string>{"a.crl", "c.crl"}));
  EXPECT_EQ(bytes_of(crls_)[0], chain_file("crl_inter.der"));
  EXPECT_NE(GetNodeCrl(crls_), nullptr);
  EXPECT_EQ(GetNodeCertificate(crls_), nullptr);

  // Starts as a junk pointer so that the null found afterwards must have been written by the
  // failing call. The same is done for the next load.
  CrlChainNode* strict = reinterpret_cast<CrlChainNode*>(1);
  EXPECT_EQ(CreateCertificateOrCrlChainByPath(1, path_of("*.crl").c_str(), &strict, 1), 334);
  EXPECT_EQ(strict, nullptr);

  // Text among CRLs fails the load with 337 even in mode 0, unlike the certificate load, which
  // passes over the same file.
  put("content.txt", "d.crl");
  CrlChainNode* broken = reinterpret_cast<CrlChainNode*>(1);
  EXPECT_EQ(CreateCertificateOrCrlChainByPath(1, path_of("*.crl").c_str(), &broken, 0), 337);
  EXPECT_EQ(broken, nullptr);
}

TEST_F(ChainLists, CrlValidityAtGivenTimes) {
  X509Crl* crl = nullptr;
  std::vector<uint8_t> der = chain_file("crl_inter.der");
  ASSERT_EQ(CMS_ASN1(DecodeX509Crl)(der.data(), static_cast<uint32_t>(der.size()), &crl), 0);
  // With times at noon the first two calls pin the start to within a day: 2023-12-31 is too early
  // and 2024-01-01 is accepted. The end is only known to lie between the two later dates.
  EXPECT_EQ(CheckCrlTimeElapsed(time(2023, 12, 31), crl), 334);
  EXPECT_EQ(CheckCrlTimeElapsed(time(2024, 1, 1), crl), 0);
  EXPECT_EQ(CheckCrlTimeElapsed(time(2030, 6, 1), crl), 0);
  EXPECT_EQ(CheckCrlTimeElapsed(time(2039, 1, 2), crl), 334);
  EXPECT_EQ(CheckCrlTimeElapsed(nullptr, crl), 0);  // now
  EXPECT_EQ(CheckCrlTimeElapsed(time(2030, 6, 1), nullptr), 32);
  // Decoded by the test itself, so the fixture does not free it.
  CMS_ASN1(FreeX509Crl)(crl);
}

TEST_F(ChainLists, NodeBuffersAsDerAndPem) {
  put("user1.pem", "user.pem");
  put("crl_root.der", "root.crl");
  ASSERT_EQ(load_certificates("user.pem"), 0);
  ASSERT_EQ(load_crls("root.crl", 1), 0);
  struct Case {
    CrlChainNode* node;
    const char* der_file;
    const char* label;
  };
  for (const Case& c : {Case{certificates_, "user1.der", "-----BEGIN CERTIFICATE-----"},
                        Case{crls_, "crl_root.der", "-----BEGIN CRL-----"}}) {
    SCOPED_TRACE(c.der_file);
    uint32_t size = 0;
    ASSERT_EQ(GetNodePemBuffer(c.node, nullptr, &size), 0);
    const uint32_t pem_length = size;
    std::vector<uint8_t> pem(pem_length);
    // One byte too few must give 49 and put the needed length back into size, which is why the
    // next call can use the variable without setting it again.
    size = pem_length - 1;
    EXPECT_EQ(GetNodePemBuffer(c.node, pem.data(), &size), 49);
    EXPECT_EQ(size, pem_length);
    ASSERT_EQ(GetNodePemBuffer(c.node, pem.data(), &size), 0);
    const std::string text(pem.begin(), pem.begin() + size);
    EXPECT_EQ(text.rfind(c.label, 0), 0u) << text;
    uint32_t der_size = 0;
    ASSERT_EQ(CMS_ASN1(DecodePem)(pem.data(), size, nullptr, &der_size), 0);
    std::vector<uint8_t> der(der_size);
    ASSERT_EQ(CMS_ASN1(DecodePem)(pem.data(), size, der.data(), &der_size), 0);
    // Cut to the length reported by the decoding call, since the earlier query need not be exact.
    der.resize(der_size);
    EXPECT_EQ(der, chain_file(c.der_file));
    EXPECT_EQ(GetNodePemBuffer(c.node, pem.data(), nullptr), 32);
  }
}

TEST_F(ChainLists, FreeingAListOfTheOtherKindFreesNothing) {
  put("crl_root.der", "root.crl");
  put("root.der", "root.der");
  ASSERT_EQ(load_crls("root.crl", 0), 0);
  ASSERT_EQ(load_certificates("root.der"), 0);
  // The wrong function returns 1 and leaves the list alone, so the size read below is still valid
  // and the right function can free it afterwards.
  EXPECT_EQ(FreeCertificateChain(crls_), 1);
  EXPECT_EQ(FreeCrlChain(certificates_), 1);
  EXPECT_EQ(GetSizeNodeList(crls_), 1);  // still whole
  EXPECT_EQ(FreeCrlChain(crls_), 0);
  crls_ = nullptr;
  EXPECT_EQ(FreeCertificateChain(nullptr), 0);
}

// A certificate with the trusted root's issuer and serial number but other
// bytes (here its signature changed) arrives with a signature; the trusted
// root comes from its file. Merged into one pool, each keeps its own node,
// and the trusted file's name stays with the trusted bytes.
TEST_F(ChainLists, LookAlikeOfATrustedCertificateKeepsItsOwnNode) {
  std::vector<uint8_t> forged = chain_file("root.der");
  // The fifth byte from the end is inside the signature, which closes a certificate's DER. Issuer
  // and serial number stay equal to the root's.
  forged[forged.size() - 5] ^= 0x55;
  CrlChainNode* carried = nullptr;
  ASSERT_NE(cms::decode_and_add_certificate(&carried, forged.data(), static_cast<uint32_t>(forged.size())), nullptr);
  // The comparison returns 0 for a match, shown first on a certificate against itself. The forged
  // and the real root match as well, so this comparison cannot tell them apart; the merge has to
  // look at the bytes.
  EXPECT_EQ(cms::same_issuer_and_serial(static_cast<Certificate*>(carried->object),
                                        static_cast<Certificate*>(carried->object)),
            0);
  put("root.der", "trusted_root.der");
  ASSERT_EQ(load_certificates("trusted_root.der"), 0);
  EXPECT_EQ(cms::same_issuer_and_serial(static_cast<Certificate*>(carried->object),
                                        static_cast<Certificate*>(certificates_->object)),
            0);

  CrlChainNode* pool = nullptr;
  // Merging leaves the source list whole and gives the pool nodes of its own. That is why pool and
  // carried are both freed below, and certificates_ later by the destructor, without freeing a
  // node twice.
  cms::merge_certificate_lists(&pool, carried);
  cms::merge_certificate_lists(&pool, certificates_);
  EXPECT_EQ(names_of(pool), (std::vector<std::string>{"(none)", "trusted_root.der"}));
  const auto der = bytes_of(pool);
  ASSERT_EQ(der.size(), 2u);
  EXPECT_EQ(der[0], forged);
  EXPECT_EQ(der[1], chain_file("root.der"));

  // The same bytes merged again still fold into the last node.
  cms::merge_certificate_lists(&pool, certificates_);
  EXPECT_EQ(GetSizeNodeList(pool), 2);
  FreeCertificateChain(pool);
  FreeCertificateChain(carried);
}

}  // namespace
