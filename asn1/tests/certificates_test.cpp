// Certificates: the files of the committed GOST PKI set read whole and field
// by field, certificates built field by field, and the edges of the
// setters (validity forms and ranges, versions, unique identifiers).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/pki_fixture.h"
#include "asn1/tests/pki_set_checks.h"
#include "asn1/time/library_time.h"

using namespace asn1_test;

namespace {

// Reads certificates of the committed PKI set, builds others through the setters, and compares
// fields and whole encodings with known bytes. A test usually takes a fresh certificate from one
// of the two makers here, changes it in memory, then reads it back through the getters or encodes
// and decodes it again; the files themselves stay as they are. Names and extension lists that the
// certificate getters hand out belong to the certificate, so they are used only while its handle
// lives. Getters that fill buffers follow the size query, which one helper turns into hex or an
// error text.
CertificateHandle committed(const std::string& stem) { return decode_certificate(read_file(kPki + "/" + stem + ".der")); }

// An empty certificate to be filled by the setters; the handle frees it. If creation fails, the
// expectation is recorded and the handle holds null.
CertificateHandle new_certificate() {
  Certificate* certificate = nullptr;
  EXPECT_EQ(CreateCertificate(&certificate), 0);
  return CertificateHandle(certificate);
}

// Runs a getter twice, first with a null buffer for the size and then for the bytes. A failure
// comes back as text, such as "error 322", so one comparison can expect either a value or a code;
// an empty value gives "", which stays distinct from an absent one.
template <typename Getter>
std::string queried(Getter get) {
  uint32_t size = 0;
  int result = get(nullptr, &size);
  if (result != 0) return "error " + std::to_string(result);
  std::vector<uint8_t> out(size);
  result = get(out.data(), &size);
  if (result != 0) return "error " + std::to_string(result);
  return hex(out.data(), size);
}

// The text of the name's entry, as UTF-8.
std::string entry_text(const X509Name* name, uint32_t rdn, uint32_t entry) {
  // The sizes go in as the room available and come back as the length written, so the text is cut
  // to value_size. On a failure the "?" makes the caller's comparison fail with something
  // readable.
  uint8_t value[256], type[64], string_type = 0;
  uint32_t value_size = sizeof value, type_size = sizeof type;
  if (GetX509NameEntry(name, rdn, entry, value, &value_size, &string_type, type, &type_size) != 0) return "?";
  return std::string(value, value + value_size);
}

LibraryTime time_of(int year, int month, int day, int hour, int minute, int second) {
  return {year, month, day, hour, minute, second};
}

TEST(Certificates, CommittedFilesReencodeAndDecodeInEveryForm) { check_certificate_files(kPki); }

TEST(Certificates, CommittedFilesFieldByField) {
  CertificateHandle ca = committed("ca");
  ASSERT_TRUE(ca);
  X509Name* ca_subject = nullptr;
  ASSERT_EQ(GetCertificateSubject(ca.get(), &ca_subject), 0);
  EXPECT_EQ(entry_text(ca_subject, 2, 0), "Тестовый удостоверяющий центр");

  // The four arrays are read with the same index as pki_user_sets(), so a set added there, or a
  // change of its order, needs the matching change in each of them.
  const char* param_sets[] = {"1.2.643.2.2.35.1", "1.2.643.2.2.35.2", "1.2.643.2.2.35.3", "1.2.643.2.2.36.0",
                              "1.2.643.2.2.36.1"};
  const char* common_names[] = {"Иванов Иван Иванович", "Петров Пётр", "Сидорова Анна", "Ёлкин Семён",
                                "Щукина Юлия"};
  // Where the common name stands: B's shares its RDN with a UID, which DER's
  // SET order puts first.
  const uint32_t common_name_rdn[] = {3, 2, 3, 2, 2};
  const uint32_t common_name_entry[] = {0, 1, 0, 0, 0};
  for (std::size_t i = 0; i < pki_user_sets().size(); ++i) {
    SCOPED_TRACE(pki_user_sets()[i]);
    CertificateHandle user = committed("user_" + pki_user_sets()[i]);
    ASSERT_TRUE(user);
    Certificate* c = user.get();
    int version = -1;
    EXPECT_EQ(GetCertificateVersion(c, &version), 0);
    // The version field counts from 0, so 2 means a v3 certificate.
    EXPECT_EQ(version, 2);
    // The serial numbers follow the order of the sets: 16 + i is 0x10 for the first and 0x14 for
    // the fifth, one byte each.
    EXPECT_EQ(queried([&](uint8_t* o, uint32_t* s) { return GetCertificateSerialNumber(c, o, s); }),
              hex(std::vector<uint8_t>{static_cast<uint8_t>(16 + i)}));

    X509Name *issuer = nullptr, *subject = nullptr;
    ASSERT_EQ(GetCertificateIssuer(c, &issuer), 0);
    ASSERT_EQ(GetCertificateSubject(c, &subject), 0);
    EXPECT_EQ(CompareX509Names(issuer, ca_subject), 0);
    EXPECT_EQ(entry_text(subject, common_name_rdn[i], common_name_entry[i]), common_names[i]);

    LibraryTime not_before{}, not_after{};
    ASSERT_EQ(GetCertificateValidNotBefore(c, &not_before), 0);
    ASSERT_EQ(GetCertificateValidNotAfter(c, &not_after), 0);
    // -1 says that the first time is the earlier one; 0 would be equality.
    EXPECT_EQ(asn1::compare_times(not_before, not_after), -1);
    EXPECT_GE(not_before.year, 2024);

    // GOST R 34.11-94 with GOST R 34.10-2001, NULL parameters.
    uint8_t oid[64], params[64];
    uint32_t oid_size = sizeof oid, params_size = sizeof params;
    ASSERT_EQ(GetCertificateSignatureAlgorithmOidAndParameters(c, oid, &oid_size, params, &params_size), 0);
    EXPECT_EQ(hex(oid, oid_size) + "/" + hex(params, params_size), hex(prefixed("1.2.643.2.2.3")) + "/0500");
    // The call above left the lengths it wrote in both sizes, so they are set back to the full
    // room before the buffers are used again.
    oid_size = sizeof oid;
    params_size = sizeof params;
    ASSERT_EQ(GetCertificatePublicKeyAlgorithmOidAndParameters(c, oid, &oid_size, params, &params_size), 0);
    EXPECT_EQ(hex(oid, oid_size), hex(prefixed("1.2.643.2.2.19")));
    int8_t mode = 0;
    uint8_t key_set[64], digest_set[64], cipher_set[64];
    uint32_t key_set_size = sizeof key_set, digest_size = sizeof digest_set, cipher_size = sizeof cipher_set;
    // The public key's parameters name three sets: key, digest and cipher. Only the key set
    // differs from user to user here, and only it is compared.
    ASSERT_EQ(DecodeAlgorithmGostR34102001ParameterOids(params, params_size, &mode, key_set, &key_set_size,
                                                        digest_set, &digest_size, cipher_set, &cipher_size),
              0);
    EXPECT_EQ(hex(key_set, key_set_size), hex(prefixed(param_sets[i])));

    uint8_t key[100], unwrapped[100];
    uint32_t key_size = sizeof key, unwrapped_size = sizeof unwrapped;
    ASSERT_EQ(GetCertificatePublicKey(c, key, &key_size), 0);
    // The BIT STRING holds an OCTET STRING: a header of two bytes, 04 40, and 64 bytes of key. The
    // second getter gives those 64 bytes without the header.
    ASSERT_EQ(key_size, 66u);
    EXPECT_EQ(hex(key, 2), "0440");
    ASSERT_EQ(GetCertificatePublicKeyGostR3410(c, unwrapped, &unwrapped_size), 0);
    EXPECT_EQ(hex(unwrapped, unwrapped_size), hex(key + 2, 64));

    uint32_t signature_size = 0;
    EXPECT_EQ(GetCertificateSignature(c, nullptr, &signature_size), 0);
    EXPECT_EQ(signature_size, 64u);
    uint32_t absent = 0;
    EXPECT_EQ(GetCertificateIssuerUniqueId(c, nullptr, &absent, nullptr), ASN1_ERR_ABSENT);
  }
}

TEST(Certificates, BuiltFieldByFieldReadsBackAndReencodes) {
  CertificateHandle built = new_certificate();
  Certificate* c = built.get();
  int version = -1;
  EXPECT_EQ(GetCertificateVersion(c, &version), 0);  // the default, v1
  EXPECT_EQ(version, 0);
  X509Name* empty = nullptr;
  ASSERT_EQ(GetCertificateIssuer(c, &empty), 0);  // created empty, the certificate's
  // Starts at 99, so the 0 expected below can only come from the call.
  uint32_t count = 99;
  EXPECT_EQ(GetX509NameRdnCount(empty, &count), 0);
  EXPECT_EQ(count, 0u);

  CertificateHandle ca = committed("ca");
  X509Name* ca_subject = nullptr;
  ASSERT_EQ(GetCertificateSubject(ca.get(), &ca_subject), 0);
  ASSERT_EQ(SetCertificateVersion(c, 2), 0);
  // FF has its top bit set, so the leading 00 keeps the INTEGER positive. It is part of the serial
  // number and must come back with it.
  const std::vector<uint8_t> serial = bytes("00 FF 10");
  ASSERT_EQ(SetCertificateSerialNumber(c, serial.data(), 3), 0);
  ASSERT_EQ(SetCertificateIssuer(c, ca_subject), 0);
  ASSERT_EQ(SetCertificateSubject(c, ca_subject), 0);
  // The two ends lie on different sides of 2050, so one certificate carries a UTCTime and a
  // GeneralizedTime.
  const LibraryTime from = time_of(2026, 1, 2, 3, 4, 5), to = time_of(2051, 6, 7, 8, 9, 10);
  ASSERT_EQ(SetCertificateValidNotBefore(c, &from), 0);
  ASSERT_EQ(SetCertificateValidNotAfter(c, &to), 0);
  // The -1 stands for no parameters: reading the algorithm back below gives a parameter length of
  // 0, unlike the 0500 of the committed files.
  ASSERT_EQ(SetCertificateGostR34102001SignatureAlgorithmID(c, 100, -1), 0);
  ASSERT_EQ(SetCertificateGostR34102001PublicKeyAlgorithmIdAndParameters(c, 102, 1, 1, 1, 1), 0);
  const std::vector<uint8_t> key(64, 0x5A);
  ASSERT_EQ(SetCertificateGostR34102001PublicKey(c, key.data(), 64), 0);
  const std::vector<uint8_t> unique = bytes("A5 F0");
  // Two bytes with 4 unused bits make a BIT STRING of 12 bits. The low half of F0 is zero, as DER
  // requires of unused bits.
  ASSERT_EQ(SetCertificateSubjectUniqueId(c, unique.data(), 2, 4), 0);
  const std::vector<uint8_t> signature(64, 0xC3);
  ASSERT_EQ(SetCertificateSignature(c, signature.data(), 64), 0);

  const std::vector<uint8_t> der = encode_certificate(c);
  CertificateHandle again = decode_certificate(der);
  ASSERT_TRUE(again);
  // Encoding what was decoded must give the same bytes, which would show a field lost or written
  // in another form on the way.
  EXPECT_EQ(hex(encode_certificate(again.get())), hex(der));
  EXPECT_EQ(queried([&](uint8_t* o, uint32_t* s) { return GetCertificateSerialNumber(again.get(), o, s); }),
            "00FF10");
  LibraryTime read{};
  ASSERT_EQ(GetCertificateValidNotAfter(again.get(), &read), 0);
  EXPECT_EQ(text(read), "2051-06-07 08:09:10");
  uint8_t unused = 0;
  EXPECT_EQ(queried([&](uint8_t* o, uint32_t* s) { return GetCertificateSubjectUniqueId(again.get(), o, s, &unused); }),
            "A5F0");
  EXPECT_EQ(unused, 4);
  uint8_t oid[64];
  uint32_t oid_size = sizeof oid, params_size = 99;
  ASSERT_EQ(GetCertificateSignatureAlgorithmOidAndParameters(again.get(), oid, &oid_size, nullptr, &params_size), 0);
  EXPECT_EQ(hex(oid, oid_size), hex(prefixed("1.2.643.2.2.3")));
  EXPECT_EQ(params_size, 0u);
  X509Name* issuer = nullptr;
  ASSERT_EQ(GetCertificateIssuer(again.get(), &issuer), 0);
  EXPECT_EQ(CompareX509Names(issuer, ca_subject), 0);

  // A null identifier removes the field.
  ASSERT_EQ(SetCertificateSubjectUniqueId(c, nullptr, 0, 0), 0);
  uint32_t size = 0;
  EXPECT_EQ(GetCertificateSubjectUniqueId(c, nullptr, &size, nullptr), ASN1_ERR_ABSENT);
  // A last byte can have at most 7 unused bits, so 8 is refused.
  EXPECT_EQ(SetCertificateIssuerUniqueId(c, unique.data(), 2, 8), ASN1_ERR_PARAM);
}

TEST(Certificates, VersionOneWithoutVersionFieldAndVersionRange) {
  CertificateHandle built = new_certificate();
  // The highest version is 2, meaning v3.
  EXPECT_EQ(SetCertificateVersion(built.get(), 3), ASN1_ERR_PARAM);
  const std::vector<uint8_t> serial = bytes("01");
  ASSERT_EQ(SetCertificateSerialNumber(built.get(), serial.data(), 1), 0);
  EXPECT_EQ(SetCertificateSerialNumber(built.get(), serial.data(), 0), ASN1_ERR_PARAM);

  // Version 0 equals the DEFAULT and is left out; reading back gives 0.
  CertificateHandle ca = committed("ca");
  ASSERT_EQ(SetCertificateVersion(ca.get(), 0), 0);
  const std::vector<uint8_t> der = encode_certificate(ca.get());
  const std::vector<uint8_t> tbs = inner_element(der, 0);
  // After the tag 30, a length byte of 82 is followed by two more and the content starts at 4;
  // with 81 it starts at 3. An explicit version would stand first there, under tag A0.
  EXPECT_NE(tbs[tbs[1] == 0x82 ? 4 : 3], 0xA0);
  CertificateHandle v1 = decode_certificate(der);
  int version = -1;
  EXPECT_EQ(GetCertificateVersion(v1.get(), &version), 0);
  EXPECT_EQ(version, 0);
}

TEST(Certificates, ToBeSignedPartIsDerEvenWhenTheFileIsNot) {
  // The tbsCertificate's length rewritten in a longer form than needed.
  const std::vector<uint8_t> der = read_file(kPki + "/user_A.der");
  std::vector<uint8_t> tbs = inner_element(der, 0);
  // The rewriting below relies on this header form, 30 82 and two length bytes.
  ASSERT_EQ(tbs[1], 0x82);
  // The new header starts 30 83 00, and copying from index 2 adds the two old length bytes. A
  // length 82 03 10 becomes 83 00 03 10: the same number in one byte more, which BER allows and
  // DER does not.
  std::vector<uint8_t> body = bytes("30 83 00");
  for (std::size_t i = 2; i < tbs.size(); ++i) body.push_back(tbs[i]);
  // Skips the outer header of 4 bytes and the old tbsCertificate, which leaves the signature
  // algorithm and the signature to copy unchanged.
  for (std::size_t i = 4 + tbs.size(); i < der.size(); ++i) body.push_back(der[i]);
  std::vector<uint8_t> file = bytes("30 82");
  // The body has grown by one byte, so the outer length is written anew, high byte first.
  file.push_back(static_cast<uint8_t>(body.size() >> 8));
  file.push_back(static_cast<uint8_t>(body.size()));
  for (uint8_t byte : body) file.push_back(byte);

  CertificateHandle certificate = decode_certificate(file);
  ASSERT_TRUE(certificate);
  // The part to be signed comes out in its shortest form, equal to the original and not to the
  // bytes of the rewritten file. A signature made over the DER therefore still covers what this
  // call returns.
  EXPECT_EQ(hex(certificate_tbs(certificate.get())), hex(tbs));
  EXPECT_NE(hex(certificate_tbs(certificate.get())), hex(inner_element(file, 0)));
  EXPECT_EQ(hex(encode_certificate(certificate.get())), hex(der));
}

// One call of the seconds setter: the time since 1970, the code expected, and the Time element to
// look for. The element is null where the setter must refuse the value.
struct ValidityCase {
  int64_t seconds;
  int result;
  const char* element;  // the encoded Time, when set
};

TEST(Certificates, ValidityFormsAndSecondsRange) {
  // 17 0D opens a UTCTime of 13 characters and 18 0F a GeneralizedTime of 15; the rest is the text
  // in hex. The rows stand on both sides of each limit: before 1970, the change at 2050, and the
  // end of year 9999.
  const ValidityCase cases[] = {
      {-1, ASN1_ERR_PARAM, nullptr},
      {0, 0, "170D3730303130313030303030305A"},                       // 700101000000Z
      {951782400, 0, "170D3030303232393030303030305A"},               // 2000-02-29
      {2524607999, 0, "170D3439313233313233353935395A"},              // 2049: UTCTime
      {2524608000, 0, "180F32303530303130313030303030305A"},          // 2050: GeneralizedTime
      {4107542400, 0, "180F32313030303330313030303030305A"},          // 2100-03-01
      {253402300799, 0, "180F39393939313233313233353935395A"},        // the last second of 9999
      {253402300800, ASN1_ERR_PARAM, nullptr},
  };
  for (const ValidityCase& test : cases) {
    SCOPED_TRACE(test.seconds);
    CertificateHandle ca = committed("ca");
    ASSERT_EQ(SetCertificateValidNotAfter_t(ca.get(), test.seconds), test.result);
    if (test.element == nullptr) continue;
    const std::vector<uint8_t> tbs = certificate_tbs(ca.get());
    EXPECT_NE(hex(tbs).find(test.element), std::string::npos);
  }
  CertificateHandle ca = committed("ca");
  const LibraryTime y2049 = time_of(2049, 12, 31, 23, 59, 59), y2050 = time_of(2050, 1, 1, 0, 0, 0);
  ASSERT_EQ(SetCertificateValidNotBefore(ca.get(), &y2049), 0);
  ASSERT_EQ(SetCertificateValidNotAfter(ca.get(), &y2050), 0);
  // The two elements are searched for as one run, which checks that notBefore comes directly
  // before notAfter and that each chooses its form by its own year.
  EXPECT_NE(hex(certificate_tbs(ca.get())).find("170D3439313233313233353935395A180F32303530303130313030303030305A"),
            std::string::npos);
  // 951782400 / 86400 is day 11016. The years 1970 to 1999 take 10957 days and January with 28
  // days of February 59 more, so the day is 29 February 2000.
  ASSERT_EQ(SetCertificateValidNotBefore_t(ca.get(), 951782400), 0);
  LibraryTime read{};
  ASSERT_EQ(GetCertificateValidNotBefore(ca.get(), &read), 0);
  EXPECT_EQ(text(read), "2000-02-29 00:00:00");
}

// The type is given dotted and turned into the library's form with its length in front. An
// extension the certificate lacks gives "error 322".
std::string extension_value(const Certificate* c, const char* type) {
  const std::vector<uint8_t> oid = prefixed(type);
  return queried([&](uint8_t* o, uint32_t* s) { return GetCertificateExtensionValue(c, oid.data(), o, s); });
}

// OpenSSL's extension values as known answers.
TEST(Certificates, ExtensionValuesOfTheCommittedUser) {
  CertificateHandle user = committed("user_A");
  ASSERT_TRUE(user);
  // A BIT STRING of two bytes: 05 unused bits, then A0, binary 10100000, where bits 0 and 2 are
  // set.
  EXPECT_EQ(extension_value(user.get(), "2.5.29.15"), "030205A0");  // digitalSignature, keyEncipherment
  // CA is FALSE by default and DER leaves defaults out, so an empty SEQUENCE remains.
  EXPECT_EQ(extension_value(user.get(), "2.5.29.19"), "3000");      // CA:false
  // Five nested headers around a URI of 26 bytes, 1A. Each level adds its own two bytes to the
  // next length out: 1A, 1C, 1E, 20, 22.
  EXPECT_EQ(extension_value(user.get(), "2.5.29.31"),
            "30223020A01EA01C861A" + hex(reinterpret_cast<const uint8_t*>("http://example.test/ca.crl"), 26));
  EXPECT_EQ(extension_value(user.get(), "2.5.29.32"), "error 322");

  X509Extensions* slot = nullptr;
  ASSERT_EQ(GetCertificateExtensions(user.get(), &slot), 0);
  uint32_t count = 0;
  ASSERT_EQ(GetX509ExtensionsExtensionsCount(slot, &count), 0);
  EXPECT_EQ(count, 5u);
  // An extension whose value is empty.
  const std::vector<uint8_t> type = prefixed("1.2.643.100.111");
  const uint8_t nothing = 0;
  // The slot is the certificate's own list, so the addition shows in the certificate at once, with
  // no setter called.
  ASSERT_EQ(AddX509ExtensionsExtension(slot, type.data(), 0, &nothing, 0), 0);
  EXPECT_EQ(extension_value(user.get(), "1.2.643.100.111"), "");

  // A certificate without extensions; then a copy of the user's list.
  CertificateHandle built = new_certificate();
  EXPECT_EQ(extension_value(built.get(), "2.5.29.15"), "error 322");
  ASSERT_EQ(SetCertificateExtensions(built.get(), slot), 0);
  EXPECT_EQ(extension_value(built.get(), "1.2.643.100.111"), "");
  EXPECT_EQ(extension_value(built.get(), "2.5.29.15"), "030205A0");
  X509Extensions* copied = nullptr;
  ASSERT_EQ(GetCertificateExtensions(built.get(), &copied), 0);
  // Equal contents but different lists: the setter made a copy, so a later change to one
  // certificate's extensions leaves the other's alone.
  EXPECT_NE(*copied, *slot);
}

// Returns the removal's own code, so the caller decides whether a missing extension matters. The
// list is changed inside the certificate.
int remove_extension(Certificate* c, const char* type) {
  X509Extensions* slot = nullptr;
  EXPECT_EQ(GetCertificateExtensions(c, &slot), 0);
  const std::vector<uint8_t> oid = prefixed(type);
  return RemoveX509ExtensionsExtension2(slot, oid.data());
}

// Walks the whole list, because reading by type cannot show that an extension stands there twice.
// The value buffer is null, so only the value's size is asked for; the size of the type is set
// anew for each entry, as the call overwrites it. Types are compared with their length byte.
uint32_t count_of(Certificate* c, const char* type) {
  X509Extensions* slot = nullptr;
  EXPECT_EQ(GetCertificateExtensions(c, &slot), 0);
  const std::vector<uint8_t> oid = prefixed(type);
  uint32_t count = 0, total = 0;
  EXPECT_EQ(GetX509ExtensionsExtensionsCount(slot, &total), 0);
  for (uint32_t i = 0; i < total; ++i) {
    uint8_t got[64];
    uint32_t size = sizeof got, value_size = 0;
    int critical = 0;
    EXPECT_EQ(GetX509ExtensionsExtension(slot, i, got, &size, &critical, nullptr, &value_size), 0);
    if (size == oid.size() && std::equal(oid.begin(), oid.end(), got)) ++count;
  }
  return count;
}

// OpenSSL's subjectKeyIdentifier=hash and authorityKeyIdentifier=keyid, and
// its distribution point of one URI, made again here.
TEST(KeyIdentifiers, MadeAgainAsOpenSslMadeThem) {
  CertificateHandle ca = committed("ca"), user = committed("user_A");
  // The three values are taken before anything is changed and serve as the expected answers for
  // the setters below.
  const std::string ski = extension_value(user.get(), "2.5.29.14");
  const std::string aki = extension_value(user.get(), "2.5.29.35");
  const std::string cdp = extension_value(user.get(), "2.5.29.31");
  // An OCTET STRING of 20 bytes, the length of a SHA-1 digest.
  ASSERT_EQ(ski.substr(0, 4), "0414");

  // Two identifiers of the subject before: one after.
  const std::vector<uint8_t> type = prefixed("2.5.29.14"), junk = bytes("04 01 00");
  X509Extensions* slot = nullptr;
  ASSERT_EQ(GetCertificateExtensions(user.get(), &slot), 0);
  ASSERT_EQ(AddX509ExtensionsExtension(slot, type.data(), 0, junk.data(), 3), 0);
  ASSERT_EQ(count_of(user.get(), "2.5.29.14"), 2u);
  // The setter has to remove both earlier identifiers, the real one and the junk, before it adds
  // its own. A second extension of one type is not allowed in a certificate.
  ASSERT_EQ(SetCertificateSubjectKeyIdentifier(user.get()), 0);
  EXPECT_EQ(count_of(user.get(), "2.5.29.14"), 1u);
  EXPECT_EQ(extension_value(user.get(), "2.5.29.14"), ski);
  // The getter gives the bare identifier, so the four hex digits of the header 0414 are cut from
  // the expected text.
  EXPECT_EQ(queried([&](uint8_t* o, uint32_t* s) { return GetCertificateSubjectKeyIdentifier(user.get(), o, s); }),
            ski.substr(4));

  ASSERT_EQ(remove_extension(user.get(), "2.5.29.35"), 0);
  EXPECT_EQ(extension_value(user.get(), "2.5.29.35"), "error 322");
  ASSERT_EQ(SetCertificateAuthorityKeyIdentifier(user.get(), ca.get()), 0);
  EXPECT_EQ(extension_value(user.get(), "2.5.29.35"), aki);

  ASSERT_EQ(SetCertificateExtensionCrlDistributionPoints(user.get(), "http://example.test/ca.crl"), 0);
  EXPECT_EQ(extension_value(user.get(), "2.5.29.31"), cdp);
  EXPECT_EQ(count_of(user.get(), "2.5.29.31"), 1u);
  // Setting the distribution points must leave the other extensions in place; key usage stands for
  // them here.
  EXPECT_EQ(count_of(user.get(), "2.5.29.15"), 1u);
}

TEST(KeyIdentifiers, AuthorityByIssuerAndSerialWhenTheIssuerHasNoKeyIdentifier) {
  CertificateHandle ca = committed("ca"), user = committed("user_B");
  // Taking the key identifier out of the CA in memory leaves the setter only the issuer and serial
  // number to name it by.
  ASSERT_EQ(remove_extension(ca.get(), "2.5.29.14"), 0);
  uint32_t size = 0;
  EXPECT_EQ(GetCertificateSubjectKeyIdentifier(ca.get(), nullptr, &size), ASN1_ERR_NOT_FOUND);
  ASSERT_EQ(SetCertificateAuthorityKeyIdentifier(user.get(), ca.get()), 0);
  EXPECT_EQ(count_of(user.get(), "2.5.29.35"), 1u);

  uint8_t key_id[32], issuer_element[512], serial[16];
  uint32_t key_id_size = sizeof key_id, issuer_size = sizeof issuer_element, serial_size = sizeof serial;
  ASSERT_EQ(GetCertificateAuthorityKeyIdentifier(user.get(), key_id, &key_id_size, issuer_element, &issuer_size,
                                                 serial, &serial_size),
            0);
  EXPECT_EQ(key_id_size, 0u);
  // A1 is the context tag [1], the issuer field of the authority key identifier; this getter
  // returns the field as an encoded element.
  EXPECT_EQ(issuer_element[0], 0xA1);
  EXPECT_EQ(hex(serial, serial_size), "01");

  X509Name* issuer = nullptr;
  // The call above set key_id_size to 0 and serial_size to the length written, so both get their
  // full room back.
  key_id_size = sizeof key_id;
  serial_size = sizeof serial;
  // The second form gives the issuer as a decoded name. It belongs to the caller, unlike the names
  // from the certificate getters, and is freed below.
  ASSERT_EQ(GetCertificateAuthorityKeyIdentifier2(user.get(), key_id, &key_id_size, &issuer, serial, &serial_size), 0);
  ASSERT_NE(issuer, nullptr);
  X509Name* ca_issuer = nullptr;
  ASSERT_EQ(GetCertificateIssuer(ca.get(), &ca_issuer), 0);
  EXPECT_EQ(CompareX509Names(issuer, ca_issuer), 0);
  FreeX509Name(issuer);

  // The CA matches that identifier by issuer and serial, and by nothing less.
  const std::vector<uint8_t> one = bytes("01"), two = bytes("02");
  EXPECT_EQ(IsCertificateCorrespondToAuthKeyIdent(ca.get(), nullptr, 0, ca_issuer, one.data(), 1), 0);
  EXPECT_EQ(IsCertificateCorrespondToAuthKeyIdent(ca.get(), nullptr, 0, ca_issuer, two.data(), 1),
            ASN1_ERR_DIFFERENT);
  EXPECT_EQ(IsCertificateCorrespondToAuthKeyIdent(ca.get(), nullptr, 0, ca_issuer, nullptr, 0), ASN1_ERR_PARAM);
  EXPECT_EQ(IsCertificateCorrespondToAuthKeyIdent(ca.get(), nullptr, 0, nullptr, one.data(), 1), ASN1_ERR_PARAM);
  EXPECT_EQ(IsCertificateCorrespondToAuthKeyIdent(ca.get(), nullptr, 0, nullptr, nullptr, 0), ASN1_ERR_PARAM);
  // A key identifier asked of a certificate that has none.
  EXPECT_EQ(IsCertificateCorrespondToAuthKeyIdent(ca.get(), one.data(), 1, nullptr, nullptr, 0), ASN1_ERR_NOT_FOUND);
  X509Name* user_issuer = nullptr;
  ASSERT_EQ(GetCertificateIssuer(user.get(), &user_issuer), 0);
  // The CA names itself as issuer, so the name in the user's issuer field also matches the CA's
  // own issuer field, which is what this check compares with.
  EXPECT_EQ(IsCertificateCorrespondToAuthKeyIdent(ca.get(), nullptr, 0, user_issuer, one.data(), 1), 0);

  // Without an authority key identifier, the second form hands out no name.
  ASSERT_EQ(remove_extension(user.get(), "2.5.29.35"), 0);
  // A pointer that is not null and is never followed; the null expected below must then have been
  // written by the call.
  issuer = reinterpret_cast<X509Name*>(&issuer);
  EXPECT_EQ(GetCertificateAuthorityKeyIdentifier2(user.get(), key_id, &key_id_size, &issuer, serial, &serial_size),
            ASN1_ERR_NOT_FOUND);
  EXPECT_EQ(issuer, nullptr);
}

TEST(KeyIdentifiers, MatchedByKeyIdentifier) {
  CertificateHandle ca = committed("ca");
  uint8_t key_id[32];
  uint32_t key_id_size = sizeof key_id;
  ASSERT_EQ(GetCertificateSubjectKeyIdentifier(ca.get(), key_id, &key_id_size), 0);
  ASSERT_EQ(key_id_size, 20u);
  EXPECT_EQ(IsCertificateCorrespondToAuthKeyIdent(ca.get(), key_id, 20, nullptr, nullptr, 0), 0);
  // The first 19 of the 20 bytes are the right ones, but a matching beginning is not enough: the
  // lengths must agree too.
  EXPECT_EQ(IsCertificateCorrespondToAuthKeyIdent(ca.get(), key_id, 19, nullptr, nullptr, 0), ASN1_ERR_DIFFERENT);
  key_id[19] ^= 1;
  EXPECT_EQ(IsCertificateCorrespondToAuthKeyIdent(ca.get(), key_id, 20, nullptr, nullptr, 0), ASN1_ERR_DIFFERENT);

  // An identifier set by key alone; the other form needs issuer and serial.
  CertificateHandle user = committed("user_C");
  // The single byte is passed as a serial number, without a key identifier and without an issuer,
  // which names no certificate.
  EXPECT_EQ(SetCertificateAuthorityKeyIdentifier2(user.get(), nullptr, 0, nullptr, key_id, 1), ASN1_ERR_PARAM);
  ASSERT_EQ(SetCertificateAuthorityKeyIdentifier2(user.get(), key_id, 4, nullptr, nullptr, 0), 0);
  // A SEQUENCE of 6 bytes with one field: the context tag 80, the length 04 and the four bytes
  // given. The issuer and serial fields are left out.
  EXPECT_EQ(extension_value(user.get(), "2.5.29.35"), "30068004" + hex(key_id, 4));
  EXPECT_EQ(count_of(user.get(), "2.5.29.35"), 1u);
}

TEST(KeyIdentifiers, SuitesKeyIdentifierFromCodePage1251) {
  CertificateHandle user = committed("user_XA");
  // "Ключ-7" in code page 1251.
  const char key_id[] = "\xCA\xEB\xFE\xF7-7";
  // Set twice in a row, so that the count of 1 below shows the second call replacing the first.
  ASSERT_EQ(SetCertificateTorvexKeyIdentifier(user.get(), key_id), 0);
  ASSERT_EQ(SetCertificateTorvexKeyIdentifier(user.get(), key_id), 0);
  EXPECT_EQ(count_of(user.get(), "1.2.643.3.123.3.1"), 1u);
  // The identifier is stored as a UTF8String: four Cyrillic letters of two bytes each and "-7"
  // make 10 bytes, 0A, from 6 in the code page.
  EXPECT_EQ(extension_value(user.get(), "1.2.643.3.123.3.1"),
            "0C0A" + hex(reinterpret_cast<const uint8_t*>("Ключ-7"), 10));
  ASSERT_EQ(SetCertificateTorvexKeyIdentifier(user.get(), ""), 0);
  EXPECT_EQ(extension_value(user.get(), "1.2.643.3.123.3.1"), "0C00");
  // The UTF8String is written into 138 bytes: 135 of text with its header.
  EXPECT_EQ(SetCertificateTorvexKeyIdentifier(user.get(), std::string(135, 'k').c_str()), 0);
  // With 135 letters the header is 0C 81 87, so 3 + 135 fills the 138 bytes; one letter more does
  // not fit.
  EXPECT_EQ(SetCertificateTorvexKeyIdentifier(user.get(), std::string(136, 'k').c_str()), ASN1_ERR_TOO_LONG);
  // The limit holds for the converted text: 70 Cyrillic letters are 70 bytes in the code page but
  // 140 in UTF-8.
  EXPECT_EQ(SetCertificateTorvexKeyIdentifier(user.get(), std::string(70, '\xC0').c_str()), ASN1_ERR_TOO_LONG);
  // The value is still the one of 135 letters, so the two refused calls left the extension as it
  // was.
  EXPECT_EQ(extension_value(user.get(), "1.2.643.3.123.3.1"), "0C8187" + hex(std::vector<uint8_t>(135, 'k')));
}

TEST(Certificates, PublicKeyCodecs) {
  const std::vector<uint8_t> key(64, 0x11);
  uint32_t size = 0;
  ASSERT_EQ(EncodeGostR34102001PublicKey(key.data(), 64, nullptr, &size), 0);
  std::vector<uint8_t> element(size);
  ASSERT_EQ(EncodeGostR34102001PublicKey(key.data(), 64, element.data(), &size), 0);
  EXPECT_EQ(hex(element), "0440" + hex(key));
  uint8_t out[64];
  // Room for 10 bytes is too little for the key. The call refuses and still puts the needed size,
  // 64, into out_size, so a caller can allocate and try again.
  uint32_t out_size = 10;
  EXPECT_EQ(DecodePublicKeyGostR34102001(element.data(), size, out, &out_size), ASN1_ERR_BUFFER);
  EXPECT_EQ(out_size, 64u);

  // SubjectPublicKeyInfo of the committed user on XA: its key and parameters.
  const std::vector<uint8_t> der = read_file(kPki + "/user_XA.der");
  // Child 0 of the certificate is the tbsCertificate. Its children are version, serial number,
  // signature algorithm, issuer, validity, subject and then the public-key info, number 6; without
  // a version field the number would be 5.
  const std::vector<uint8_t> spki = inner_element(inner_element(der, 0), 6);
  uint8_t oid[64], spki_key[80], params[64];
  uint32_t oid_size = sizeof oid, key_size = sizeof spki_key, params_size = sizeof params;
  ASSERT_EQ(DecodeSubjectPublicKeyInfo(spki.data(), static_cast<uint32_t>(spki.size()), oid, &oid_size, spki_key,
                                       &key_size, params, &params_size),
            0);
  EXPECT_EQ(hex(oid, oid_size), hex(prefixed("1.2.643.2.2.19")));
  EXPECT_EQ(key_size, 66u);
  // A SEQUENCE of 18 bytes: two object identifiers of 9 bytes each, header included.
  EXPECT_EQ(hex(params, 2), "3012");
  // Only the key is short of room. The sizes of the identifier and the parameters still hold the
  // exact lengths from the call above, which are enough for the same data.
  key_size = 3;
  EXPECT_EQ(DecodeSubjectPublicKeyInfo(spki.data(), static_cast<uint32_t>(spki.size()), oid, &oid_size, spki_key,
                                       &key_size, params, &params_size),
            ASN1_ERR_BUFFER);

  // Over the fixed working limits.
  CertificateHandle built = new_certificate();
  const std::vector<uint8_t> long_key(254, 1);  // 04 81 FD and 253 bytes: 256
  // 253 bytes and the header of three come to exactly 256; one byte more passes the limit.
  EXPECT_EQ(SetCertificateGostR34102001PublicKey(built.get(), long_key.data(), 253), 0);
  EXPECT_EQ(SetCertificateGostR34102001PublicKey(built.get(), long_key.data(), 254), ASN1_ERR_TOO_LONG);
  const std::vector<uint8_t> bits(271, 4);
  // The general setter takes 271 bytes as they are, but the getter that unwraps the key works
  // within a smaller limit and refuses them, even when asked only for the size.
  ASSERT_EQ(SetCertificatePublicKey(built.get(), bits.data(), 271), 0);
  uint32_t unwrapped = 0;
  EXPECT_EQ(GetCertificatePublicKeyGostR3410(built.get(), nullptr, &unwrapped), ASN1_ERR_TOO_LONG);
}

}  // namespace
