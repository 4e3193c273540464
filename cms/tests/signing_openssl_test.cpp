// Signatures and requests made with the fixture users' suite keys, judged
// by OpenSSL's GOST engine: `openssl cms -verify` (the root or the CA as
// the only trust) for detached, attached, PEM, file and extended
// signatures and every count; the signing time as `-cmsout -print` shows
// it; requests that pass `openssl req -verify` with their Cyrillic subject
// read back, and a certificate issued from one that serves a signature.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/signing/session_signing.h"
#include "cms/signing/signing_identifiers.h"
#include "cms/tests/signing_fixture.h"
#include "platform/codepage.h"
#include "testing/openssl_program.h"

namespace {

using cms_test::FixtureUser;
using testing_support::ProgramRun;

// Must equal, byte for byte, the content of the chain set's one_detached.p7s: the second-signer
// test adds to that signature, and openssl then checks both signers against this text. The line
// ends are CRLF and the letters UTF-8, so a conversion anywhere on the way would show.
const std::string kContent = "Платёжное поручение № 24\r\nСумма: 2 400,00\r\n";

class SigningOpenssl : public cms_test::SigningFixture {
 protected:
  ProgramRun openssl(const std::vector<std::string>& arguments) {
    return testing_support::run_openssl_with_engine(path_of("openssl.cnf"), arguments);
  }
  // `openssl cms -verify` of a file of the test's folder against one CA.
  ProgramRun verify(const std::string& signature, const std::string& ca, const std::string& form = "DER",
                    const std::vector<std::string>& more = {}) {
    // -binary keeps openssl from converting line ends, which would change what the signature
    // covers. Each call overwrites verified.bin, so it has to be read before the next
    // verification.
    std::vector<std::string> arguments = {"cms", "-verify", "-binary", "-inform", form, "-in", path_of(signature),
                                          "-CAfile", ca, "-out", path_of("verified.bin")};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return openssl(arguments);
  }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) { put_bytes(bytes, name); }
  std::vector<uint8_t> file_bytes(const std::string& path) {
    // Opened as binary to keep the CRLF pairs. A file that cannot be opened gives an empty vector
    // and no error here.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }
  // `openssl cms -verify` builds the chain from the certificates the
  // signature carries only: one that carries the signer's alone needs the
  // chain's intermediate beside the root among the trusted ones.
  std::string trust_of(const FixtureUser& user) {
    // The other users' certificates come straight from their folder's CA, so that one file is
    // enough.
    if (user.folder != CMS_CHAIN_DIR) return user.folder + "/ca.pem";
    // Written anew at each call, the root first and the intermediate after it. The stream is
    // closed when the method returns, before openssl opens the file.
    std::ofstream bundle(path_of("root_inter.pem"), std::ios::binary);
    for (const char* name : {"/root.pem", "/inter.pem"}) {
      const std::vector<uint8_t> pem = file_bytes(std::string(CMS_CHAIN_DIR) + name);
      bundle.write(reinterpret_cast<const char*>(pem.data()), static_cast<std::streamsize>(pem.size()));
    }
    return path_of("root_inter.pem");
  }
  // The users with both keys: the chain's two, the PKI set's five made
  // afresh here and committed.
  static std::vector<FixtureUser> users() {
    std::vector<FixtureUser> all = cms_test::committed_users();
    for (const FixtureUser& user : cms_test::pki_users(ZARN_GOST_PKI_DIR)) all.push_back(user);
    return all;
  }
  // Signs kContent without carrying it. The session must already hold this user's key: the
  // certificate is passed here, but the key comes from use_key. A non-empty existing signature
  // gets this user as a further signer; an empty one is passed as null.
  std::vector<uint8_t> detached(const FixtureUser& user, const std::vector<uint8_t>& existing = {}) {
    const std::vector<uint8_t> data = bytes(kContent), certificate = file_bytes(user.path(".der"));
    int result = -1;
    std::vector<uint8_t> out = queried(
        [&](uint8_t* o, uint32_t* s) {
          return CreateBufferSignaturePkcs7ByBuffer(time(2026, 12, 17), data.data(), static_cast<uint32_t>(data.size()),
                                                    certificate.data(), static_cast<uint32_t>(certificate.size()),
                                                    existing.empty() ? nullptr : existing.data(),
                                                    static_cast<uint32_t>(existing.size()), o, s);
        },
        &result);
    EXPECT_EQ(result, 0);
    return out;
  }
};

TEST_F(SigningOpenssl, DetachedPemAndFileSignaturesOfEveryUserVerify) {
  write("content.txt", bytes(kContent));
  // The same three outputs are judged for each user: a buffer, a PEM buffer and a file.
  for (const FixtureUser& user : users()) {
    SCOPED_TRACE(user.path(""));
    // Comes before detached(): with the previous user's key the signature would not fit the
    // certificate and openssl would refuse it.
    use_key(user);
    write("ours.p7s", detached(user));
    // The signature carries no content, so openssl has to be given it.
    ProgramRun run = verify("ours.p7s", trust_of(user), "DER", {"-content", path_of("content.txt")});
    EXPECT_EQ(run.code, 0) << run.output;

    // The certificate is handed over as PEM from here on, while detached() passes DER, so both
    // forms are covered.
    const std::vector<uint8_t> data = bytes(kContent), certificate = file_bytes(user.path(".pem"));
    int result = -1;
    write("ours_pem.p7s", queried(
                              [&](uint8_t* o, uint32_t* s) {
                                return CreatePemBufferSignaturePkcs7ByBuffer(
                                    nullptr, data.data(), static_cast<uint32_t>(data.size()), certificate.data(),
                                    static_cast<uint32_t>(certificate.size()), nullptr, 0, o, s);
                              },
                              &result));
    ASSERT_EQ(result, 0);
    run = verify("ours_pem.p7s", trust_of(user), "PEM", {"-content", path_of("content.txt")});
    EXPECT_EQ(run.code, 0) << run.output;

    // The library writes the result to a file itself, so there is no size query.
    ASSERT_EQ(CreateFileSignaturePkcs7ByFile(time(2026, 12, 17), path_of("content.txt").c_str(), certificate.data(),
                                             static_cast<uint32_t>(certificate.size()), nullptr,
                                             path_of("file.p7s").c_str()),
              0);
    run = verify("file.p7s", trust_of(user), "DER", {"-content", path_of("content.txt")});
    EXPECT_EQ(run.code, 0) << run.output;
    // Another content: refused.
    write("other.txt", bytes(kContent + "!"));
    // The signature has just verified, so the one added character is the only reason for the
    // refusal. The exit code's value is left open; it just must not be 0.
    run = verify("file.p7s", trust_of(user), "DER", {"-content", path_of("other.txt")});
    EXPECT_NE(run.code, 0) << run.output;
  }
}

TEST_F(SigningOpenssl, SecondSignerAddedToOursAndToOpenssls) {
  write("content.txt", bytes(kContent));
  use_key(cms_test::chain_user("user1"));
  // Made while the session still holds user1's key. From the next line on it holds user2's, which
  // signs the second place in both cases.
  const std::vector<uint8_t> first = detached(cms_test::chain_user("user1"));
  use_key(cms_test::chain_user("user2"));
  for (const auto& [name, existing] :
       {std::pair<std::string, std::vector<uint8_t>>{"ours", first}, {"openssl's", cms_test::chain_file("one_detached.p7s")}}) {
    SCOPED_TRACE(name);
    // The certificate passed is user2's alone; user1's has to come through from the existing
    // signature, or openssl could not check the first signer.
    const std::vector<uint8_t> both = detached(cms_test::chain_user("user2"), existing);
    // Two signers show that the first was kept; a library that signed afresh would give 1 and
    // could still verify.
    EXPECT_EQ(information(both).signers, 2u);
    write("both.p7s", both);
    const ProgramRun run =
        verify("both.p7s", trust_of(cms_test::chain_user("user2")), "DER", {"-content", path_of("content.txt")});
    EXPECT_EQ(run.code, 0) << run.output;
  }
}

TEST_F(SigningOpenssl, AttachedWithEveryCountAndTheSigningTime) {
  use_key(cms_test::chain_user("user1"));
  const std::vector<uint8_t> data = bytes(kContent);
  uint8_t hash[32];
  int hash_size = 32;
  // hash_size goes in as the capacity, 32.
  ASSERT_EQ(GetHashByBuffer(data.data(), static_cast<int>(data.size()), hash, &hash_size), 0);
  // The one time value is used for signing and again for each message built below. It is among the
  // signed attributes, so a different value there would make the signature false.
  LibraryTime* signing_time = time(2026, 12, 17);
  cms::SessionSigner signer;
  // Signed once: the certificates carried are not covered by the signature, so the same 64 bytes
  // serve for each count.
  ASSERT_EQ(cms::sign_with_session(hash, 32, signing_time, signer), 0);
  // The signer comes first, then its issuer, then the root, since a count takes certificates from
  // the head of the list.
  CrlChainNode* chain = chain_of({"user1.der", "inter.der", "root.der"});
  const std::string root = std::string(CMS_CHAIN_DIR) + "/root.pem";
  // The whole chain and the signer with its issuer verify against the root
  // alone; the signer alone, or no certificate (the signer's given to
  // openssl), with the intermediate trusted too.
  const std::string root_and_inter = trust_of(cms_test::chain_user("user1"));
  // Traced over the list of three: -1 carries all, -2 the signer and its issuer, and 2, 1 and 0
  // just that many. With 0 openssl has no certificate for the signer, so it gets one through
  // -certfile.
  const struct {
    int count;
    int embedded;
    std::string trust;
    std::vector<std::string> more;
  } cases[] = {{-1, 3, root, {}},
               {-2, 2, root, {}},
               {2, 2, root, {}},
               {1, 1, root_and_inter, {}},
               {0, 0, root_and_inter, {"-certfile", std::string(CMS_CHAIN_DIR) + "/user1.pem"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // Starts at -1 so that the case with no certificates proves the 0 was written by the call.
    int embedded = -1, result = -1;
    const std::vector<uint8_t> out = queried(
        [&](uint8_t* o, uint32_t* s) {
          return CreateCmsFileSignatureWithChain(data.data(), static_cast<uint32_t>(data.size()), hash, 32,
                                                 signing_time, cms::kGost94DigestOid, cms::kDerNull, 2, chain, c.count,
                                                 &embedded, cms::kGost2001SignatureOid, nullptr, 0, signer.signature,
                                                 64, nullptr, 0, o, s);
        },
        &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(embedded, c.embedded);
    // Counted again from the finished signature, so the reported number is held against what it
    // really carries.
    EXPECT_EQ(information(out).certificates, static_cast<uint32_t>(c.embedded));
    write("attached.p7s", out);
    const ProgramRun run = verify("attached.p7s", c.trust, "DER", c.more);
    EXPECT_EQ(run.code, 0) << run.output;
    // An attached signature must give back the content unchanged, CRLF included.
    EXPECT_EQ(file_bytes(path_of("verified.bin")), data);
  }
  // Reads the file left by the last case; the time is the same in each of them.
  const ProgramRun print = openssl({"cms", "-cmsout", "-print", "-inform", "DER", "-in", path_of("attached.p7s")});
  ASSERT_EQ(print.code, 0);
  // The test names only a day, and the fixture's time for it is noon. The printed GMT shows that
  // the hour was written without a shift to the local zone.
  EXPECT_NE(print.output.find("UTCTIME:Dec 17 12:00:00 2026 GMT"), std::string::npos) << print.output;
}

TEST_F(SigningOpenssl, RequestsVerifyCarryTheSubjectAndServeAnIssuedCertificate) {
  const std::string pki = ZARN_GOST_PKI_DIR;
  // Letters beyond the Russian alphabet, quotation marks and the number sign. All exist in code
  // page 1251, which the library is given, and openssl answers in UTF-8, so a wrong conversion of
  // one character breaks the comparison.
  const std::wstring name = L"Їжак Ёлкин «№ 5»";
  const std::string name_1251 = platform::from_wide(name, platform::CodePage::cp1251);
  const std::string name_utf8 = platform::from_wide(name, platform::CodePage::utf8);
  const std::string bank = platform::from_wide(L"Банк", platform::CodePage::cp1251);
  for (const FixtureUser& user : cms_test::pki_users(pki)) {
    if (user.letter != 'A' && user.letter != 'B' && user.letter != 'C') continue;
    SCOPED_TRACE(user.name);
    use_key(user);
    const std::vector<unsigned char> record = key_->record();
    ASSERT_EQ(record.size(), 256u);
    int result = -1;
    write("request.pem", queried(
                             [&](uint8_t* o, uint32_t* s) {
                               // The name goes in with three spaces after it, which the check of
                               // the subject below expects to be gone.
                               return CreateBufferCertificateRequest(record.data(), 256, (name_1251 + "   ").c_str(),
                                                                     "Second", bank.c_str(), o, s);
                             },
                             &result));
    ASSERT_EQ(result, 0);
    // A request is signed with its own key, so this checks the session's signature against the
    // public key inside the request.
    ProgramRun run = openssl({"req", "-verify", "-noout", "-in", path_of("request.pem")});
    EXPECT_EQ(run.code, 0) << run.output;
    // The printed words are checked beside the exit code, so the result does not hang on the code
    // alone.
    EXPECT_NE(run.output.find("verify OK"), std::string::npos) << run.output;
    run = openssl({"req", "-noout", "-subject", "-nameopt", "utf8,sep_comma_plus", "-in", path_of("request.pem")});
    // sep_comma_plus puts a comma straight after each part. Expecting it right behind the name
    // proves that the trailing spaces were cut.
    EXPECT_NE(run.output.find("CN=" + name_utf8 + ","), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("O=Банк"), std::string::npos) << run.output;

    // The CA turns the request into a certificate for the same public key. It is valid for 30 days
    // from now, which is enough as it is used at once.
    run = openssl({"x509", "-req", "-in", path_of("request.pem"), "-CA", pki + "/ca.pem", "-CAkey", pki + "/ca.key",
                   "-set_serial", "77", "-days", "30", "-out", path_of("issued.pem")});
    ASSERT_EQ(run.code, 0) << run.output;
    const std::vector<uint8_t> issued = file_bytes(path_of("issued.pem")), data = bytes(kContent);
    write("content.txt", data);
    write("issued.p7s", queried(
                            [&](uint8_t* o, uint32_t* s) {
                              // The session still holds the key the request was made from, so the
                              // signature fits the issued certificate. No time is passed, as a
                              // fixed date could fall outside the 30 days.
                              return CreateBufferSignaturePkcs7ByBuffer(nullptr, data.data(),
                                                                        static_cast<uint32_t>(data.size()),
                                                                        issued.data(),
                                                                        static_cast<uint32_t>(issued.size()), nullptr, 0,
                                                                        o, s);
                            },
                            &result));
    ASSERT_EQ(result, 0);
    // The certificate was issued by this CA directly, so no intermediate is needed.
    run = verify("issued.p7s", pki + "/ca.pem", "DER", {"-content", path_of("content.txt")});
    EXPECT_EQ(run.code, 0) << run.output;
  }
}


// The library is given only the signer's certificate and a file pattern, and has to find the
// issuers itself. The root alone is trusted, so openssl succeeds only if the intermediate was put
// into the signature.
TEST_F(SigningOpenssl, TrustedChainSignaturesVerifyWithTheRootAlone) {
  std::filesystem::create_directories(path_of("trusted"));
  put("root.der", "trusted/root.der");
  put("inter.der", "trusted/inter.der");
  const std::string pattern = path_of("trusted") + "/*.der", root = std::string(CMS_CHAIN_DIR) + "/root.pem";
  const std::vector<uint8_t> data = bytes(kContent);
  write("content.txt", data);
  // Empty in the first round, which makes a new signature; in the second it holds user1's, to
  // which user2 is added.
  std::vector<uint8_t> previous;
  for (const char* name : {"user1", "user2"}) {
    SCOPED_TRACE(name);
    use_key(cms_test::chain_user(name));
    const std::vector<uint8_t> certificate = cms_test::chain_file(std::string(name) + ".der");
    int result = -1, embedded = -1;
    // Attached PEM, the second user added to the first's signature.
    previous = queried(
        [&](uint8_t* o, uint32_t* s) {
          // Reads previous in both of the calls queried makes. The result is assigned only after
          // the second, so the input stays whole until then. The 1 after the data asks for the
          // content to be carried, and -1 for the whole chain.
          return CreatePemBufferSignaturePkcs7ByBufferWithChainByTrusted(
              time(2026, 12, 17), data.data(), static_cast<uint32_t>(data.size()), 1, certificate.data(),
              static_cast<uint32_t>(certificate.size()), pattern.c_str(), -1, &embedded,
              previous.empty() ? nullptr : previous.data(), static_cast<uint32_t>(previous.size()), o, s, nullptr);
        },
        &result);
    ASSERT_EQ(result, 0);
    // The signer, the intermediate and the root. It is 3 in the second round too, so it counts
    // this signer's chain and not all that the joined signature carries.
    EXPECT_EQ(embedded, 3);
    write("trusted.p7s", previous);
    // The content is inside, so none is passed. In the second round openssl checks both signers
    // here.
    ProgramRun run = verify("trusted.p7s", root, "PEM");
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(file_bytes(path_of("verified.bin")), data);
    // Detached, from file to file.
    ASSERT_EQ(CreateFileSignaturePkcs7ByFileWithChainByTrusted(nullptr, path_of("content.txt").c_str(), 0,
                                                               certificate.data(),
                                                               static_cast<uint32_t>(certificate.size()),
                                                               pattern.c_str(), -1, &embedded, nullptr,
                                                               path_of("file.p7s").c_str(), nullptr),
              0);
    // This signature was made with 0 for the carried content, so openssl needs the file. It holds
    // the current user alone, as no existing signature was passed.
    run = verify("file.p7s", root, "DER", {"-content", path_of("content.txt")});
    EXPECT_EQ(run.code, 0) << run.output;
  }
}
}  // namespace
