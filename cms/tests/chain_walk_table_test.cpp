// The chain walk through the library's exports on the walk's set, checked
// on 2026-06-01 (the cases OpenSSL judges in chain_walk_openssl_test.cpp):
// trusted, carried and forged roots, an issuer that may not issue, expiry,
// revocation and the revocation time, expired and forged CRLs, a CRL's key
// identifier against an issuer without one, the length limit and a loop of
// two certificates, the trusted keys of a base, of one raw key and of a
// base without the root's key, and the freshest of two CRLs of one day.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cms/cms_api.h"
#include "cms/tests/walk_set_fixture.h"

namespace {

using cms_test::walk_file;
using Entries = cms_test::WalkEntries;

constexpr const char* kCycleLine = "Ошибка цикла. Достигнута максимальная длина цепочки = 30\n";

Entries links_from(int first) {
  Entries entries;
  for (int n = first; n <= 30; ++n) entries.push_back({(n < 10 ? "link0" : "link") + std::to_string(n) + ".der", nullptr});
  return entries;
}

class ChainWalkTable : public cms_test::WalkSetFixture {
 protected:
  ~ChainWalkTable() override { FreeCertificateChain(chain_); }

  // CheckCertificateByChains on 2026-06-01; the result chain kept.
  int check(Certificate* certificate, const LibraryTime* signing_time, CrlChainNode* crls, CrlChainNode* extra,
            CrlChainNode* trusted, const std::vector<uint8_t>& base = {}) {
    FreeCertificateChain(chain_);
    chain_ = nullptr;
    std::remove(log_path().c_str());
    return CheckCertificateByChains(time(2026, 6, 1), signing_time, certificate, crls, extra, trusted,
                                    base.empty() ? nullptr : base.data(), static_cast<uint32_t>(base.size()),
                                    log_path().c_str(), &chain_);
  }

  std::vector<int> statuses() const {
    std::vector<int> codes;
    for (CrlChainNode* node = chain_; node != nullptr; node = GetNextNode(node)) codes.push_back(GetNodeStatus(node));
    return codes;
  }

