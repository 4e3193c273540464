// The chain walk over the committed chain set: a trusted root with and
// without trusted keys, roots that came with the signature (the look-alike
// of the trusted root among them), issuers that may not issue, expiry and
// wrong signatures, a loop of two certificates signed by each other, CRL
// walks, the trusted-first order, and the Russian report in code page 1251.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/chains/chain_walk.h"
#include "cms/cms_api.h"
#include "cms/checking/check_call.h"
#include "cms/tests/chain_check_fixture.h"
#include "platform/codepage.h"

namespace {

using cms_test::Bytes;
using cms_test::chain_file;
using cms_test::in_1251;
using cms_test::patched;

// Runs the exported checks and keeps the result chain of the last certificate walk, so that a test
// can compare its statuses and file names. The log is not removed between the walks of one test:
// reports pile up, and a search in the log covers all the walks so far.
class ChainWalk : public cms_test::ChainCheckFixture {
 protected:
  ~ChainWalk() override { FreeCertificateChain(chain_); }

  // Walks from a certificate on the first of June of the given year. The 1 after the time goes
  // with a certificate; the CRL test passes 0 there and a CRL in the next place. An empty base
  // becomes a null pointer with length 0, which means a walk without trusted keys.
  int walk_certificate(Certificate* certificate, CrlChainNode* extra, CrlChainNode* trusted, const Bytes& base = {},
                       int year = 2026) {
    // Each walk replaces the chain of the previous one, so statuses read from chain_ must be
    // compared before the next walk.
    FreeCertificateChain(chain_);
    chain_ = nullptr;
    return CheckCertificateOrCrlByChains(time(year, 6, 1), 1, nullptr, certificate, extra, trusted,
                                         base.empty() ? nullptr : base.data(), static_cast<uint32_t>(base.size()),
                                         log_path().c_str(), &chain_);
  }

  // The certificate's description (1251) as UTF-8.
  std::string description(Certificate* c) {
    char text[1000] = {};
    // Holds the room on entry, so it has to be set before the call.
    uint32_t size = sizeof text;
    EXPECT_EQ(CMS_ASN1(GetCertificateCN)(c, text, &size), 0);
    // The literals in the tests are UTF-8, so the text goes from 1251 through wide characters
    // before it can be compared with them.
    return platform::from_wide(platform::to_wide(text, platform::CodePage::cp1251), platform::CodePage::utf8);
  }

  // The trusted files: the root and the intermediate.
  CrlChainNode* trusted() {
    // The order matters to callers: the expiry test takes the second node as the intermediate.
    return certificate_list({{chain_file("root.der"), "root.der"}, {chain_file("inter.der"), "inter.der"}});
  }

