// The walk's reports in code page 1251, byte for byte against committed
// files (data/walk_reports): a success with the trusted keys of a base, a
// forged root that came with the signature (328), a revoked certificate and
// the whole check from file patterns with its freshest-CRL selection. In the
// files "{crl}" and "{trusted}" stand for the folders the patterns name.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "cms/cms_api.h"
#include "cms/tests/walk_set_fixture.h"

namespace {

using cms_test::walk_file;

#ifdef _WIN32
// Joins the folder names to the file patterns below. It also goes into the expected text with the
// folder, so "{crl}" and "{trusted}" in the committed files already stand for the trailing
// separator.
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// Read in binary, so that line ends and 1251 bytes arrive unchanged. A missing file gives an empty
// string, which fails the check here but lets the test go on.
std::string golden(const std::string& name) {
  std::ifstream in(std::string(WALK_REPORTS_DIR) + "/" + name, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// The search resumes behind the inserted text, so a replacement that itself holds the pattern is
// not replaced again. With "{crl}a.der" and "/t/crl/" the match at 0 is replaced and the next
// search starts at 7. The pattern must not be empty, or the loop would find a match at every step.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

class ChainWalkReport : public cms_test::WalkSetFixture {
 protected:
  ~ChainWalkReport() override { FreeCertificateChain(chain_); }

  CrlChainNode* inter_carried() { return certificate_list({{"inter.der", nullptr}}); }
  CrlChainNode* root_trusted() { return certificate_list({{"root.der", "C:\\Банк\\root.der"}}); }

  CrlChainNode* chain_ = nullptr;
};

TEST_F(ChainWalkReport, ReportsAreWrittenByteForByte) {
  const std::string crl_folder = path_of("crl") + kSeparator;
  const std::string trusted_folder = path_of("trusted") + kSeparator;
  const struct {
    const char* file;
    int code;
    // Kept as a function and not as a result, so that each check runs only after the loop has
    // removed the old log.
    std::function<int()> run;
  } reports[] = {
      {"success_with_base.txt", 0,
       [&] {
         // Needs a name of its own: the call takes a pointer into the vector, which must live
         // until the call returns.
         const std::vector<uint8_t> base = walk_file("base_root.db3");
         return CheckCertificateOrCrlByChains(time(2026, 6, 1), 1, nullptr, certificate("user.der"),
                                              inter_carried(), root_trusted(), base.data(),
                                              static_cast<uint32_t>(base.size()), log_path().c_str(), &chain_);
       }},
      {"forged_root_carried.txt", 328,
       [&] {
         return CheckCertificateOrCrlByChains(time(2026, 6, 1), 1, nullptr, certificate("by_forged.der"),
                                              certificate_list({{"forged_root.der", nullptr}}), root_trusted(),
                                              nullptr, 0, log_path().c_str(), &chain_);
       }},
      {"revoked.txt", 332,
       [&] {
         CrlChainNode* crls = crl_list({{"crl_root.der", "C:\\Банк\\crl_root.der"},
                                        {"crl_after.der", "C:\\Банк\\crl_after.der"}});
         return CheckCertificateByChains(time(2026, 6, 1), nullptr, certificate("revoked.der"), crls,
                                         inter_carried(), root_trusted(), nullptr, 0, log_path().c_str(), &chain_);
       }},
      {"freshest_crls.txt", 0,
       [&] {
         std::filesystem::create_directories(path_of("crl"));
         std::filesystem::create_directories(path_of("trusted"));
         // Two CRLs lie beside the root's one, so this case has to select between them, while the
         // other cases hand over their lists ready made.
         put_walk("crl_root.der", "crl/a_root.der");
         put_walk("crl_before.der", "crl/b_before.der");
         put_walk("crl_after.der", "crl/c_after.der");
         put_walk("inter.der", "trusted/inter.der");
         put_walk("root.der", "trusted/root.der");
         return CheckCertificateSignatureByPath(time(2026, 6, 1), nullptr, certificate("user.der"),
                                                (crl_folder + "*.der").c_str(), 0, (trusted_folder + "*.der").c_str(),
                                                path_of("no_base.db3").c_str(), log_path().c_str(), &chain_);
       }},
  };
  for (const auto& report : reports) {
    SCOPED_TRACE(report.file);
    // The library appends to an existing log, so without this each report would follow the
    // previous one and the comparison of whole files would fail.
    std::remove(log_path().c_str());
    FreeCertificateChain(chain_);
    // Cleared after the free, so that neither the next pass nor the destructor frees the same
    // chain twice if a run leaves the pointer alone.
    chain_ = nullptr;
    EXPECT_EQ(report.run(), report.code) << log_text();
    std::string expected = golden(report.file);
    replace_all(expected, "{crl}", crl_folder);
    replace_all(expected, "{trusted}", trusted_folder);
    // The raw bytes are compared, which also fixes the code page; the decoded text only makes a
    // failure readable.
    EXPECT_EQ(log_bytes(), expected) << log_text();
  }
}

}  // namespace
