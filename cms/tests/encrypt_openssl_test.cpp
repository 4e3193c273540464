// Enveloped messages against OpenSSL's GOST engine and the openssl
// program, over a PKI made afresh by the engine (users on A, B, C, XA, XB):
// OpenSSL's messages reach the stand-in of cr_ssl_decrypt_data exactly as
// `openssl cms -cmsout -print` shows them, and what EncryptCms writes
// parses in openssl and passes the independent DER checker.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cms/tests/encrypt_fixture.h"
#include "cms/tests/openssl_print.h"
#include "testing/openssl_program.h"

namespace {

using cms_test::Bytes;
using cms_test::EncryptionScript;
using testing_support::ProgramRun;

const char* const kSets[] = {"A", "B", "C", "XA", "XB"};

std::string hex_of(const Bytes& bytes) {
  std::string out;
  for (uint8_t byte : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    out += pair;
  }
  return out;
}

class EncryptOpenssl : public cms_test::EncryptFixture {
 protected:
  std::string path(const std::string& name) const { return path_of(name); }

  void write(const Bytes& bytes, const std::string& name) const {
    std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
  }

  // openssl with the GOST engine loaded by a configuration of the test's own.
  ProgramRun openssl(const std::vector<std::string>& arguments) const {
    return testing_support::run_openssl_with_engine(path("openssl.cnf"), arguments);
  }

  // What openssl prints of a DER message.
  std::string print(const std::string& file) const {
    const ProgramRun run = openssl({"cms", "-cmsout", "-print", "-inform", "DER", "-in", path(file)});
    EXPECT_EQ(run.code, 0) << run.output;
    return run.output;
  }

  static std::vector<Bytes> pki_keys(const std::string& folder) {
    std::vector<Bytes> keys;
    for (const char* set : kSets)
      keys.push_back(cms_test::certificate_key(cms_test::read_file(folder + "/user_" + set + ".der")));
    return keys;
  }

  // Each recipient of the printed message against EncryptCms's inputs and
  // the stand-ins' outputs; openssl names the parameter sets.
  void check_printed(const std::string& file, const std::vector<Bytes>& keys, const std::string& letters,
                     const Bytes& data, const EncryptionScript& script) {
    const std::string text = print(file);
    EXPECT_NE(text.find("d.envelopedData: \n    version: 0\n"), std::string::npos) << text;
    const cms_test::PrintedEnvelope printed = cms_test::parse_cms_print(text);
    ASSERT_EQ(printed.recipients.size(), keys.size());
    const char* const set_names[] = {"CryptoPro-A-ParamSet", "CryptoPro-B-ParamSet", "CryptoPro-C-ParamSet",
                                     "CryptoPro-XchA-ParamSet", "CryptoPro-XchB-ParamSet"};
    const std::string letter_order = "ABCXY";
    // The key transports in the keys' order, under one SEQUENCE for openssl
    // to name the identifiers inside them.
    Bytes transports;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      SCOPED_TRACE(i);
      const cms_test::PrintedRecipient* recipient = nullptr;
      for (const cms_test::PrintedRecipient& r : printed.recipients)
        if (r.key_id == keys[i]) recipient = &r;
      ASSERT_NE(recipient, nullptr) << "no recipient named by key " << i;
      EXPECT_NE(recipient->text.find("version: 0\n"), std::string::npos) << recipient->text;
      EXPECT_NE(recipient->text.find("algorithm: GOST R 34.10-2001 (1.2.643.2.2.19)"), std::string::npos);
      EXPECT_NE(recipient->text.find(":id-GostR3410-2001-CryptoPro-B-ParamSet"), std::string::npos)
          << "key-encryption parameters fixed to set B";
      const cms_test::TransportFields fields = cms_test::transport_fields(recipient->encrypted_key);
      EXPECT_EQ(fields.encrypted_key, script.encrypted_key[i]);
      EXPECT_EQ(fields.mac, script.mac[i]);
      EXPECT_EQ(fields.ukm, script.ukm[i]);
      EXPECT_EQ(fields.ephemeral_key, script.ephemeral_key[i]);
      transports.insert(transports.end(), recipient->encrypted_key.begin(), recipient->encrypted_key.end());
    }
    Bytes wrapped = {0x30, 0x82, static_cast<uint8_t>(transports.size() >> 8), static_cast<uint8_t>(transports.size())};
    wrapped.insert(wrapped.end(), transports.begin(), transports.end());
    write(wrapped, "transports.der");
    const ProgramRun parsed = openssl({"asn1parse", "-inform", "DER", "-in", path("transports.der")});
    ASSERT_EQ(parsed.code, 0) << parsed.output;
    // Each transport opens with a SEQUENCE at depth 1.
    std::vector<std::string> pieces;
    for (const std::string& line : testing_support::output_lines(parsed.output)) {
      if (line.find("d=1") != std::string::npos) pieces.emplace_back();
      if (!pieces.empty()) pieces.back() += line + "\n";
    }
    ASSERT_EQ(pieces.size(), keys.size()) << parsed.output;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NE(pieces[i].find(":id-Gost28147-89-CryptoPro-A-ParamSet"), std::string::npos) << pieces[i];
      const std::string set = set_names[letter_order.find(letters[i])];
      EXPECT_NE(pieces[i].find(":id-GostR3410-2001-" + set), std::string::npos) << pieces[i];
    }
    EXPECT_NE(printed.content_encryption.find("contentType: pkcs7-data (1.2.840.113549.1.7.1)"), std::string::npos);
    EXPECT_NE(printed.content_encryption.find("algorithm: GOST 28147-89 (1.2.643.2.2.21)"), std::string::npos);
    EXPECT_NE(printed.content_encryption.find(":id-Gost28147-89-CryptoPro-A-ParamSet"), std::string::npos)
        << printed.content_encryption;
    EXPECT_EQ(printed.iv, script.iv);
    Bytes enciphered = data;
    for (std::size_t i = 0; i < enciphered.size(); ++i) enciphered[i] ^= script.keystream[i % script.keystream.size()];
    EXPECT_EQ(printed.content, enciphered);
    const ProgramRun der = testing_support::run_program_with_errors({"python3", ZARN_DER_CHECK, path(file)});
    EXPECT_EQ(der.code, 0) << der.output;
  }
};

