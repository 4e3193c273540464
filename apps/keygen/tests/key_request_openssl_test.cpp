// The certificate request of a new key judged by OpenSSL's GOST engine: it
// verifies, its subject reads back in Cyrillic, it is strict DER with the
// key's parameters and the identifier extension, and a certification
// centre issues a certificate from it that carries the identifier.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/keygen/cert_request.h"
#include "apps/keygen/tests/one_component_fixture.h"
#include "apps/keygen/tests/two_component_fixture.h"
#include "testing/openssl_program.h"
#include "testing/program_run.h"

namespace {

using keygen_test::OneComponent;
using keygen_test::read_bytes;
using keygen_test::utf8;
using testing_support::FakeDialogView;
using testing_support::ProgramRun;

// Searches for raw bytes at any offset, so a match shows that the part is present, not where it
// stands. The length travels with std::string, so zero bytes do not end the comparison.
bool holds(const std::string& bytes, const std::vector<unsigned char>& part) {
  return bytes.find(std::string(part.begin(), part.end())) != std::string::npos;
}

class KeyRequest : public OneComponent {
 protected:
  ProgramRun openssl(const std::vector<std::string>& arguments) {
    return testing_support::run_openssl_with_engine(utf8(path("openssl.cnf")), arguments);
  }
};

TEST_F(KeyRequest, VerifiesReadsBackAndIsIssuedOnEachCarrier) {
  // SEQUENCE { CryptoPro B, GOST R 34.11-94 CryptoPro parameters }
  const std::vector<unsigned char> parameters = {0x30, 0x12, 0x06, 0x07, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x23,
                                                 0x02, 0x06, 0x07, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x1E, 0x01};
  const std::vector<unsigned char> extension_oid = {0x06, 0x07, 0x2A, 0x85, 0x03, 0x03, 0x7B, 0x03, 0x01};
  // Kept as UTF-8 bytes: converted to wide text for the generator, and compared as it stands with
  // the bytes of the issued certificate.
  const std::string identifier = "ABCD0001sИванов";
  struct Case {
    int mode;
    bool reserve;
  };
  // Mode 0 needs no carrier set up, mode 1 uses the tablet's reserve area, mode 2 the token.
  for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.mode);
    // GoogleTest calls SetUp and TearDown once around the whole body. Closing and opening by hand
    // gives each pass a fresh fixture; the last pass is closed by GoogleTest itself.
    TearDown();
    SetUp();
    // Drops the boxes of the pass before, so the last box checked below belongs to this
    // generation.
    page_ = FakeDialogView();
    if (c.mode == 1) tablet();
    if (c.mode == 2) token();
    state_.wizard.kind = 1;
    state_.wizard.output_kind = 2;
    state_.wizard.identifier = platform::to_wide(identifier, platform::CodePage::utf8);
    state_.owner = {L"Иванов Иван Иванович", L"Главный бухгалтер", L"ООО \"Ромашка\""};
    auto r = request(c.mode, c.reserve);
    r.identifier = state_.wizard.identifier;
    keygen::GenerateOneComponentKeys(state_, page_, r);
    ASSERT_FALSE(page_.boxes.empty());
    EXPECT_EQ(page_.boxes.back().caption, L"Ключи ЭП созданы успешно!");
    const std::string pem = utf8(path("pub/ABCD0001.req"));
    ASSERT_EQ(read_bytes(path("pub/ABCD0001.req")).rfind("-----BEGIN CERTIFICATE REQUEST-----", 0), 0u);

    // OpenSSL checks the request's signature with the public key inside the request. The text is
    // matched as well as the exit code, so a run ending with 0 without verifying does not pass.
    ProgramRun run = openssl({"req", "-verify", "-noout", "-in", pem});
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("verify OK"), std::string::npos) << run.output;
    // The utf8 name option prints Cyrillic letters as they are; the default form would escape them
    // and the match would fail.
    run = openssl({"req", "-noout", "-text", "-nameopt", "utf8,sep_comma_plus_space", "-in", pem});
    EXPECT_NE(run.output.find("CN=Иванов Иван Иванович, roleOccupant=Главный бухгалтер, O=ООО \"Ромашка\""),
              std::string::npos)
        << run.output;

    const std::string der = utf8(path("request.der"));
    // PEM is base64 text, in which the byte searches below would find nothing, hence the DER copy.
    ASSERT_EQ(openssl({"req", "-in", pem, "-outform", "DER", "-out", der}).code, 0);
    run = testing_support::run_program_with_errors({"python3", ZARN_DER_CHECK, der});
    EXPECT_EQ(run.code, 0) << run.output;
    const std::string request_der = read_bytes(path("request.der"));
    EXPECT_TRUE(holds(request_der, parameters));
    EXPECT_TRUE(holds(request_der, extension_oid));
    run = openssl({"asn1parse", "-inform", "DER", "-in", der});
    // The same OID as extension_oid, this time found by parsing the structure instead of by
    // matching bytes.
    EXPECT_NE(run.output.find("1.2.643.3.123.3.1"), std::string::npos) << run.output;

    run = testing_support::run_program_with_errors(
        {"bash", ZARN_ISSUE_SCRIPT, utf8(path("ca")), pem});
    ASSERT_EQ(run.code, 0) << run.output;
    const std::string issued = read_bytes(path("ca/user.der"));
    // The extension has to be carried over from the request: both its OID and the identifier's
    // UTF-8 bytes must be in the certificate.
    EXPECT_TRUE(holds(issued, extension_oid));
    EXPECT_TRUE(holds(issued, std::vector<unsigned char>(identifier.begin(), identifier.end())));
  }
}

