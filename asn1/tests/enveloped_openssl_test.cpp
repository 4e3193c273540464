// CMS enveloped data against OpenSSL and its GOST engine: a fresh set made
// by `openssl cms -encrypt -gost89` reads back and rebuilds byte for byte,
// and `openssl cms -decrypt` accepts the rebuilt messages with each
// recipient's key (and with no other), which are strict DER.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "asn1/tests/enveloped_fixture.h"
#include "asn1/tests/pki_fixture.h"
#include "asn1/tests/pki_openssl_support.h"
#include "testing/test_folder.h"

using namespace asn1_test;

namespace {

// openssl cms -decrypt with the user's certificate and key: the content, or
// empty when it fails.
std::vector<uint8_t> decrypt(const std::filesystem::path& file, const std::string& user,
                             const std::filesystem::path& out) {
  const std::string folder = fresh_pki_folder();
  std::filesystem::remove(out);
  const testing_support::ProgramRun run =
      run_openssl({"cms", "-decrypt", "-binary", "-inform", "DER", "-in", file.string(), "-recip",
                   folder + "/" + user + ".pem", "-inkey", folder + "/" + user + ".key", "-out", out.string()});
  if (run.code != 0) return {};
  return read_file(out.string());
}

bool is_der_of_a_ber_file(const std::string& name) {
  for (const EnvelopedFile& file : enveloped_files())
    if (file.file != file.der && file.der == name) return true;
  return false;
}

}  // namespace

TEST(CmsEnvelopedOpenSsl, FreshSetReadsBackAndRebuilds) { check_enveloped_files(fresh_pki_folder()); }

TEST(CmsEnvelopedOpenSsl, RebuiltMessagesDecryptWithEachRecipientsKey) {
  const std::string folder = fresh_pki_folder();
  const std::vector<uint8_t> content = read_file(folder + "/cms_content.txt");
  ASSERT_FALSE(content.empty());
  testing_support::TestFolder work("cms_enveloped_openssl");
  std::vector<std::string> rebuilt_files;
  for (const EnvelopedFile& file : enveloped_files()) {
    if (is_der_of_a_ber_file(file.file)) continue;  // its BER file rebuilds to it
    SCOPED_TRACE(file.file);
    EnvelopedDataHandle env = enveloped_data_of(read_file(folder + "/" + file.file));
    ASSERT_TRUE(env);
    EnvelopedDataHandle rebuilt = rebuild_enveloped_data(env.get());
    const std::vector<uint8_t> der = content_info_of(rebuilt.get());
    const std::filesystem::path path = work.path() / ("rebuilt_" + file.file);
    write_text(path, std::string(der.begin(), der.end()));
    for (const char* user : {"user_A", "user_XA"})
      EXPECT_TRUE(decrypt(path, user, work.path() / "content.txt") == content) << user;
    EXPECT_TRUE(decrypt(path, "user_B", work.path() / "content.txt").empty());
    rebuilt_files.push_back(path.string());
  }
  const testing_support::ProgramRun check = der_check(rebuilt_files);
  EXPECT_EQ(check.code, 0) << check.output;
}
