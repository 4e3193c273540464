// Certificates and CRLs against OpenSSL and its GOST engine: a fresh set
// made by the engine (a CRL of 100,000 entries too) reads back byte for byte
// and field for field as OpenSSL reads it, and what we build and have the
// engine sign over our to-be-signed part passes openssl's own checks.
#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/x509.h>

#include <ctime>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/pki_fixture.h"
#include "asn1/tests/pki_openssl_support.h"
#include "asn1/tests/pki_set_checks.h"
#include "asn1/time/library_time.h"
#include "asn1/time/unix_time.h"
#include "testing/test_folder.h"

using namespace asn1_test;

namespace {

// The contents octets of OpenSSL's DER of the INTEGER.
std::vector<uint8_t> integer_contents(const ASN1_INTEGER* integer) {
  // With a null pointer OpenSSL allocates the DER itself, so it is freed below with OPENSSL_free.
  // The header is then skipped, which leaves the two's complement content: 128 is 02 02 00 80 and
  // gives 00 80. An encoding that fails gives an empty vector.
  unsigned char* der = nullptr;
  const int length = i2d_ASN1_INTEGER(integer, &der);
  uint8_t cls, constructed;
  uint32_t tag, content_length, header_length;
  int indefinite;
  std::vector<uint8_t> contents;
  if (length > 0 && GetAsn1ObjectInfo(der, static_cast<uint32_t>(length), &cls, &constructed, &tag, &content_length,
                                      &indefinite, &header_length) == 0)
    contents.assign(der + header_length, der + length);
  OPENSSL_free(der);
  return contents;
}

std::string openssl_time(const ASN1_TIME* time) {
  struct tm t = {};
  // A time that cannot be read becomes "?", which the comparison then shows. The year counts from
  // 1900 and the month from 0, hence the additions below: 126 and 0 print as 2026-01.
  if (ASN1_TIME_to_tm(time, &t) != 1) return "?";
  char out[40];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return out;
}

std::vector<uint8_t> openssl_name(const X509_NAME* name) {
  unsigned char* der = nullptr;
  const int length = i2d_X509_NAME(name, &der);
  std::vector<uint8_t> out(der, der + length);
  OPENSSL_free(der);
  return out;
}

std::vector<uint8_t> our_name(const X509Name* name) {
  uint32_t size = 0;
  EXPECT_EQ(EncodeX509Name(name, nullptr, &size), 0);
  std::vector<uint8_t> out(size);
  EXPECT_EQ(EncodeX509Name(name, out.data(), &size), 0);
  return out;
}

// Runs a getter twice, for the size and then for the bytes, and returns them in hex. A failure
// returns "error", which can never equal hex text, so the caller's comparison fails without a
// check of its own.
template <typename Getter>
std::string queried(Getter get) {
  uint32_t size = 0;
  if (get(nullptr, &size) != 0) return "error";
  std::vector<uint8_t> out(size);
  if (get(out.data(), &size) != 0) return "error";
  return hex(out.data(), size);
}

LibraryTime days_from_now(int days) {
  LibraryTime time{};
  // The product is formed in 64 bits. Negative days lie in the past: -1 is 86,400 seconds ago.
  EXPECT_TRUE(asn1::library_time_from_unix(static_cast<int64_t>(std::time(nullptr)) + int64_t{days} * 86400, &time));
  return time;
}

// Runs the shared file checks on the freshly made set, for certificates first and then for CRLs.
TEST(PkiOpenSsl, FreshSetReencodesAndDecodesInEveryForm) {
  check_certificate_files(fresh_pki_folder());
  check_crl_files(fresh_pki_folder());
}

TEST(PkiOpenSsl, CertificateFieldsAsOpenSslReadsThem) {
  for (const std::string& stem : pki_certificates()) {
    SCOPED_TRACE(stem);
    const std::vector<uint8_t> der = read_file(fresh_pki_folder() + "/" + stem + ".der");
    // d2i_X509 moves the pointer it is given past what it read, so it gets a copy and not the
    // vector's own.
    const unsigned char* at = der.data();
    X509* theirs = d2i_X509(nullptr, &at, static_cast<long>(der.size()));
    ASSERT_NE(theirs, nullptr);
    CertificateHandle ours = decode_certificate(der);
    ASSERT_TRUE(ours);
    Certificate* c = ours.get();

    // Serials are compared as content bytes, so a leading zero byte has to agree as well.
    EXPECT_EQ(queried([&](uint8_t* o, uint32_t* s) { return GetCertificateSerialNumber(c, o, s); }),
              hex(integer_contents(X509_get0_serialNumber(theirs))));
    // Names are compared by their full DER, which covers the order of the parts and their string
    // types as well as the text.
    X509Name *issuer = nullptr, *subject = nullptr;
    ASSERT_EQ(GetCertificateIssuer(c, &issuer), 0);
    ASSERT_EQ(GetCertificateSubject(c, &subject), 0);
    EXPECT_EQ(hex(our_name(issuer)), hex(openssl_name(X509_get_issuer_name(theirs))));
    EXPECT_EQ(hex(our_name(subject)), hex(openssl_name(X509_get_subject_name(theirs))));
    LibraryTime not_before{}, not_after{};
    ASSERT_EQ(GetCertificateValidNotBefore(c, &not_before), 0);
    ASSERT_EQ(GetCertificateValidNotAfter(c, &not_after), 0);
    EXPECT_EQ(text(not_before), openssl_time(X509_get0_notBefore(theirs)));
    EXPECT_EQ(text(not_after), openssl_time(X509_get0_notAfter(theirs)));

    const ASN1_BIT_STRING* key = X509_get0_pubkey_bitstr(theirs);
    EXPECT_EQ(queried([&](uint8_t* o, uint32_t* s) { return GetCertificatePublicKey(c, o, s); }),
              hex(key->data, static_cast<std::size_t>(key->length)));
    // The get0 calls lend pointers into the OpenSSL certificate, so it is freed only at the end of
    // the loop body.
    const ASN1_BIT_STRING* signature = nullptr;
    const X509_ALGOR* algorithm = nullptr;
    X509_get0_signature(&signature, &algorithm, theirs);
    EXPECT_EQ(queried([&](uint8_t* o, uint32_t* s) { return GetCertificateSignature(c, o, s); }),
              hex(signature->data, static_cast<std::size_t>(signature->length)));
    int version = -1;
    EXPECT_EQ(GetCertificateVersion(c, &version), 0);
    // Both sides give the number as encoded, where 2 means version 3.
    EXPECT_EQ(version, X509_get_version(theirs));

    unsigned char* tbs = nullptr;
    // This call encodes the part anew from OpenSSL's fields instead of returning the bytes it kept
    // from reading, so our part is compared with an independent encoding.
    const int tbs_length = i2d_re_X509_tbs(theirs, &tbs);
    EXPECT_EQ(hex(certificate_tbs(c)), hex(tbs, static_cast<std::size_t>(tbs_length)));
    OPENSSL_free(tbs);
    X509_free(theirs);
  }
}

TEST(PkiOpenSsl, LargeCrlEntriesAsOpenSslReadsThem) {
  const std::vector<uint8_t> der = read_file(fresh_pki_folder() + "/crl_large.der");
  // Stops here when the file is missing or empty, before a null result from OpenSSL could be taken
  // for a parsing fault.
  ASSERT_FALSE(der.empty());
  const unsigned char* at = der.data();
  X509_CRL* theirs = d2i_X509_CRL(nullptr, &at, static_cast<long>(der.size()));
  ASSERT_NE(theirs, nullptr);
  CrlHandle ours = decode_crl(der);
  ASSERT_TRUE(ours);
  const STACK_OF(X509_REVOKED)* revoked = X509_CRL_get_REVOKED(theirs);
  uint32_t count = 0;
  ASSERT_EQ(GetX509CrlRevokedCertificateCount(ours.get(), &count), 0);
  // The counts must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(count, static_cast<uint32_t>(sk_X509_REVOKED_num(revoked)));
  EXPECT_EQ(count, 100000u);
  // Every entry's serial; a sample of dates (ASN1_TIME_to_tm is slow).
  for (uint32_t i = 0; i < count; ++i) {
    const X509_REVOKED* entry = sk_X509_REVOKED_value(revoked, static_cast<int>(i));
    uint8_t serial[32];
    uint32_t size = sizeof serial;
    // ASSERT ends the test at the first bad entry, which keeps one fault from being reported up to
    // 100,000 times. The index is printed with it.
    ASSERT_EQ(GetX509CrlRevokedCertificateSerialNumber(ours.get(), i, serial, &size), 0);
    const std::vector<uint8_t> expected = integer_contents(X509_REVOKED_get0_serialNumber(entry));
    ASSERT_TRUE(std::vector<uint8_t>(serial, serial + size) == expected) << i;
    // Lets 11 of the 100,000 entries through to the date check: 0, 9973 and so on up to 99730.
    if (i % 9973 != 0) continue;
    LibraryTime date{};
    ASSERT_EQ(GetX509CrlRevokedCertificateRevokationDate(ours.get(), i, &date), 0);
    EXPECT_EQ(text(date), openssl_time(X509_REVOKED_get0_revocationDate(entry)));
  }
  X509_CRL_free(theirs);
}

// A certificate per user of the set, built field by field from the set's
// own and signed by the CA through the engine.
TEST(PkiOpenSsl, CertificatesBuiltHereAndSignedByTheEnginePassOpenSslVerify) {
  const std::string folder = fresh_pki_folder();
  EVP_PKEY* ca_key = pki_private_key(folder, "ca");
  ASSERT_NE(ca_key, nullptr);
  CertificateHandle ca = decode_certificate(read_file(folder + "/ca.der"));
  // The name is used for each certificate built below, so ca has to stay alive through the loop.
  X509Name* ca_subject = nullptr;
  ASSERT_EQ(GetCertificateSubject(ca.get(), &ca_subject), 0);
  testing_support::TestFolder out("pki");
  std::vector<std::string> der_files;
  for (std::size_t i = 0; i < pki_user_sets().size(); ++i) {
    const std::string& set = pki_user_sets()[i];
    SCOPED_TRACE(set);
    CertificateHandle model = decode_certificate(read_file(folder + "/user_" + set + ".der"));
    X509Name* subject = nullptr;
    ASSERT_EQ(GetCertificateSubject(model.get(), &subject), 0);
    // The key parameters are taken from the model as encoded bytes, without asking for the
    // identifier, and go unchanged into the new certificate. The key therefore keeps the parameter
    // set it was made with.
    uint8_t params[64];
    uint32_t params_size = sizeof params;
    ASSERT_EQ(GetCertificatePublicKeyAlgorithmOidAndParameters(model.get(), nullptr, nullptr, params, &params_size),
              0);
    uint8_t key[64];
    uint32_t key_size = sizeof key;
    ASSERT_EQ(GetCertificatePublicKeyGostR3410(model.get(), key, &key_size), 0);

    Certificate* built = nullptr;
    ASSERT_EQ(CreateCertificate(&built), 0);
    // The handle takes over right after creation, so an ASSERT that leaves the test early still
    // frees the certificate. The raw pointer stays in use for the setters.
    CertificateHandle handle(built);
    // 2 is the encoded form of version 3, which a certificate needs to carry the extensions added
    // below.
    ASSERT_EQ(SetCertificateVersion(built, 2), 0);
    // Three bytes that differ per user: i = 3 gives 01 00 03, or 65539. The leading 01 keeps the
    // number positive and in its shortest form.
    const uint8_t serial[] = {0x01, 0x00, static_cast<uint8_t>(i)};
    ASSERT_EQ(SetCertificateSerialNumber(built, serial, 3), 0);
    ASSERT_EQ(SetCertificateGostR34102001SignatureAlgorithmID(built, 100, 0), 0);
    ASSERT_EQ(SetCertificateIssuer(built, ca_subject), 0);
    ASSERT_EQ(SetCertificateSubject(built, subject), 0);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // The period starts an hour ago and ends in 365 days, so the openssl run further down falls
    // inside it.
    ASSERT_EQ(SetCertificateValidNotBefore_t(built, now - 3600), 0);
    ASSERT_EQ(SetCertificateValidNotAfter_t(built, now + 86400 * 365), 0);
    uint8_t gost_key_oid[16];
    uint32_t oid_size = sizeof gost_key_oid;
    ASSERT_EQ(ConvertStringToOid("1.2.643.2.2.19", gost_key_oid, &oid_size), 0);
    ASSERT_EQ(SetCertificatePublicKeyAlgorithmOidAndParameters(built, gost_key_oid, params, params_size), 0);
    ASSERT_EQ(SetCertificateGostR34102001PublicKey(built, key, key_size), 0);
    // No value is passed in, so the identifier comes from the certificate itself, and the public
    // key has to be set before this call.
    ASSERT_EQ(SetCertificateSubjectKeyIdentifier(built), 0);
    // This identifier concerns the signer, so the CA certificate is passed in.
    ASSERT_EQ(SetCertificateAuthorityKeyIdentifier(built, ca.get()), 0);
    ASSERT_EQ(SetCertificateExtensionCrlDistributionPoints(built, "http://example.test/ca.crl"), 0);
    ASSERT_EQ(SetCertificateTorvexKeyIdentifier(built, "user-key-1"), 0);
    uint8_t usage[8];
    uint32_t usage_size = sizeof usage;
    // 0x80 is the first bit of KeyUsage, digitalSignature, which openssl prints as "Digital
    // Signature" below.
    ASSERT_EQ(EncodeExtensionKeyUsage(0x80, usage, &usage_size), 0);
    // The extension list belongs to the certificate: what is added through this pointer is encoded
    // with it, and nothing has to be set back or freed.
    X509Extensions* slot = nullptr;
    ASSERT_EQ(GetCertificateExtensions(built, &slot), 0);
    uint8_t key_usage_type[8];
    uint32_t type_size = sizeof key_usage_type;
    ASSERT_EQ(ConvertStringToOid("2.5.29.15", key_usage_type, &type_size), 0);
    ASSERT_EQ(AddX509ExtensionsExtension(slot, key_usage_type, 1, usage, usage_size), 0);

    // Signs the to-be-signed part as it stands now, so the fields inside it have to be complete.
    // After this only the signature is stored, since a later change to a signed field would make
    // the verification fail.
    const std::vector<uint8_t> signature = engine_signature(ca_key, certificate_tbs(built));
    ASSERT_EQ(SetCertificateSignature(built, signature.data(), static_cast<uint32_t>(signature.size())), 0);
    const auto path = (out / ("built_" + set + ".pem")).string();
    const std::vector<uint8_t> der = encode_certificate(built);
    write_text(path, pem_text(der, "CERTIFICATE"));
    // The DER is written beside the PEM and its path is collected, so one run of the checker after
    // the loop covers all the certificates.
    der_files.push_back((out / ("built_" + set + ".der")).string());
    write_text(der_files.back(), std::string(der.begin(), der.end()));

    // The CA file is the trust anchor, so this passes only if the issuer name, the period and the
    // signature all fit. Both the exit code and the printed OK are checked.
    const testing_support::ProgramRun verify = run_openssl({"verify", "-CAfile", folder + "/ca.pem", path});
    EXPECT_EQ(verify.code, 0) << verify.output;
    EXPECT_NE(verify.output.find(": OK"), std::string::npos) << verify.output;
    const testing_support::ProgramRun shown = run_openssl({"x509", "-text", "-noout", "-in", path});
    EXPECT_EQ(shown.code, 0) << shown.output;
    // The serial bytes 01 00 i read as one number are 65536 + i, and openssl prints a number this
    // small in decimal.
    EXPECT_NE(shown.output.find("Serial Number: " + std::to_string(65536 + i)), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("X509v3 Subject Key Identifier"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("URI:http://example.test/ca.crl"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("Digital Signature"), std::string::npos) << shown.output;
    // The identifiers agree with OpenSSL's own: the subject's key identifier
    // is the one OpenSSL computed for the same key.
    const testing_support::ProgramRun model_text =
        run_openssl({"x509", "-text", "-noout", "-in", folder + "/user_" + set + ".pem"});
    const std::size_t at = model_text.output.find("Subject Key Identifier");
    ASSERT_NE(at, std::string::npos);
    // The value stands on the line after the heading. 80 characters are taken from there and cut
    // at the next line break, and the result is then looked for in the text of our own
    // certificate, indentation included.
    const std::string line = model_text.output.substr(model_text.output.find('\n', at) + 1, 80);
    EXPECT_NE(shown.output.find(line.substr(0, line.find('\n'))), std::string::npos) << line;
  }
  const testing_support::ProgramRun strict = der_check(der_files);
  EXPECT_EQ(strict.code, 0) << strict.output;
  EVP_PKEY_free(ca_key);
}

TEST(PkiOpenSsl, CrlBuiltHereAndSignedByTheEnginePassesOpenSslCrl) {
  const std::string folder = fresh_pki_folder();
  EVP_PKEY* ca_key = pki_private_key(folder, "ca");
  ASSERT_NE(ca_key, nullptr);
  CertificateHandle ca = decode_certificate(read_file(folder + "/ca.der"));
  X509Name* ca_subject = nullptr;
  ASSERT_EQ(GetCertificateSubject(ca.get(), &ca_subject), 0);

  X509Crl* crl = nullptr;
  ASSERT_EQ(CreateX509Crl(&crl), 0);
  CrlHandle handle(crl);
  // 1 is the encoded form of version 2, the version of CRL that can carry extensions.
  ASSERT_EQ(SetX509CrlVersion(crl, 1), 0);
  ASSERT_EQ(SetX509CrlGostR34102001SignatureAlgorithmID(crl, 100, 0), 0);
  ASSERT_EQ(SetX509CrlIssuer(crl, ca_subject), 0);
  // The present lies between the two dates. The chain check below looks at the CRL's period as
  // well, and a CRL that is not current would fail user A too.
  const LibraryTime this_update = days_from_now(-1), next_update = days_from_now(30);
  ASSERT_EQ(SetX509CrlThisUpdate(crl, &this_update), 0);
  ASSERT_EQ(SetX509CrlNextUpdate(crl, &next_update), 0);
  // The loop variable itself is the one-byte serial, passed by address. Two entries result, 0x11
  // and 0x12.
  for (uint8_t serial = 0x11; serial <= 0x12; ++serial) {
    uint32_t index = 0;
    ASSERT_EQ(AddX509CrlRevokedCertificate(crl, &serial, 1, &this_update, &index), 0);
  }
  ASSERT_EQ(SetX509CrlAuthorityKeyIdentifier(crl, ca.get()), 0);
  // The entries and the authority key identifier are part of what is signed, so this comes after
  // them.
  const std::vector<uint8_t> signature = engine_signature(ca_key, crl_tbs(crl));
  ASSERT_EQ(SetX509CrlSignature(crl, signature.data(), static_cast<uint32_t>(signature.size())), 0);
  testing_support::TestFolder out("pki");
  const auto path = (out / "built_crl.pem").string();
  const std::vector<uint8_t> der = encode_crl(crl);
  write_text(path, pem_text(der, "X509 CRL"));
  write_text(out / "built_crl.der", std::string(der.begin(), der.end()));
  const testing_support::ProgramRun strict = der_check({(out / "built_crl.der").string()});
  EXPECT_EQ(strict.code, 0) << strict.output;

  const testing_support::ProgramRun checked =
      run_openssl({"crl", "-CAfile", folder + "/ca.pem", "-noout", "-in", path});
  // openssl crl reports its check in words, on standard error, which the run includes in the
  // output. The text is therefore checked along with the exit code.
  EXPECT_EQ(checked.code, 0) << checked.output;
  EXPECT_NE(checked.output.find("verify OK"), std::string::npos) << checked.output;
  // The CRL at work in a chain check: user B (0x11) is revoked, user A not.
  for (const char* user : {"user_A", "user_B"}) {
    const testing_support::ProgramRun verify = run_openssl(
        {"verify", "-crl_check", "-CAfile", folder + "/ca.pem", "-CRLfile", path, folder + "/" + user + ".pem"});
    // Success is required for user A and failure for user B. Without the second half, a CRL that
    // openssl ignored would pass as well.
    EXPECT_EQ(verify.code == 0, std::string(user) == "user_A") << verify.output;
  }
  EVP_PKEY_free(ca_key);
}

// An indirect CRL: its issuingDistributionPoint says so, and an entry's
// certificateIssuer names another issuer for it and the entries after it.
TEST(PkiOpenSsl, IndirectCrlBuiltHerePassesOpenSslCrl) {
  const std::string folder = fresh_pki_folder();
  EVP_PKEY* ca_key = pki_private_key(folder, "ca");
  ASSERT_NE(ca_key, nullptr);
  CertificateHandle ca = decode_certificate(read_file(folder + "/ca.der"));
  // Only the subject name of this certificate is used. It plays the second issuer and signs
  // nothing.
  CertificateHandle other = decode_certificate(read_file(folder + "/user_C.der"));
  X509Name *ca_subject = nullptr, *other_subject = nullptr;
  ASSERT_EQ(GetCertificateSubject(ca.get(), &ca_subject), 0);
  ASSERT_EQ(GetCertificateSubject(other.get(), &other_subject), 0);

  X509Crl* crl = nullptr;
  ASSERT_EQ(CreateX509Crl(&crl), 0);
  CrlHandle handle(crl);
  ASSERT_EQ(SetX509CrlVersion(crl, 1), 0);
  ASSERT_EQ(SetX509CrlGostR34102001SignatureAlgorithmID(crl, 100, 0), 0);
  ASSERT_EQ(SetX509CrlIssuer(crl, ca_subject), 0);
  const LibraryTime this_update = days_from_now(-1), next_update = days_from_now(30);
  ASSERT_EQ(SetX509CrlThisUpdate(crl, &this_update), 0);
  ASSERT_EQ(SetX509CrlNextUpdate(crl, &next_update), 0);
  // Entry 0 stays with the CA, entry 1 gets the extension that names the other issuer, and entry 2
  // gets none of its own, so it shows whether the issuer carries over.
  const uint8_t serials[] = {0x21, 0x22, 0x23};
  for (uint8_t serial : serials) {
    uint32_t index = 0;
    ASSERT_EQ(AddX509CrlRevokedCertificate(crl, &serial, 1, &this_update, &index), 0);
  }
  // Entry 1 onwards: issued by user C's name.
  uint32_t name_size = 0;
  ASSERT_EQ(EncodeX509Name(other_subject, nullptr, &name_size), 0);
  std::vector<uint8_t> name(name_size);
  ASSERT_EQ(EncodeX509Name(other_subject, name.data(), &name_size), 0);
  X509GeneralNames* names = nullptr;
  ASSERT_EQ(CreateX509GeneralNames(&names), 0);
  // 4 is the tag of directoryName in GeneralName, whose value is an encoded Name, hence the
  // encoding just before.
  ASSERT_EQ(AddX509GeneralName(names, 4, name.data(), name_size), 0);
  uint32_t value_size = 0;
  ASSERT_EQ(EncodeX509GeneralNames(names, nullptr, &value_size), 0);
  std::vector<uint8_t> value(value_size);
  ASSERT_EQ(EncodeX509GeneralNames(names, value.data(), &value_size), 0);
  // The encoded bytes in value are enough from here on, so the names can be freed before the
  // extension is added.
  FreeX509GeneralNames(names);
  X509Extensions* entry = nullptr;
  // Gives access to the extensions of entry 1 inside the CRL. What is added through the pointer is
  // encoded with that entry.
  ASSERT_EQ(GetX509CrlRevokedCertificateExtensions(crl, 1, &entry), 0);
  uint8_t type[16];
  uint32_t type_size = sizeof type;
  ASSERT_EQ(ConvertStringToOid("2.5.29.29", type, &type_size), 0);
  ASSERT_EQ(AddX509ExtensionsExtension(entry, type, 1, value.data(), value_size), 0);
  X509Extensions* extensions = nullptr;
  ASSERT_EQ(GetX509CrlExtensions(crl, &extensions), 0);
  // The last conversion left its result size of 4 here (03 55 1D 1D), so the full capacity is
  // restored.
  type_size = sizeof type;
  ASSERT_EQ(ConvertStringToOid("2.5.29.28", type, &type_size), 0);
  // A SEQUENCE of three bytes with one member: context tag 4, length 1, value FF. The members left
  // out keep their defaults.
  const uint8_t indirect[] = {0x30, 0x03, 0x84, 0x01, 0xFF};  // indirectCRL TRUE
  ASSERT_EQ(AddX509ExtensionsExtension(extensions, type, 1, indirect, sizeof indirect), 0);

  // Both extensions, the one in entry 1 and the one of the CRL itself, are inside the signed part
  // and have to be in place first.
  const std::vector<uint8_t> signature = engine_signature(ca_key, crl_tbs(crl));
  ASSERT_EQ(SetX509CrlSignature(crl, signature.data(), static_cast<uint32_t>(signature.size())), 0);
  testing_support::TestFolder out("pki");
  const std::vector<uint8_t> der = encode_crl(crl);
  const auto path = (out / "indirect.der").string();
  write_text(path, std::string(der.begin(), der.end()));
  // The text form is requested along with the check, since the printed "Certificate Issuer" shows
  // that openssl recognised the extension of entry 1.
  const testing_support::ProgramRun checked =
      run_openssl({"crl", "-inform", "DER", "-CAfile", folder + "/ca.pem", "-text", "-noout", "-in", path});
  EXPECT_EQ(checked.code, 0) << checked.output;
  EXPECT_NE(checked.output.find("verify OK"), std::string::npos) << checked.output;
  EXPECT_NE(checked.output.find("Certificate Issuer"), std::string::npos) << checked.output;
  const testing_support::ProgramRun strict = der_check({path});
  EXPECT_EQ(strict.code, 0) << strict.output;

  // Looked up: 0x22 and 0x23 under C, 0x21 under the CA.
  CrlHandle decoded = decode_crl(der);
  // The search runs on the CRL decoded again from its bytes, so the issuers have to be worked out
  // from the encoding. 99 is no index of this list, so the 0 expected first must really have been
  // stored.
  uint32_t index = 99;
  const uint8_t first = 0x21, third = 0x23;
  EXPECT_EQ(FindX509CrlFind(decoded.get(), ca_subject, &first, 1, &index), 0);
  EXPECT_EQ(index, 0u);
  // Entry 2 is found under the other name although it carries no extension, because it takes the
  // issuer named in entry 1.
  EXPECT_EQ(FindX509CrlFind(decoded.get(), other_subject, &third, 1, &index), 0);
  EXPECT_EQ(index, 2u);
  // The same serial under the CA's name gives 322 instead of a match: a serial counts only
  // together with the issuer in force for its entry.
  EXPECT_EQ(FindX509CrlFind(decoded.get(), ca_subject, &third, 1, &index), 322);
  EVP_PKEY_free(ca_key);
}

}  // namespace