// The certificate-of-key record's signature judged by the engine: the
// GOST R 34.11-94 digest of the 758 bytes signed with GOST R 34.10-2001,
// the core's r and s (little-endian) reversed into the engine's s and r
// (big-endian), the key from the record's own public key.
TEST_F(KeyRequest, TheCertificateRecordsSignatureVerifiesWithTheEngine) {
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    TearDown();
    SetUp();
    page_ = FakeDialogView();
    if (mode == 1) tablet();
    state_.wizard.kind = 1;
    state_.wizard.output_kind = 1;
    state_.wizard.identifier = L"ABCD0001sIvanov";
    state_.owner = {L"Иванов Иван Иванович", L"Бухгалтер", L"Банк"};
    keygen::GenerateOneComponentKeys(state_, page_, request(mode));
    EXPECT_EQ(page_.boxes.back().caption, L"Ключи ЭП созданы успешно!");
    const std::string crt = read_bytes(path("pub/ABCD0001.crt"));
    // 829 bytes and the 15 characters of ABCD0001sIvanov; the identifier is Latin, so characters
    // and bytes count the same.
    ASSERT_EQ(crt.size(), 829u + 15u);

    const std::string signature = keygen_test::record_signature(crt).signature;
    ASSERT_EQ(signature.size(), 64u);
    const std::string engine_form(signature.rbegin(), signature.rend());

    // The conversion below is called through state_.asn1, which this call binds, so a failure must
    // stop the test first.
    ASSERT_TRUE(keygen::BindRequestLibrary(state_.settings.dll_path, state_.asn1));
    std::uint8_t point[64];
    std::uint32_t point_size = sizeof point;
    ASSERT_EQ(state_.asn1.ConvertTorvexPublicKeyToX509(reinterpret_cast<const std::uint8_t*>(crt.data()), 256, point,
                                                       &point_size),
              0);
    // SubjectPublicKeyInfo: GOST R 34.10-2001 on CryptoPro B with the
    // GOST R 34.11-94 CryptoPro parameters, the point in an OCTET STRING.
    std::string spki = std::string("\x30\x63\x30\x1c\x06\x06\x2a\x85\x03\x02\x02\x13\x30\x12\x06\x07\x2a\x85\x03"
                                   "\x02\x02\x23\x02\x06\x07\x2a\x85\x03\x02\x02\x1e\x01\x03\x43\x00\x04\x40",
                                   37);
    // The header's length is given as 37 because a zero byte inside it would end a plain C string.
    // With the 64 bytes of the point the key is 101 bytes, which matches the outer length 0x63, or
    // 99, plus its two bytes of tag and length.
    spki.append(reinterpret_cast<const char*>(point), 64);
    platform::sim::write_file(path("key.der"), spki);
    platform::sim::write_file(path("signature.bin"), engine_form);
    platform::sim::write_file(path("record.bin"), crt.substr(0, 758));
    std::string changed = crt.substr(0, 758);
    // Flips one bit at offset 300, inside the 758 signed bytes, while key and signature stay as
    // they are.
    changed[300] ^= 1;
    platform::sim::write_file(path("changed.bin"), changed);

    ASSERT_EQ(openssl({"pkey", "-pubin", "-inform", "DER", "-in", utf8(path("key.der")), "-out", utf8(path("key.pem"))})
                  .code,
              0);
    ProgramRun run = openssl({"dgst", "-md_gost94", "-verify", utf8(path("key.pem")), "-signature",
                              utf8(path("signature.bin")), utf8(path("record.bin"))});
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("Verified OK"), std::string::npos) << run.output;
    run = openssl({"dgst", "-md_gost94", "-verify", utf8(path("key.pem")), "-signature", utf8(path("signature.bin")),
                   utf8(path("changed.bin"))});
    // Only the data file differs from the run before, so the refusal shows that the signature
    // depends on the record's bytes.
    EXPECT_NE(run.code, 0) << run.output;
  }
}

// Two-component keys (a key file, a tablet's reserve area) asked for a
// request: the engine verifies the new key's signature over it.
class TwoComponentRequest : public keygen_test::TwoComponent {};

TEST_F(TwoComponentRequest, TheEngineVerifiesTheRequestOfATwoComponentKey) {
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    TearDown();
    SetUp();
    if (mode == 1) tablet();
    state_.wizard.kind = 2;
    state_.wizard.output_kind = 2;
    state_.wizard.identifier = L"ABCD0001sIvanov";
    state_.owner = {L"Иванов Иван Иванович", L"Главный бухгалтер", L"Банк"};
    // The reserve flag follows the mode: off for the key file, on for the tablet.
    keygen::GenerateTwoComponentKeys(state_, page_, two_request(mode, mode == 1, "mask.key", true));
    ASSERT_FALSE(page_.boxes.empty());
    EXPECT_EQ(page_.boxes.back().caption, L"Ключи ЭП созданы успешно!");
    const ProgramRun run = testing_support::run_openssl_with_engine(
        utf8(path("openssl.cnf")), {"req", "-verify", "-noout", "-in", utf8(path("pub/ABCD0001.req"))});
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("verify OK"), std::string::npos) << run.output;
  }
}

}  // namespace
