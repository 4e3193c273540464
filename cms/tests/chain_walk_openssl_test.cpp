// The chain walk's cases as OpenSSL's GOST engine judges them: `openssl
// verify -crl_check_all -attime` on the same certificates and CRLs the
// library's walk is tested with, at the same time (2026-06-01), with the
// engine loaded by the lines of testing/gost_pki/engine_conf.sh.
#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>

#include <regex>
#include <string>
#include <vector>

#include "testing/openssl_program.h"
#include "testing/test_folder.h"

namespace {

const std::string kSet = WALK_PKI_DIR;
const std::string kCheckTime = "1780272000";  // 2026-06-01 00:00:00 UTC

std::string in_set(const std::string& name) { return kSet + "/" + name; }

struct VerifyCase {
  const char* name;
  const char* certificate;
  std::vector<std::string> trusted;    // -CAfile
  std::vector<std::string> untrusted;  // -untrusted
  std::vector<std::string> crls;       // -CRLfile
  std::vector<int> first_error;        // the codes accepted for the first error; {0}: OK
};

std::vector<std::string> links_from(int first) {
  std::vector<std::string> names;
  for (int n = first; n <= 30; ++n) names.push_back((n < 10 ? "link0" : "link") + std::to_string(n) + ".der");
  return names;
}

std::vector<std::string> link_crls() {
  std::vector<std::string> names = {"crl_root.der"};
  for (const std::string& link : links_from(1)) names.push_back("crl_" + link);
  return names;
}

class ChainWalkOpenssl : public ::testing::Test {
 protected:
  // The first error code `openssl verify` reports, 0 for OK, -1 for neither.
  int verify(const VerifyCase& c, std::string* output) {
    std::vector<std::string> arguments = {"verify", "-crl_check_all", "-attime", kCheckTime};
    if (c.trusted.empty()) arguments.insert(arguments.end(), {"-no-CAfile", "-no-CApath", "-no-CAstore"});
    for (const std::string& name : c.trusted) arguments.insert(arguments.end(), {"-CAfile", in_set(name)});
    for (const std::string& name : c.untrusted) arguments.insert(arguments.end(), {"-untrusted", in_set(name)});
    for (const std::string& name : c.crls) arguments.insert(arguments.end(), {"-CRLfile", in_set(name)});
    arguments.push_back(in_set(c.certificate));
    const testing_support::ProgramRun run =
        testing_support::run_openssl_with_engine((folder_ / "openssl.cnf").string(), arguments);
    *output = run.output;
    std::smatch found;
    if (std::regex_search(run.output, found, std::regex("error (\\d+) at \\d+ depth"))) {
      EXPECT_NE(run.code, 0);
      return std::stoi(found[1]);
    }
    return run.code == 0 && run.output.find(": OK") != std::string::npos ? 0 : -1;
  }

  testing_support::TestFolder folder_{"chain-walk-openssl"};
};

TEST_F(ChainWalkOpenssl, JudgesTheWalksCases) {
  const std::vector<std::string> crls = {"crl_root.der", "crl_after.der"};
  const VerifyCase cases[] = {
      {"user, intermediate, trusted root", "user.der", {"root.pem"}, {"inter.pem"}, crls, {0}},
      {"root only carried", "user.der", {}, {"inter.pem", "root.pem"}, crls,
       {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN}},
      {"forged root carried", "by_forged.der", {"root.pem"}, {"forged_root.pem"}, {"crl_root.der"},
       {X509_V_ERR_CERT_SIGNATURE_FAILURE}},
      // Newer releases name the missing CA flag, older ones the key usage.
      {"issued by a user", "by_clerk.der", {"root.pem"}, {"inter.pem", "clerk.pem"}, crls,
       {X509_V_ERR_INVALID_CA, X509_V_ERR_KEYUSAGE_NO_CERTSIGN}},
      {"revoked, fresh CRL", "revoked.der", {"root.pem"}, {"inter.pem"}, crls, {X509_V_ERR_CERT_REVOKED}},
      {"revoked, CRL made before", "revoked.der", {"root.pem"}, {"inter.pem"}, {"crl_root.der", "crl_before.der"},
       {0}},
      {"expired user", "expired.der", {"root.pem"}, {"inter.pem"}, crls, {X509_V_ERR_CERT_HAS_EXPIRED}},
      {"expired CRL", "user.der", {"root.pem"}, {"inter.pem"}, {"crl_root.der", "crl_expired.der"},
       {X509_V_ERR_CRL_HAS_EXPIRED}},
      {"forged CRL", "user.der", {"root.pem"}, {"inter.pem"}, {"crl_root.der", "crl_forged.der"},
       {X509_V_ERR_CRL_SIGNATURE_FAILURE}},
      // 31 links stay within OpenSSL's depth limit of 100.
      {"31 links", "deep.der", {"root.pem"}, links_from(1), link_crls(), {0}},
  };
  for (const VerifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output;
    const int first_error = verify(c, &output);
    bool accepted = false;
    for (int code : c.first_error) accepted = accepted || first_error == code;
    EXPECT_TRUE(accepted) << "first error " << first_error << "\n" << output;
  }
}

}  // namespace