TEST_F(EncryptOpenssl, OpensslMessagesReachTheStandInAsPrinted) {
  std::vector<std::string> arguments = {"bash", ZARN_SKI_SCRIPT, ZARN_GOST_PKI_DIR, path("made"),
                                        std::string(ZARN_CMS_DATA_DIR) + "/enveloped/content.txt"};
  for (int k = 0; k < kSessionKeys; ++k)
    arguments.push_back(std::string(kSets[k]) + "=" + hex_of(session_public_key(k)));
  const ProgramRun made = testing_support::run_program_with_errors(arguments);
  ASSERT_EQ(made.code, 0) << made.output;
  check_openssl_message(cms_test::read_file(path("made/to_all.der")),
                        cms_test::text_of(cms_test::read_file(path("made/to_all_print.txt"))), kSessionKeys);
  core().reset();
  Bytes out;
  EXPECT_EQ(decrypt(cms_test::read_file(path("made/to_all_z.der")), out), 3)
      << "the engine's default content parameters (the TC26 set)";
  EXPECT_EQ(decrypt(cms_test::read_file(path("made/pki_keyid.der")), out), 4);
  EXPECT_TRUE(core().calls().empty());
  // What -keyid writes for a certificate of the PKI: the certificate's own
  // 20-byte key identifier (the engine's hash), never the 64-byte key.
  const cms_test::PrintedEnvelope printed = cms_test::parse_cms_print(print("made/pki_keyid.der"));
  ASSERT_EQ(printed.recipients.size(), 1u);
  EXPECT_EQ(printed.recipients[0].key_id.size(), 20u);
}

TEST_F(EncryptOpenssl, OurMessagesParseInOpensslAndTheDerChecker) {
  // Afresh to the fresh PKI's users, then the committed message to the
  // committed set's users.
  const std::string letters = "ABCXY";
  const Bytes data = cms_test::read_data_file("enveloped/content.txt");
  {
    SCOPED_TRACE("fresh");
    const EncryptionScript script(5, 77);
    script.apply(core());
    const std::vector<Bytes> keys = pki_keys(ZARN_GOST_PKI_DIR);
    Bytes message;
    ASSERT_EQ(encrypt(keys, letters, data, message), 0);
    write(message, "ours.der");
    check_printed("ours.der", keys, letters, data, script);
  }
  {
    SCOPED_TRACE("committed");
    write(cms_test::read_data_file("enveloped/ours_five.der"), "ours_five.der");
    check_printed("ours_five.der", pki_keys(ZARN_FROZEN_PKI_DIR), letters, data, EncryptionScript(5, 42));
  }
}

}  // namespace