  CrlChainNode* chain_ = nullptr;
};

// The plain path: user1 finds the carried intermediate, and that finds the root among the trusted
// files. The whole report is compared, so a change of a line or of the order of lines shows here.
TEST_F(ChainWalk, TrustedRootWithoutKeysIsAcceptedWithItsReport) {
  Certificate* user1 = certificate("user1.der");
  CrlChainNode* extra = certificate_list({{chain_file("inter.der"), nullptr}});
  CrlChainNode* roots = certificate_list({{chain_file("root.der"), "root.der"}});
  ASSERT_EQ(walk_certificate(user1, extra, roots), 0);
  // "-" stands for a node without a file name: the checked certificate and the carried
  // intermediate have none, the trusted root has its own.
  EXPECT_EQ(files_of(chain_), (std::vector<std::string>{"-", "-", "root.der"}));
  EXPECT_EQ(statuses_of(chain_), (std::vector<int>{0, 0, 0}));
  const std::string root_path = path_of("root.der");
  const std::string expected =
      "*** Начало цепочки ***\nПроверяемый сертификат: " + description(user1) + "\n" +
      "Сертификат: " + description(static_cast<Certificate*>(extra->object)) + "\n" +
      "Самоподписанный сертификат: " + description(static_cast<Certificate*>(roots->object)) + "\n" +
      "Имя файла: " + root_path + "\n" +
      "Подлинность установлена без проверки сертификата по БОК\n"
      "Результат: сертификат проверен успешно\n*** Конец цепочки ***\n\n";
  EXPECT_EQ(log_text(), expected);
  // Written in 1251: "Начало" is CD E0 F7 E0 EB EE.
  EXPECT_NE(log_bytes().find("\xcd\xe0\xf7\xe0\xeb\xee"), std::string::npos);
  // A second walk appends.
  ASSERT_EQ(walk_certificate(user1, extra, roots), 0);
  EXPECT_EQ(log_text(), expected + expected);
}

// The three cases end with 328 at a self-signed certificate that only came with the signature,
// whether or not a real root is trusted beside it.
TEST_F(ChainWalk, RootsThatCameWithTheSignatureAreNotTrusted) {
  // A look-alike of the trusted root: its name and serial, its own key, and
  // an intermediate signed by that key.
  const cms_test::TestSigner forger = cms_test::make_test_signer(11, 1);
  // The key is exchanged first and the signature made afterwards, since it has to cover the new
  // key. The result verifies with its own key and differs from the trusted root only in key and
  // signature.
  const Bytes forged_root = cms_test::signed_by(cms_test::with_key(chain_file("root.der"), forger), forger);
  // Only the signature is new. The intermediate keeps its own key, so user1 still verifies against
  // it and the third case has 0, 0 and then 328 at the look-alike.
  const Bytes forged_inter = cms_test::signed_by(chain_file("inter.der"), forger);
  struct Case {
    const char* name;
    Bytes checked;
    std::vector<std::pair<Bytes, const char*>> extra, trusted;
    std::vector<int> statuses;
  } cases[] = {
      {"the root only carried", chain_file("user1.der"),
       {{chain_file("inter.der"), nullptr}, {chain_file("root.der"), nullptr}}, {}, {0, 0, 328}},
      {"the look-alike carried last, the root trusted", forged_inter,
       {{forged_root, nullptr}}, {{chain_file("root.der"), "root.der"}}, {0, 328}},
      {"user, forged intermediate and look-alike carried", chain_file("user1.der"),
       {{forged_inter, nullptr}, {forged_root, nullptr}},
       {{chain_file("root.der"), "root.der"}, {chain_file("inter.der"), "inter.der"}}, {0, 0, 328}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CrlChainNode* extra = certificate_list(c.extra);
    // A case without trusted files passes a null list, so the export is also checked with no
    // trusted certificates at all.
    CrlChainNode* trusted = c.trusted.empty() ? nullptr : certificate_list(c.trusted);
    EXPECT_EQ(walk_certificate(certificate_of(c.checked), extra, trusted), 328);
    EXPECT_EQ(statuses_of(chain_), c.statuses);
    // No file name on the last node shows that the walk ended at the carried certificate and not
    // at the trusted root of the same name.
    EXPECT_EQ(files_of(chain_).back(), "-");
  }
  EXPECT_NE(log_text().find("Прикрепленный самоподписанный сертификат - ОШИБКА: "), std::string::npos);
  EXPECT_NE(log_text().find("ОШИБКА номер 328 проверки сертификата\n*** Конец цепочки ***\n\n"), std::string::npos);
}

TEST_F(ChainWalk, ACertificateThatMayNotIssueEndsTheWalkWithoutAnIssuer) {
  Certificate* user1 = certificate("user1.der");
  // The patch turns a DER boolean from true (ff) to false (00). The length stays the same, so the
  // lengths of the enclosing fields still hold. The intermediate's signature no longer fits, but
  // the walk does not get that far: it is refused as an issuer first.
  const Bytes not_authority = patched(chain_file("inter.der"), "30030101ff", "3003010100");
  CrlChainNode* pool = certificate_list({{chain_file("root.der"), "root.der"}, {not_authority, "inter.der"}});
  EXPECT_EQ(walk_certificate(user1, nullptr, pool), 326);
  // The refused intermediate is not added to the chain: user1 stands alone and carries the code
  // itself.
  EXPECT_EQ(statuses_of(chain_), (std::vector<int>{326}));
  EXPECT_NE(log_text().find("ОШИБКА номер 326 проверки сертификата"), std::string::npos);
}

TEST_F(ChainWalk, ExpiryAndWrongSignaturesNameTheIssuer) {
  // The first row changes only the date, to 2032, when user1 has expired. The second keeps the
  // date and changes the last byte of a matched run from 62 to 63, a single bit, so that only the
  // signature check can fail.
  struct Case {
    const char* name;
    Bytes checked;
    int year;
    int result;
    const char* line;
  } cases[] = {
      {"expired user", chain_file("user1.der"), 2032, 327, "Время действия истекло: "},
      {"wrong signature", patched(chain_file("user1.der"), "72c4bd62", "72c4bd63"), 2026, 2,
       "Подпись неверна, проверочный сертификат: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Certificate* inter = nullptr;
    CrlChainNode* pool = trusted();
    // The second node of trusted() is the intermediate. It is taken before the walk, which may
    // reorder the list it is given.
    inter = static_cast<Certificate*>(pool->next->object);
    EXPECT_EQ(walk_certificate(certificate_of(c.checked), nullptr, pool, {}, c.year), c.result);
    // The issuer carries the code of its child's check.
    EXPECT_EQ(statuses_of(chain_), (std::vector<int>{c.result, c.result}));
    EXPECT_EQ(files_of(chain_), (std::vector<std::string>{"-", "inter.der"}));
    // The line, the issuer's description and its file name are searched as one string, so they
    // must follow each other directly in the report.
    EXPECT_NE(log_text().find(std::string(c.line) + description(inter) + "\nИмя файла: " + path_of("inter.der") + "\n"),
              std::string::npos);
  }
}

TEST_F(ChainWalk, TwoCertificatesOfOneNameSignedByEachOtherLoopToTheLimit) {
  const cms_test::TestSigner first = cms_test::make_test_signer(21, 1);
  const cms_test::TestSigner second = cms_test::make_test_signer(22, 1);
  // The certificate a holds the first key and is signed with the second; b is the reverse. Both
  // keep the root's name as subject and issuer, so each passes as the issuer of the other and the
  // signatures verify without end. Only the length limit stops the walk.
  const Bytes a = cms_test::signed_by(cms_test::with_key(chain_file("root.der"), first), second);
  const Bytes b = cms_test::signed_by(cms_test::with_key(chain_file("root.der"), second), first);
  CrlChainNode* pool = certificate_list({{a, "a.der"}, {b, "b.der"}});
  EXPECT_EQ(walk_certificate(certificate_of(a), nullptr, pool), 326);
  // The chain is kept on failure too. It holds 31 nodes, one more than the limit of 30 that the
  // message names.
  EXPECT_EQ(GetSizeNodeList(chain_), 31);
  EXPECT_NE(log_text().find("Ошибка цикла. Достигнута максимальная длина цепочки = 30\n"), std::string::npos);
}

// The walk starts at the intermediate, so the chain is short and the code of the base check lands
// on its last node, the root. The keys come either as a base image with identifiers or as one bare
// key.
TEST_F(ChainWalk, TrustedKeysOfTheRoot) {
  const Bytes root_key = cms_test::public_key_of(chain_file("root.der"));
  const Bytes inter_key = cms_test::public_key_of(chain_file("inter.der"));
  // The base holds identifiers in code page 866 and the log is in 1251, so this word has to be
  // converted on the way: its first byte 8A becomes CA.
  const std::string root_id_866 = "\x8a\xae\xe0\xad\xa5\xa2\xae\xa9";  // "Корневой"
  // In the first row the intermediate's key stands before the root's, so the search has to go past
  // a record that does not fit. A bare key has no identifier, and the report names it USERKEY.
  struct Case {
    const char* name;
    Bytes base;
    int result;
    std::string line;
  } cases[] = {
      {"base with the root's key", cms_test::base_image({{inter_key, 2, "inter"}, {root_key, 1, root_id_866}}), 0,
       "Подлинность сертификата проверена по БОК, доверенный ключ: Корневой\n"},
      {"the root's bare key", root_key, 0, "Подлинность сертификата проверена по БОК, доверенный ключ: USERKEY\n"},
      {"another bare key", inter_key, 2, "Ошибка 2 проверки сертификата по базе БОК\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(walk_certificate(certificate("inter.der"), nullptr, trusted(), c.base), c.result);
    EXPECT_EQ(statuses_of(chain_).back(), c.result);
    EXPECT_NE(log_text().find(c.line), std::string::npos);
  }
  // Without the root's key the base's enumeration ends with its own code.
  const Bytes without = cms_test::base_image({{inter_key, 2, "inter"}});
  // The exact code is left open. What must hold is that it is not 0 and that the call, the last
  // node and the log line agree on it.
  const int result = walk_certificate(certificate("inter.der"), nullptr, trusted(), without);
  EXPECT_NE(result, 0);
  EXPECT_EQ(statuses_of(chain_).back(), result);
  EXPECT_NE(log_text().find("Ошибка " + std::to_string(result) + " проверки сертификата по базе БОК\n"),
            std::string::npos);
  // The identifier reaches the log in 1251: "Корневой" is CA EE F0 ED E5 E2 EE E9.
  EXPECT_NE(log_bytes().find("\xca\xee\xf0\xed\xe5\xe2\xee\xe9\n"), std::string::npos);
}

// A CRL has no node of its own, so the result chain begins with the certificate that issued it:
// the intermediate, then the root.
TEST_F(ChainWalk, CrlWalksFromTheCrlsIssuer) {
  CrlChainNode* chain = nullptr;
  EXPECT_EQ(CheckCrlByChains(time(2026, 6, 1), crl("crl_inter.der"), nullptr, trusted(), nullptr, 0,
                             log_path().c_str(), &chain),
            0);
  EXPECT_EQ(files_of(chain), (std::vector<std::string>{"inter.der", "root.der"}));
  EXPECT_EQ(statuses_of(chain), (std::vector<int>{0, 0}));
  FreeCertificateChain(chain);
  EXPECT_EQ(CheckCrlByChains(time(2026, 6, 1), crl("crl_old.der"), nullptr, trusted(), nullptr, 0,
                             log_path().c_str(), &chain),
            334);
  EXPECT_EQ(statuses_of(chain), (std::vector<int>{334}));
  // The local pointer is used for several calls, so each chain is freed before the next call
  // writes over it.
  FreeCertificateChain(chain);
  Bytes forged = chain_file("crl_inter.der");
  // The signature is the last field of a CRL, so a bit flipped seven bytes from the end spoils the
  // signature and leaves the DER structure whole.
  forged[forged.size() - 7] ^= 0x10;
  // The common export with 0 for a CRL. The result chain is not asked for here, and the null
  // pointer in its place is accepted.
  EXPECT_EQ(CheckCertificateOrCrlByChains(time(2026, 6, 1), 0, crl_of(forged), nullptr, nullptr, trusted(), nullptr,
                                          0, log_path().c_str(), nullptr),
            2);
  const std::string log = log_text();
  EXPECT_NE(log.find("*** Начало цепочки ***\nПроверяемый стоп-лист: "), std::string::npos);
  EXPECT_NE(log.find("Результат: стоп-лист проверен успешно\n*** Конец цепочки ***\n\n"), std::string::npos);
  EXPECT_NE(log.find("Время действия стоп-листа истекло\nОШИБКА номер 334 проверки стоп-листа\n"), std::string::npos);
  // With neither carried nor trusted certificates the call is refused with 32. The pointer still
  // holds its old value on entry, so the null afterwards shows that the call clears it even when
  // it fails.
  EXPECT_EQ(CheckCrlByChains(time(2026, 6, 1), crl("crl_inter.der"), nullptr, nullptr, nullptr, 0, nullptr, &chain),
            32);
  EXPECT_EQ(chain, nullptr);
}

TEST_F(ChainWalk, TrustedSelfSignedCertificatesComeFirst) {
  cms::CheckCall call;  // one context for all the sorts' checks, as an export has
  CrlChainNode* list = certificate_list({{chain_file("user1.der"), "a_user1.der"},
                                         {chain_file("root.der"), nullptr},
                                         {chain_file("inter.der"), "c_inter.der"},
                                         {chain_file("root.der"), "d_root.der"}});
  // The self-signed certificate with a file name moves to the front and the self-signed one
  // without a name comes second. The others, user1 and the intermediate, keep their order.
  EXPECT_EQ(cms::sort_trusted_first(list), 0);
  EXPECT_EQ(files_of(list), (std::vector<std::string>{"d_root.der", "-", "a_user1.der", "c_inter.der"}));
  EXPECT_EQ(cms::sort_trusted_first(list), 0);  // already in order
  EXPECT_EQ(files_of(list), (std::vector<std::string>{"d_root.der", "-", "a_user1.der", "c_inter.der"}));
  CrlChainNode* none = certificate_list({{chain_file("user1.der"), "a"}, {chain_file("inter.der"), "b"}});
  // Without a self-signed certificate in the list the sort answers 326 and leaves the order as it
  // was.
  EXPECT_EQ(cms::sort_trusted_first(none), 326);
  EXPECT_EQ(files_of(none), (std::vector<std::string>{"a", "b"}));
  // A walk over the caller's one list reorders it.
  CrlChainNode* pool = certificate_list({{chain_file("inter.der"), "inter.der"}, {chain_file("root.der"), "root.der"}});
  EXPECT_EQ(walk_certificate(certificate("user1.der"), nullptr, pool), 0);
  EXPECT_EQ(files_of(pool), (std::vector<std::string>{"root.der", "inter.der"}));
}

}  // namespace