  CrlChainNode* chain_ = nullptr;
};

struct WalkCase {
  const char* name;
  const char* certificate;
  Entries extra;  // came with the signature: no file names
  Entries trusted;
  const char* base;  // a file of the set, or null
  int code;
  std::vector<int> statuses;  // of the result chain, from the certificate up
  std::string log_line;       // a line the report holds
};

TEST_F(ChainWalkTable, CertificateWalks) {
  const Entries inter = {{"inter.der", nullptr}};
  const Entries root = {{"root.der", "C:\\Банк\\root.der"}};
  const std::string no_base_line = "Подлинность установлена без проверки сертификата по БОК\n";
  const WalkCase cases[] = {
      {"user, intermediate, trusted root, no base", "user.der", inter, root, nullptr, 0, {0, 0, 0}, no_base_line},
      {"root only carried", "user.der", {{"inter.der", nullptr}, {"root.der", nullptr}}, {}, nullptr, 328,
       {0, 0, 328}, "Прикрепленный самоподписанный сертификат - ОШИБКА: Корневой центр\n"},
      // The forged root has the trusted root's subject and serial: the
      // trusted root is met first and refuses the signature.
      {"forged root carried", "by_forged.der", {{"forged_root.der", nullptr}}, root, nullptr, 328, {0, 328},
       "ОШИБКА номер 328 проверки сертификата\n"},
      {"issued by a user", "by_clerk.der", {{"clerk.der", nullptr}, {"inter.der", nullptr}}, root, nullptr, 326,
       {326}, "ОШИБКА номер 326 проверки сертификата\n"},
      // The issuer carries the code of its child's expiry.
      {"expired user", "expired.der", inter, root, nullptr, 327, {327, 327},
       "Время действия истекло: Промежуточный центр\n"},
      {"31 links", "deep.der", links_from(1), root, nullptr, 326, {}, kCycleLine},
      {"30 links", "link01.der", links_from(2), root, nullptr, 0, {}, no_base_line},
      {"two certificates of one name signed by each other", "twin_a.der",
       {{"twin_a.der", nullptr}, {"twin_b.der", nullptr}}, root, nullptr, 326, {}, kCycleLine},
      {"base image", "user.der", inter, root, "base_root.db3", 0, {0, 0, 0},
       "Подлинность сертификата проверена по БОК, доверенный ключ: Корень банка\n"},
      // The root's key on parameter set A, taken with the root's own set.
      {"raw 64-byte key", "user.der", inter, root, "root.key64", 0, {0, 0, 0},
       "Подлинность сертификата проверена по БОК"},
      {"base without the root's key", "user.der", inter, root, "base_other.db3", -1, {}, "проверки сертификата по"},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int code = check(certificate(c.certificate), nullptr, nullptr, certificate_list(c.extra),
                           c.trusted.empty() ? nullptr : certificate_list(c.trusted),
                           c.base != nullptr ? walk_file(c.base) : std::vector<uint8_t>{});
    const std::string report = log_text();
    if (c.code >= 0) {
      EXPECT_EQ(code, c.code) << report;
    } else {
      // Without the root's key the base's last answer is the result, named
      // in the error line.
      EXPECT_NE(code, 0) << report;
      EXPECT_NE(report.find("Ошибка " + std::to_string(code) + " проверки сертификата по"), std::string::npos)
          << report;
    }
    if (!c.statuses.empty()) {
      EXPECT_EQ(statuses(), c.statuses);
    }
    EXPECT_NE(report.find(c.log_line), std::string::npos) << report;
  }
}

struct RevocationCase {
  const char* name;
  const char* certificate;
  const char* inter_crl;
  int signing_year, signing_month;  // 0: no signing time
  int code;
  std::string log_line;
};

TEST_F(ChainWalkTable, RevocationChecks) {
  const RevocationCase cases[] = {
      {"revoked, fresh CRL", "revoked.der", "crl_after.der", 0, 0, 332,
       "Сертификат обнаружен в cтоп-листе - ошибка, индекс=1\n"},
      {"revoked, CRL made before", "revoked.der", "crl_before.der", 0, 0, 0,
       "Сертификат не обнаружен в стоп-листе - ok\n"},
      // Revoked on 2025-03-01: signed before, the signature stands.
      {"revoked after the signing time", "revoked.der", "crl_after.der", 2025, 1, 0,
       "Сертификат не обнаружен в стоп-листе - ok\n"},
      {"revoked before the signing time", "revoked.der", "crl_after.der", 2025, 6, 332, "индекс=1\n"},
      {"expired CRL", "user.der", "crl_expired.der", 0, 0, 334, "Ошибка номер 334, при проверке по стоп-листу\n"},
  };
  for (const RevocationCase& c : cases) {
    SCOPED_TRACE(c.name);
    CrlChainNode* crls = crl_list({{"crl_root.der", "C:\\Банк\\crl_root.der"}, {c.inter_crl, "C:\\Банк\\inter.crl"}});
    const LibraryTime* signing = c.signing_year != 0 ? time(c.signing_year, c.signing_month, 1) : nullptr;
    const int code = check(certificate(c.certificate), signing, crls, certificate_list({{"inter.der", nullptr}}),
                           certificate_list({{"root.der", "C:\\Банк\\root.der"}}));
    const std::string report = log_text();
    EXPECT_EQ(code, c.code) << report;
    EXPECT_NE(report.find(c.log_line), std::string::npos) << report;
    // The certificate's own node carries the CRL check's code.
    ASSERT_NE(chain_, nullptr);
    EXPECT_EQ(GetNodeStatus(chain_), c.code);
  }
}

TEST_F(ChainWalkTable, CrlIssuers) {
  // The forged CRL names the intermediate, whose key refuses its signature.
  CrlChainNode* result = nullptr;
  EXPECT_EQ(CheckCrlByChains(time(2026, 6, 1), crl("crl_forged.der"), certificate_list({{"inter.der", nullptr}}),
                             certificate_list({{"root.der", "C:\\Банк\\root.der"}}), nullptr, 0,
                             log_path().c_str(), &result),
            2);
  EXPECT_NE(log_text().find("Подпись неверна, проверочный сертификат: Промежуточный центр\n"), std::string::npos)
      << log_text();
  FreeCertificateChain(result);
  // A key identifier in the CRL, none in its issuer.
  EXPECT_EQ(CheckCrlByCertificate(time(2026, 6, 1), crl("crl_noski.der"), certificate("noski.der")), 322);
  EXPECT_EQ(CheckCrlByCertificate(time(2026, 6, 1), crl("crl_root.der"), certificate("root.der")), 0);
}

// Of two CRLs of one issuer and one thisUpdate the later in the list is
// used: only the second lists the user.
TEST_F(ChainWalkTable, OfTwoCrlsOfOneDayTheLaterIsSelected) {
  put_walk("root.der", "trusted_root.der");
  put_walk("inter.der", "trusted_inter.der");
  const struct {
    const char* first;
    const char* second;
    int code;
  } orders[] = {{"crl_equal_1.der", "crl_equal_2.der", 332}, {"crl_equal_2.der", "crl_equal_1.der", 0}};
  for (const auto& order : orders) {
    SCOPED_TRACE(order.first);
    put_walk("crl_root.der", "crl_a.der");
    put_walk(order.first, "crl_b.der");
    put_walk(order.second, "crl_c.der");
    EXPECT_EQ(CheckCertificateSignatureByPath(time(2026, 6, 1), nullptr, certificate("user.der"),
                                              path_of("crl_*.der").c_str(), 0, path_of("trusted_*.der").c_str(),
                                              path_of("no_base.db3").c_str(), log_path().c_str(), nullptr),
              order.code)
        << log_text();
  }
}

}  // namespace
