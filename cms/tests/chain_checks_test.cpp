// The single checks under the chain walk, on the committed chain set made by
// OpenSSL's GOST engine (its signatures are the outside referee): signatures
// with a certificate's key on each parameter set, validity windows, issuers
// of certificates and CRLs with the right to issue, the issuer search in one
// list, the trusted keys of a root, and a certificate against one CRL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/cms_api.h"
#include "cms/chains/issuer_check.h"
#include "cms/tests/chain_check_fixture.h"
#include "testing/test_vectors.h"

namespace {

using cms_test::Bytes;
using cms_test::chain_file;
using cms_test::patched;

// The helpers take a decoded certificate apart into the two inputs of a signature check, the
// signed part and the signature, so a test can pair them with the key of any signer, right or
// wrong.
class ChainChecks : public cms_test::ChainCheckFixture {
 protected:
  // The first call has no buffer and only reports the length; the second fills a buffer of exactly
  // that size. The same variable carries the size in and out.
  static Bytes signed_part(Certificate* c) {
    uint32_t size = 0;
    EXPECT_EQ(CMS_ASN1(GetCertificateToBeSignedPart)(c, nullptr, &size), 0);
    Bytes out(size);
    EXPECT_EQ(CMS_ASN1(GetCertificateToBeSignedPart)(c, out.data(), &size), 0);
    return out;
  }
  // One call is enough here because the buffer starts at the 64 bytes that the checks below pass
  // as the signature length. The final resize keeps just what the call reported, so a shorter
  // signature would not be padded with zeros.
  static Bytes signature_of(Certificate* c) {
    uint32_t size = 64;
    Bytes out(size);
    EXPECT_EQ(CMS_ASN1(GetCertificateSignature)(c, out.data(), &size), 0);
    out.resize(size);
    return out;
  }
};

// The intermediate with its extensions changed (its own signature no longer
// matters here: it is only ever the candidate).
const std::string kInterCa = "30030101ff";           // basicConstraints cA TRUE
// The last byte holds the usage bits: 0x04 is keyCertSign and 0x02 is cRLSign, which together make
// 06. The byte before it counts the unused low bits, so it has to change with the value: 0204
// leaves keyCertSign alone, 0102 leaves cRLSign alone.
const std::string kInterUsage = "040403020106";      // keyCertSign, cRLSign
// Covers the extension's identifier and the first two bytes of its value. Changing 0e to 63 makes
// the extension an unknown one, as if it were absent, while changing e182 to e183 keeps it but
// with another value.
const std::string kInterSki = "0603551d0e04160414e182";

// The replacements used with this are as long as the text they replace, so the DER lengths around
// them stay right and the certificate still decodes. A replacement of another length would test
// the decoder instead of the issuer rules.
Bytes inter_with(const std::string& from, const std::string& to) { return patched(chain_file("inter.der"), from, to); }

// Each pair goes through every way of naming the signer: a decoded certificate, its DER bytes, its
// PEM text, and a hash made beforehand. All must give the same result, 0 for the real signer and 2
// for another key, whichever parameter set that key is on.
TEST_F(ChainChecks, SignaturesCheckWithTheIssuersKeyOnItsOwnParameterSet) {
  struct Case {
    const char* certificate;
    const char* signer;
    int result;
  } cases[] = {
      {"user1.der", "inter.der", 0},   // the intermediate's key is on B
      {"user2.der", "inter.der", 0},
      {"inter.der", "root.der", 0},    // the root's on A
      {"root.der", "root.der", 0},
      {"user1.der", "root.der", 2},
      {"inter.der", "user2.der", 2},   // a key on C
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.certificate) + " by " + c.signer);
    Certificate* checked = certificate(c.certificate);
    Certificate* signer = certificate(c.signer);
    const Bytes data = signed_part(checked);
    const Bytes signature = signature_of(checked);
    EXPECT_EQ(CheckBufferSign(data.data(), static_cast<uint32_t>(data.size()), signature.data(), 64, signer), c.result);
    for (const char* form : {".der", ".pem"}) {
      // Swaps the four characters of the extension: "inter.der" has 9, so 4 characters from
      // position 5 are replaced and ".pem" gives "inter.pem". This needs each signer name in the
      // table to end in a four-character extension.
      const Bytes encoded = chain_file(std::string(c.signer).replace(std::strlen(c.signer) - 4, 4, form));
      EXPECT_EQ(CheckBufferSign2(data.data(), static_cast<uint32_t>(data.size()), signature.data(), 64,
                                 encoded.data(), static_cast<uint32_t>(encoded.size())),
                c.result)
          << form;
    }
    // The same over the GOST R 34.11-94 hash the library computes.
    uint8_t hash[32];
    // Goes in as the room in the hash buffer, so it must be set before the call.
    int hash_length = sizeof hash;
    ASSERT_EQ(GetHashByBuffer(data.data(), static_cast<int>(data.size()), hash, &hash_length), 0);
    EXPECT_EQ(ValtrumSign(hash, 32, signature.data(), 64, signer), c.result);
    const Bytes der = chain_file(c.signer);
    EXPECT_EQ(ValtrumSign2(hash, 32, signature.data(), 64, der.data(), static_cast<uint32_t>(der.size())), c.result);
    // One changed bit of the hash must spoil even a right signature. For the cases that already
    // gave 2 the result simply stays 2.
    hash[5] ^= 1;
    EXPECT_EQ(ValtrumSign(hash, 32, signature.data(), 64, signer), 2);
  }
}

