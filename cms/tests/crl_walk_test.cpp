// Revocation in the chain checks: a certificate against a list of CRLs
// and after its walk (with the signing time as the revocation time), the
// freshest CRL of each issuer, every CRL of a list walked to its root, and
// the whole check from file patterns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cms/cms_api.h"
#include "cms/chains/freshest_crls.h"
#include "cms/tests/chain_check_fixture.h"

namespace {

using cms_test::Bytes;
using cms_test::chain_file;

// Each helper call builds a new list, so statuses written into one list do not reach the next
// call. The tests free no list they build, only the chains handed back through a check's last
// parameter.
class CrlWalk : public cms_test::ChainCheckFixture {
 protected:
  // The root's CRL comes first, and user2 is listed in the intermediate's, so a check that stopped
  // after one CRL would miss the revocation.
  CrlChainNode* both_crls() {
    return crl_list({{chain_file("crl_root.der"), "crl_root.der"}, {chain_file("crl_inter.der"), "crl_inter.der"}});
  }
  CrlChainNode* roots() { return certificate_list({{chain_file("root.der"), "root.der"}}); }
  // The null name makes files_of show "-" for this certificate, which tells a carried one from a
  // trusted one in the expected chains.
  CrlChainNode* carried() { return certificate_list({{chain_file("inter.der"), nullptr}}); }
};

TEST_F(CrlWalk, CertificateAgainstEachCrlOfAList) {
  const std::string path = log_path();
  EXPECT_EQ(CheckCertificateByCrlChain(time(2026, 6, 1), nullptr, certificate("user1.der"), both_crls(), path.c_str()),
            0);
  EXPECT_EQ(CheckCertificateByCrlChain(time(2026, 6, 1), nullptr, certificate("user2.der"), both_crls(), path.c_str()),
            332);
  // A null list is not an error here: the revoked user2 passes, and only the log says that no
  // check was made.
  EXPECT_EQ(CheckCertificateByCrlChain(time(2026, 6, 1), nullptr, certificate("user2.der"), nullptr, path.c_str()), 0);
  CrlChainNode* old = crl_list({{chain_file("crl_old.der"), "crl_old.der"}});
  EXPECT_EQ(CheckCertificateByCrlChain(time(2026, 6, 1), nullptr, certificate("user2.der"), old, path.c_str()), 334);
  // The calls above append to one log, so a single read covers them all; position 0 below means
  // that nothing precedes the first block.
  const std::string log = log_text();
  EXPECT_EQ(log.find("*** Начало проверки сертификата по Стоп-Листу ***\nСертификат: "), 0u);
  // The "ok" line followed by another CRL's heading shows the loop going on to the next CRL after
  // one that does not list the certificate.
  EXPECT_NE(log.find("Сертификат не обнаружен в стоп-листе - ok\nСтоп-лист: "), std::string::npos);
  EXPECT_NE(log.find("Ошибка номер 334, при проверке по стоп-листу\n*** Конец проверки по Стоп-Листу ***\n\n"),
            std::string::npos);
  EXPECT_NE(log.find("Не найден стоп-лист, проверка не произведена\n*** Конец проверки по Стоп-Листу ***\n\n"),
            std::string::npos);
  // The revoked line keeps the Latin "c" of its "cтоп-листе" (63 F2 EE EF).
  EXPECT_NE(log_bytes().find(cms_test::in_1251("Сертификат обнаружен в ") + "\x63\xf2\xee\xef" +
                             cms_test::in_1251("-листе - ошибка, индекс=0\n")),
            std::string::npos);
}

TEST_F(CrlWalk, CertificateWalkThenRevocationOfEveryCertificateMet) {
  struct Case {
    const char* name;
    const char* certificate;
    // Revocation is judged at this time when it is given: user2, revoked on 2025-03-01, passes if
    // signed on 2025-02-01 and gives 332 if signed on 2025-06-01. The check time stays 2026-06-01
    // in every row.
    LibraryTime* signing_time;
    bool with_crls;
    int result;
    // Ordered from the checked certificate up to the root. Revocation runs after the walk, so a
    // failure still leaves three nodes and marks only the first, as in {332, 0, 0}.
    std::vector<int> statuses;
  } cases[] = {
      {"valid", "user1.der", nullptr, true, 0, {0, 0, 0}},
      {"revoked", "user2.der", nullptr, true, 332, {332, 0, 0}},
      {"revoked, no CRLs given", "user2.der", nullptr, false, 0, {0, 0, 0}},
      {"signed before the revocation", "user2.der", time(2025, 2, 1), true, 0, {0, 0, 0}},
      {"signed after the revocation", "user2.der", time(2025, 6, 1), true, 332, {332, 0, 0}},
      {"signed when the certificate had expired", "user1.der", time(2032, 1, 1), true, 2, {2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CrlChainNode* chain = nullptr;
    EXPECT_EQ(CheckCertificateByChains(time(2026, 6, 1), c.signing_time, certificate(c.certificate),
                                       c.with_crls ? both_crls() : nullptr, carried(), roots(), nullptr, 0,
                                       log_path().c_str(), &chain),
              c.result);
    EXPECT_EQ(statuses_of(chain), c.statuses);
    EXPECT_EQ(files_of(chain), (std::vector<std::string>{"-", "-", "root.der"}));
    FreeCertificateChain(chain);
  }
}

TEST_F(CrlWalk, FreshestCrlOfEachIssuer) {
  // A byte-for-byte copy ties with the original on issuer and thisUpdate, leaving position in the
  // list as the only thing that can decide.
  Bytes later_twin = chain_file("crl_inter.der");
  struct Case {
    const char* name;
    std::vector<std::pair<Bytes, const char*>> crls;
    // Written into the input list by the selection: 1 for a CRL taken, 0 for one passed over in
    // favour of another of the same issuer.
    std::vector<int> statuses;
    // Selected CRLs keep their input order; with the old one first, {0, 1, 1} leaves "b" and "c".
    std::vector<std::string> selected;
  } cases[] = {
      {"an older CRL first", {{chain_file("crl_old.der"), "a"}, {chain_file("crl_root.der"), "b"}, {chain_file("crl_inter.der"), "c"}},
       {0, 1, 1}, {"b", "c"}},
      {"an older CRL last", {{chain_file("crl_inter.der"), "a"}, {chain_file("crl_root.der"), "b"}, {chain_file("crl_old.der"), "c"}},
       {1, 1, 0}, {"a", "b"}},
      {"equal thisUpdate: the later one", {{chain_file("crl_inter.der"), "a"}, {chain_file("crl_root.der"), "b"}, {later_twin, "c"}},
       {0, 1, 1}, {"b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CrlChainNode* crls = crl_list(c.crls);
    cms::CrlSelection selection;
    EXPECT_EQ(cms::select_freshest_crls(time(2026, 6, 1), nullptr, crls, log_path().c_str(), selection), 0);
    EXPECT_EQ(statuses_of(crls), c.statuses);
    EXPECT_EQ(files_of(selection.list()), c.selected);
    // The selection shares the input's CRLs.
    EXPECT_EQ(selection.list()->object, c.statuses[0] == 1 ? crls->object : crls->next->object);
  }
  const std::string log = log_text();
  EXPECT_EQ(log.find("\n*** Начало поиска свежих стоп-листов\nСтоп-лист имеет более свежую версию - не использовать: "), 0u);
  EXPECT_NE(log.find("Стоп-лист свежий и принят в работу: "), std::string::npos);
  EXPECT_NE(log.find("Имя файла: " + path_of("c") + "\n*** Конец поиска свежих стоп-листов\n\n"), std::string::npos);
}

TEST_F(CrlWalk, ReferenceTimeEqualToTheCheckTimeKeepsEveryCrlWithoutASecondOwner) {
  // The inner scope destroys the selection before the list is looked at again, so a selection that
  // freed the borrowed nodes would show up below.
  CrlChainNode* crls = crl_list({{chain_file("crl_old.der"), "a"}, {chain_file("crl_inter.der"), "b"}});
  {
    cms::CrlSelection selection;
    EXPECT_EQ(cms::select_freshest_crls(time(2026, 6, 1), time(2026, 6, 1), crls, nullptr, selection), 0);
    // With equal times the selection hands back the input list itself, and the statuses stay at -1
    // because no freshness comparison marks them.
    EXPECT_EQ(selection.list(), crls);
    EXPECT_EQ(statuses_of(crls), (std::vector<int>{-1, -1}));
  }
  // The input outlives its selection whole (the fixture frees it; a second
  // owner would free it twice under AddressSanitizer's eye).
  EXPECT_EQ(GetSizeNodeList(crls), 2);
  EXPECT_NE(GetNodeCrl(crls->next), nullptr);
  // A null list gives 32 and leaves the selection empty.
  cms::CrlSelection none;
  EXPECT_EQ(cms::select_freshest_crls(time(2026, 6, 1), nullptr, nullptr, log_path().c_str(), none), 32);
  EXPECT_EQ(none.list(), nullptr);
  EXPECT_NE(log_text().find("Код ошибки: 32\n*** Конец поиска свежих стоп-листов\n\n"), std::string::npos);
}

TEST_F(CrlWalk, EveryCrlOfAListWalkedToItsRoot) {
  // The intermediate has to be among the trusted certificates because no carried list is passed,
  // and its CRL needs it as issuer.
  CrlChainNode* trusted = certificate_list({{chain_file("root.der"), "root.der"}, {chain_file("inter.der"), "inter.der"}});
  EXPECT_EQ(CheckCrlChainByChains(time(2026, 6, 1), both_crls(), nullptr, trusted, nullptr, 0, log_path().c_str()), 0);
  EXPECT_NE(log_text().find("Проверяем целостность стоп-листа из файла: " + path_of("crl_inter.der") +
                            "\n*** Начало цепочки ***\nПроверяемый стоп-лист: "),
            std::string::npos);
  Bytes forged = chain_file("crl_inter.der");
  // A CRL's DER encoding ends with its signature value, so a bit changed seven bytes from the end
  // leaves the structure readable and spoils only the signature.
  forged[forged.size() - 7] ^= 0x10;
  CrlChainNode* with_forged = crl_list({{chain_file("crl_root.der"), "a"}, {forged, "b"}});
  EXPECT_EQ(CheckCrlChainByChains(time(2026, 6, 1), with_forged, nullptr, trusted, nullptr, 0, nullptr), 2);
  // The failure is reported by the return value alone; the list does not show which CRL caused it.
  EXPECT_EQ(statuses_of(with_forged), (std::vector<int>{-1, -1}));
  // Unlike CheckCertificateByCrlChain, which returns 0 for a null list, this call rejects it with
  // 32.
  EXPECT_EQ(CheckCrlChainByChains(time(2026, 6, 1), nullptr, nullptr, trusted, nullptr, 0, nullptr), 32);
}

TEST_F(CrlWalk, WholeCheckFromFilePatterns) {
  // CRLs are loaded by their validity now: these two run to 2039.
  put("crl_root.der", "crl_1.der");
  put("crl_inter.der", "crl_2.der");
  Bytes forged = chain_file("crl_inter.der");
  forged[forged.size() - 7] ^= 0x10;
  // The name fits "*_crl.bin" but not "crl_*.der", so the forged CRL stays out of the rows that
  // use the good pair.
  put_bytes(forged, "forged_crl.bin");
  put("root.der", "root.cer");
  // One trusted file is DER and the other PEM, and the single "*.cer" pattern has to load both.
  put("inter.pem", "inter.cer");
  put_bytes(cms_test::base_image({{cms_test::public_key_of(chain_file("root.der")), 1, "root"}}), "keys.bok");
  const std::string crls = path_of("crl_*.der");
  const std::string trusted = path_of("*.cer");
  const std::string base = path_of("keys.bok");
  const std::string missing_base = path_of("none.bok");
  struct Case {
    const char* name;
    const char* certificate;
    // An empty pattern turns revocation off, so user2 passes; a pattern that matches no file is an
    // error, 322.
    std::string crl_pattern;
    int skip_integrity;
    // Empty is passed as null, meaning no key base. A base that is named but missing does not fail
    // the check either.
    std::string base;
    int result;
  } cases[] = {
      {"valid", "user1.der", crls, 0, "", 0},
      {"valid, trusted key base", "user1.der", crls, 0, base, 0},
      {"valid, base file missing", "user1.der", crls, 0, missing_base, 0},
      {"revoked", "user2.der", crls, 0, "", 332},
      {"no CRL pattern", "user2.der", "", 0, "", 0},
      {"no CRL file", "user1.der", path_of("nothing_*.der"), 0, "", 322},
      {"forged CRL", "user1.der", path_of("*_crl.bin"), 0, "", 333},
      {"forged CRL, integrity skipped", "user1.der", path_of("*_crl.bin"), 1, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CrlChainNode* chain = nullptr;
    EXPECT_EQ(CheckCertificateSignatureByPath(time(2026, 6, 1), nullptr, certificate(c.certificate),
                                              c.crl_pattern.c_str(), c.skip_integrity, trusted.c_str(),
                                              c.base.empty() ? nullptr : c.base.c_str(), log_path().c_str(), &chain),
              c.result);
    // A chain comes back only when the walk was reached. Results 322 and 333 arise from the CRLs
    // before that, so the pointer stays null and the FreeCertificateChain call below receives
    // null.
    if (c.result == 0 || c.result == 332) {
      EXPECT_EQ(files_of(chain), (std::vector<std::string>{"-", "inter.cer", "root.cer"}));
    } else {
      EXPECT_EQ(chain, nullptr);
    }
    FreeCertificateChain(chain);
  }
  // Only the row that names the existing base can write this line; "root" is the label stored with
  // the key in base_image.
  EXPECT_NE(log_text().find("Подлинность сертификата проверена по БОК, доверенный ключ: root\n"), std::string::npos);
}

}  // namespace