// A null argument gives 32, and a key whose algorithm is not supported gives 317, distinct from
// the 2 of a signature that fails to verify.
TEST_F(ChainChecks, SignatureChecksRefuseMissingArgumentsAndKeysOfOtherAlgorithms) {
  Certificate* inter = certificate("inter.der");
  Certificate* user1 = certificate("user1.der");
  const Bytes data = signed_part(user1);
  const Bytes signature = signature_of(user1);
  const uint32_t n = static_cast<uint32_t>(data.size());
  EXPECT_EQ(CheckBufferSign(nullptr, n, signature.data(), 64, inter), 32);
  EXPECT_EQ(CheckBufferSign(data.data(), n, nullptr, 64, inter), 32);
  EXPECT_EQ(CheckBufferSign(data.data(), n, signature.data(), 64, nullptr), 32);
  // The signed part merely stands in for a 32-byte hash here; its content does not matter, since
  // the missing signer is refused.
  EXPECT_EQ(ValtrumSign(data.data(), 32, signature.data(), 64, nullptr), 32);
  EXPECT_EQ(CheckBufferSign2(data.data(), n, signature.data(), 64, nullptr, 0), 32);
  // The intermediate's key algorithm 1.2.643.2.2.19 turned into 1.2.643.2.2.21.
  Certificate* other = certificate_of(patched(chain_file("inter.der"), "06062a8503020213", "06062a8503020215"));
  EXPECT_EQ(CheckBufferSign(data.data(), n, signature.data(), 64, other), 317);
  // The changed identifier leaves the candidate's name and rights as they were, so the issuer
  // check gets as far as the key and hands on the same 317 instead of answering 321.
  EXPECT_EQ(CheckCertificateByCertificate(time(2025, 1, 1), user1, other), 317);
}

// The checks the other exports build on work outside a checking export too,
// each then in a context of its own.
TEST_F(ChainChecks, AnIssuerCheckOutsideAnExportOpensItsOwnContext) {
  EXPECT_EQ(cms::check_certificate_by_certificate(time(2025, 6, 1), certificate("user1.der"), certificate("inter.der")),
            0);
  // A signature failure must come back as 2 on this path as well, and the successful call after it
  // shows that the failure does not disturb a later check.
  EXPECT_EQ(cms::check_certificate_by_certificate(
                time(2025, 6, 1), certificate_of(patched(chain_file("user1.der"), "72c4bd62", "72c4bd63")),
                certificate("inter.der")),
            2);
  // The root's key is on set A while the intermediate's is on B, so calls made one after another
  // have to work with different parameter sets.
  EXPECT_EQ(cms::check_certificate_by_certificate(time(2025, 6, 1), certificate("inter.der"), certificate("root.der")),
            0);
}

// The fixture's times are at noon, so each edge is bracketed by two noons a day apart: 2020-12-31
// is refused and 2021-01-01 accepted, then 2030-12-31 accepted and 2031-01-01 refused.
TEST_F(ChainChecks, ValidityWindowsAtTheirEdges) {
  Certificate* user1 = certificate("user1.der");
  struct Case {
    int year, month, day;
    int result;
  } cases[] = {{2020, 12, 31, 327}, {2021, 1, 1, 0}, {2030, 12, 31, 0}, {2031, 1, 1, 327}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(CheckCertificateTimeElapsed(time(c.year, c.month, c.day), user1), c.result);
  }
  EXPECT_EQ(CheckCertificateTimeElapsed(nullptr, certificate("root.der")), 0);  // now, within 2020..2040
  EXPECT_EQ(CheckCertificateTimeElapsed(time(2025, 1, 1), nullptr), 32);
}

// A wrong name and a missing right to issue share the code 321. The root's key does not verify
// user1's signature either, yet that pair gives 321 and not 2, so the name decides before the
// signature. An extension that is present can forbid issuing, but a candidate with neither
// basicConstraints nor key usage is accepted.
TEST_F(ChainChecks, IssuersOfCertificatesByNameSignatureRightToIssueAndTime) {
  struct Case {
    const char* name;
    Bytes certificate;
    Bytes candidate;
    int year;
    int result;
  } cases[] = {
      {"issuer", chain_file("user1.der"), chain_file("inter.der"), 2025, 0},
      {"root of the intermediate", chain_file("inter.der"), chain_file("root.der"), 2025, 0},
      {"self-signed root", chain_file("root.der"), chain_file("root.der"), 2025, 0},
      {"other name", chain_file("user1.der"), chain_file("root.der"), 2025, 321},
      {"expired", chain_file("user1.der"), chain_file("inter.der"), 2032, 327},
      {"wrong signature", patched(chain_file("user1.der"), "72c4bd62", "72c4bd63"), chain_file("inter.der"), 2025, 2},
      {"cA FALSE", chain_file("user1.der"), inter_with(kInterCa, "3003010100"), 2025, 321},
      {"no keyCertSign", chain_file("user1.der"), inter_with(kInterUsage, "040403020102"), 2025, 321},
      {"digitalSignature only", chain_file("user1.der"), inter_with(kInterUsage, "040403020780"), 2025, 321},
      {"keyCertSign only", chain_file("user1.der"), inter_with(kInterUsage, "040403020204"), 2025, 0},
      {"neither extension",
       chain_file("user1.der"),
       patched(inter_with("0603551d130101ff", "0603551d630101ff"), "0603551d0f0101ff", "0603551d640101ff"), 2025, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The altered candidates keep the intermediate's name and key, so user1's signature still
    // verifies under them and a 321 can come only from the changed extension.
    EXPECT_EQ(CheckCertificateByCertificate(time(c.year, 6, 1), certificate_of(c.certificate),
                                            certificate_of(c.candidate)),
              c.result);
  }
  EXPECT_EQ(CheckCertificateByCertificate(time(2025, 1, 1), nullptr, certificate("inter.der")), 32);
  EXPECT_EQ(CheckCertificateByCertificate(time(2025, 1, 1), certificate("user1.der"), nullptr), 32);
}

// The usage bit that counts is the opposite one from certificates: cRLSign alone passes here and
// keyCertSign alone gives 321. The key identifier adds two outcomes, 322 when the candidate has
// none and 321 when it differs from the one the CRL names.
TEST_F(ChainChecks, IssuersOfCrlsByNameKeyIdentifierRightToSignAndTime) {
  struct Case {
    const char* name;
    Bytes crl;
    Bytes candidate;
    int year;
    int result;
  } cases[] = {
      {"issuer", chain_file("crl_inter.der"), chain_file("inter.der"), 2025, 0},
      {"root's", chain_file("crl_root.der"), chain_file("root.der"), 2025, 0},
      {"other name", chain_file("crl_inter.der"), chain_file("root.der"), 2025, 321},
      {"after nextUpdate", chain_file("crl_inter.der"), chain_file("inter.der"), 2039, 334},
      {"old CRL", chain_file("crl_old.der"), chain_file("inter.der"), 2025, 334},
      {"no subject key identifier", chain_file("crl_inter.der"), inter_with(kInterSki, "0603551d6304160414e182"),
       2025, 322},
      {"other subject key identifier", chain_file("crl_inter.der"), inter_with(kInterSki, "0603551d0e04160414e183"),
       2025, 321},
      {"cA FALSE", chain_file("crl_inter.der"), inter_with(kInterCa, "3003010100"), 2025, 321},
      {"no cRLSign", chain_file("crl_inter.der"), inter_with(kInterUsage, "040403020204"), 2025, 321},
      {"cRLSign only", chain_file("crl_inter.der"), inter_with(kInterUsage, "040403020102"), 2025, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckCrlByCertificate(time(c.year, 6, 1), crl_of(c.crl), certificate_of(c.candidate)), c.result);
  }
  Bytes forged = chain_file("crl_inter.der");
  // The signature is the last element of a CRL's DER, so the seventh byte from the end lies inside
  // it. Name, key identifier and dates stay intact, which leaves 2 as the only fitting result.
  forged[forged.size() - 7] ^= 0x10;
  EXPECT_EQ(CheckCrlByCertificate(time(2025, 6, 1), crl_of(forged), certificate("inter.der")), 2);
  EXPECT_EQ(CheckCrlByCertificate(time(2025, 6, 1), nullptr, certificate("inter.der")), 32);
}

// A candidate refused with 321 is forgotten, while one that fails later, by signature or time, is
// remembered with its code. The search goes on after a near miss, and a full match ends it with 0.
TEST_F(ChainChecks, IssuerSearchTakesTheFirstIssuerElseTheLastNearMiss) {
  const cms_test::TestSigner stranger = cms_test::make_test_signer(7, 2);
  // Keeps the intermediate's name and rights but carries a stranger's key, so it passes for the
  // issuer until the signature is checked.
  const Bytes inter_other_key = cms_test::with_key(chain_file("inter.der"), stranger);
  const Bytes inter_no_authority = inter_with(kInterCa, "3003010100");
  // The right issuer is put last, behind every kind of wrong candidate, so a search that stopped
  // at the first matching name would not reach it. It is the fifth node, hence the four steps of
  // next in the checks below.
  CrlChainNode* pool = certificate_list({{chain_file("root.der"), "a_root.der"},
                                         {inter_no_authority, "b_user_like.der"},
                                         {inter_other_key, "c_other_key.der"},
                                         {chain_file("user2.der"), nullptr},
                                         {chain_file("inter.der"), "d_inter.der"}});
  Certificate* user1 = certificate("user1.der");
  Certificate* issuer = nullptr;
  const char* file = nullptr;
  // Past the candidate that may not issue and the one with another key.
  EXPECT_EQ(CheckCertificateByChain(time(2025, 6, 1), user1, pool, &issuer, &file), 0);
  EXPECT_EQ(issuer, pool->next->next->next->next->object);
  EXPECT_EQ(files_of(pool->next->next->next->next)[0], "d_inter.der");
  EXPECT_STREQ(file, pool->next->next->next->next->file_name);
  // Expired: the last near miss (the right issuer, 327).
  EXPECT_EQ(CheckCertificateByChain(time(2032, 6, 1), user1, pool, &issuer, &file), 327);
  EXPECT_EQ(issuer, pool->next->next->next->next->object);
  // Without the right issuer the other key's wrong signature is remembered.
  CrlChainNode* near = certificate_list({{inter_other_key, "c_other_key.der"}, {chain_file("root.der"), nullptr}});
  // The intermediate with the other key gives 2 and the root after it gives 321. Since the root is
  // no near miss, it must not displace the node already remembered.
  EXPECT_EQ(CheckCertificateByChain(time(2025, 6, 1), user1, near, &issuer, &file), 2);
  EXPECT_EQ(issuer, near->object);
  CrlChainNode* none = certificate_list({{chain_file("root.der"), "a_root.der"}, {inter_no_authority, nullptr}});
  // Both candidates are refused with 321, so nothing is remembered and the answer is 326. The
  // outputs still hold values from the call before, so finding them null shows that the search
  // clears them.
  EXPECT_EQ(CheckCertificateByChain(time(2025, 6, 1), user1, none, &issuer, &file), 326);
  EXPECT_EQ(issuer, nullptr);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(CheckCertificateByChain(time(2025, 6, 1), user1, nullptr, &issuer, &file), 326);

  // The qualifier is needed because the new variable hides the fixture's method of the same name
  // within its own initializer.
  X509Crl* crl = this->crl("crl_inter.der");
  EXPECT_EQ(CheckCrlByChain(time(2025, 6, 1), crl, pool, &issuer, &file), 0);
  EXPECT_EQ(issuer, pool->next->next->next->next->object);
  EXPECT_EQ(CheckCrlByChain(time(2039, 6, 1), crl, pool, &issuer, &file), 334);
  EXPECT_EQ(issuer, pool->next->next->next->next->object);
  // The second candidate has the issuer's name but cA FALSE, so it counts as no issuer for a CRL
  // either.
  EXPECT_EQ(CheckCrlByChain(time(2025, 6, 1), crl, none, &issuer, &file), 326);
}

// The same argument takes either one bare 64-byte key or a whole base image. A bare key has no
// identifier of its own, so a match reports the fixed text USERKEY.
TEST_F(ChainChecks, RootAgainstTrustedKeysOfABaseOrOneBareKey) {
  Certificate* root = certificate("root.der");
  const Bytes root_key = cms_test::public_key_of(chain_file("root.der"));
  const Bytes inter_key = cms_test::public_key_of(chain_file("inter.der"));
  char id[100] = {};
  int id_length = sizeof id;
  // A bare key is taken with the root's own set (A), not the context's B.
  EXPECT_EQ(CheckCertificateByBok(time(2025, 6, 1), root, root_key.data(), 64, id, &id_length), 0);
  EXPECT_STREQ(id, "USERKEY");
  EXPECT_EQ(CheckCertificateByBok(time(2025, 6, 1), root, inter_key.data(), 64, nullptr, nullptr), 2);
  // A look-alike root on set C checks with its own bare key.
  const cms_test::TestSigner c_signer = cms_test::make_test_signer(3, 3);
  // Both the key and the parameter set identifier change, from 01 to 03 in its last byte, and each
  // would break the root's own signature. The certificate is therefore signed again at the end,
  // after the changes, with the new key.
  const Bytes root_on_c = cms_test::signed_by(
      patched(cms_test::with_key(chain_file("root.der"), c_signer), "2a850302022301", "2a850302022303"), c_signer);
  EXPECT_EQ(CheckCertificateByBok(time(2025, 6, 1), certificate_of(root_on_c), c_signer.x509_key.data(), 64, nullptr,
                                  nullptr),
            0);

  // A base image: the first key that verifies gives its identifier (866).
  const std::string root_id_866 = "\x8a\xae\xe0\xad\xa5\xa2\xae\xa9";  // "Корневой"
  // The intermediate's key stands first and does not verify the root, so success needs the search
  // to go on to the second key.
  const Bytes base = cms_test::base_image({{inter_key, 2, "inter"}, {root_key, 1, root_id_866}});
  // Buffer and length are reset before each call that reads them back, otherwise an identifier
  // left by the previous call could pass for a new one.
  std::memset(id, 0, sizeof id);
  id_length = sizeof id;
  EXPECT_EQ(CheckCertificateByBok(time(2025, 6, 1), root, base.data(), static_cast<uint32_t>(base.size()), id,
                                  &id_length),
            0);
  EXPECT_EQ(std::string(id), root_id_866);
  std::memset(id, 0, sizeof id);
  id_length = sizeof id;
  // The key verifies but the root is out of date in 2041. The identifier is still filled in beside
  // the error, so a caller can tell which trusted key was meant.
  EXPECT_EQ(CheckCertificateByBok(time(2041, 6, 1), root, base.data(), static_cast<uint32_t>(base.size()), id,
                                  &id_length),
            327);
  EXPECT_EQ(std::string(id), root_id_866);
  const Bytes without = cms_test::base_image({{inter_key, 2, "inter"}});
  std::memset(id, 0, sizeof id);
  id_length = sizeof id;
  // Only failure is required here, not a particular code; the identifier must stay empty because
  // no key matched.
  EXPECT_NE(CheckCertificateByBok(time(2025, 6, 1), root, without.data(), static_cast<uint32_t>(without.size()), id,
                                  &id_length),
            0);
  EXPECT_EQ(id[0], '\0');
  EXPECT_EQ(CheckCertificateByBok(time(2025, 6, 1), root, nullptr, 64, nullptr, nullptr), 32);
  EXPECT_EQ(CheckCertificateByBok(time(2025, 6, 1), nullptr, root_key.data(), 64, nullptr, nullptr), 32);
}

// Without a revocation time any listing counts. With one, a listing counts only if that time is
// not before the revocation: 28 February gives 0 and 1 March gives 332. A CRL from another issuer
// gives 0 too, so 0 alone does not prove that the right CRL was used.
TEST_F(ChainChecks, CertificateAgainstOneCrlWithTheRevocationTimeRule) {
  // user2 is listed in the intermediate's CRL, revoked on 2025-03-01.
  struct Case {
    const char* name;
    const char* certificate;
    const char* crl;
    int year;
    LibraryTime* revocation_time;
    int result;
  } cases[] = {
      {"listed", "user2.der", "crl_inter.der", 2026, nullptr, 332},
      {"signed before the revocation", "user2.der", "crl_inter.der", 2026, time(2025, 2, 28), 0},
      {"signed after the revocation", "user2.der", "crl_inter.der", 2026, time(2025, 3, 1), 332},
      {"not listed", "user1.der", "crl_inter.der", 2026, nullptr, 0},
      {"another issuer's CRL", "user2.der", "crl_root.der", 2026, nullptr, 0},
      {"CRL out of date", "user2.der", "crl_old.der", 2026, nullptr, 334},
      {"certificate out of date", "user2.der", "crl_inter.der", 2032, nullptr, 327},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A value no entry can have, to show whether the call wrote the index. It is set on 332 alone,
    // to 0 for user2's entry, and remains -5 after every other result.
    int index = -5;
    EXPECT_EQ(CheckCertificateByCrl(time(c.year, 6, 1), c.revocation_time, certificate(c.certificate), crl(c.crl),
                                    &index),
              c.result);
    EXPECT_EQ(index, c.result == 332 ? 0 : -5);
  }
  EXPECT_EQ(CheckCertificateByCrl(time(2026, 6, 1), nullptr, nullptr, crl("crl_inter.der"), nullptr), 32);
}

}  // namespace
