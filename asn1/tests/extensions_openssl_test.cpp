// OpenSSL, in-process, as the referee of extension values: what its
// configuration language makes decodes to OpenSSL's own fields, and the
// same fields encoded here give OpenSSL's bytes.
#include <gtest/gtest.h>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/conf.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/names/name_types.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/pki_openssl_support.h"
#include "asn1/time/library_time.h"
#include "testing/test_folder.h"

using namespace asn1_test;

namespace {

// Sections that the test values refer to by name: full_point and relative_point by the
// distribution point case, policy by the certificate policies case, and the rest from inside those
// sections. The leading plus in +O puts the organisation into the same RDN as CN. A relative name
// is a single RDN, so OpenSSL refuses the section if the second entry starts a new one.
const char kConfig[] = R"(
[full_point]
fullname = URI:http://example.test/ca.crl
reasons = keyCompromise, CACompromise
CRLissuer = dirName:issuer_name
[issuer_name]
CN = CA
[relative_point]
relativename = relative_name
[relative_name]
CN = ca
+O = bank
[policy]
policyIdentifier = 1.2.643.100.113.1
CPS.1 = "http://example.test/cps"
userNotice.1 = @notice
[notice]
explicitText = "Test"
)";

// The extnValue OpenSSL makes for a line of its configuration language.
std::vector<uint8_t> openssl_value(const char* name, const char* value) {
  // Length -1 makes OpenSSL take the text up to its terminating NUL. The BIO reads kConfig in
  // place, so the text has to outlive it.
  BIO* bio = BIO_new_mem_buf(kConfig, -1);
  CONF* conf = NCONF_new(nullptr);
  long error_line = 0;  // OpenSSL's own interface
  EXPECT_EQ(NCONF_load_bio(conf, bio, &error_line), 1);
  X509V3_CTX ctx;
  // No issuer, subject, request or CRL is given, which limits the helper to lines that need no
  // certificate. An authority key identifier would need the issuer's, so that value is assembled
  // field by field in its own test.
  X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, nullptr, 0);
  // Policies and distribution points look up their sections through the context and not through
  // the conf argument, so without this call names such as full_point and @notice can't be
  // resolved.
  X509V3_set_nconf(&ctx, conf);
  X509_EXTENSION* extension = X509V3_EXT_nconf(conf, &ctx, name, value);
  std::vector<uint8_t> out;
  EXPECT_NE(extension, nullptr) << name << " = " << value;
  if (extension == nullptr) ERR_print_errors_fp(stderr);  // why OpenSSL refused it
  if (extension != nullptr) {
    // The octet string still belongs to the extension, so its bytes are copied out before the
    // extension is freed.
    const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(extension);
    out.assign(data->data, data->data + data->length);
    X509_EXTENSION_free(extension);
  }
  NCONF_free(conf);
  BIO_free(bio);
  return out;
}


uint32_t size_of(const std::vector<uint8_t>& v) { return static_cast<uint32_t>(v.size()); }

// The size goes in as the capacity of the buffer and comes back as the length used. Some callers
// pass on only the data pointer of the result, so the bytes themselves have to tell where the OID
// ends.
std::vector<uint8_t> prefixed_oid(const char* text) {
  uint8_t oid[64];
  uint32_t size = sizeof oid;
  EXPECT_EQ(ConvertStringToOid(text, oid, &size), 0);
  return std::vector<uint8_t>(oid, oid + size);
}

// The mask holds the first content octet of the BIT STRING in its low byte and the second in the
// next byte, with ASN.1 bit 0 as 0x80. So digitalSignature (bit 0) and keyEncipherment (bit 2)
// give 0x80 + 0x20 = 0xA0, with 5 unused bits, while decipherOnly (bit 8) lands in the second
// octet and adds 0x8000.
TEST(ExtensionsOpenSsl, BitMasks) {
  struct Case {
    const char* name;
    const char* value;
    uint32_t mask;
    const char* der;  // when a known answer
  } cases[] = {
      {"keyUsage", "digitalSignature,keyEncipherment", 0xA0, "03 02 05 A0"},
      {"keyUsage", "critical,keyCertSign,cRLSign", 0x06, "03 02 01 06"},
      {"keyUsage", "digitalSignature,decipherOnly", 0x8080, "03 03 07 80 80"},
      {"keyUsage", "encipherOnly", 0x01, "03 02 00 01"},
      {"nsCertType", "client,email,objsign", 0xB0, nullptr},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> theirs = openssl_value(c.name, c.value);
    if (c.der != nullptr) {
      EXPECT_EQ(hex(theirs), unspaced(c.der));
    }
    int mask = 0;
    // nsCertType goes through the key usage functions too, because both values are a plain BIT
    // STRING with named bits.
    ASSERT_EQ(DecodeExtensionKeyUsage(theirs.data(), size_of(theirs), &mask), 0);
    EXPECT_EQ(static_cast<uint32_t>(mask), c.mask) << c.value;
    // The mask just decoded is what gets encoded, so a case passes only if the round trip gives
    // back OpenSSL's bytes, including the count of unused bits.
    EXPECT_EQ(written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionKeyUsage(mask, o, s); }), hex(theirs));
  }
}

// A path of -1 stands for an absent pathLenConstraint, which is different from a limit of 0. The
// flag is read back as 0x00 or 0xFF, the octets DER uses for FALSE and TRUE.
TEST(ExtensionsOpenSsl, BasicConstraints) {
  struct Case {
    const char* value;
    uint8_t ca;
    int path;
  } cases[] = {{"CA:false", 0x00, -1}, {"critical,CA:true", 0xFF, -1}, {"CA:true,pathlen:3", 0xFF, 3}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> theirs = openssl_value("basicConstraints", c.value);
    // Neither start value is an expected result, so a decoder that leaves an output untouched for
    // an absent field fails the comparison.
    uint8_t ca = 0x55;
    int path = 55;
    ASSERT_EQ(DecodeExtensionBasicConstraints(theirs.data(), size_of(theirs), &ca, &path), 0);
    EXPECT_EQ(ca, c.ca);
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(written([&](uint8_t* o, uint32_t* s) {
                return EncodeExtensionBasicConstraints(static_cast<int8_t>(ca), path, o, s);
              }),
              hex(theirs));
  }
  // cA is FALSE by default and DER leaves out default values, so what remains is an empty
  // SEQUENCE.
  EXPECT_EQ(hex(openssl_value("basicConstraints", "CA:false")), "3000");
}

TEST(ExtensionsOpenSsl, KeyIdentifiers) {
  const std::vector<uint8_t> ski = openssl_value("subjectKeyIdentifier", "0102AB");
  uint8_t out[64];
  uint32_t size = sizeof out;
  // The OCTET STRING header inside the value is stripped: out receives just the three identifier
  // bytes, and the encoder puts the header back.
  ASSERT_EQ(DecodeExtensionSubjectKeyIdentifier(ski.data(), size_of(ski), out, &size), 0);
  EXPECT_EQ(hex(out, size), "0102AB");
  EXPECT_EQ(written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionSubjectKeyIdentifier(out, size, o, s); }),
            hex(ski));

  // keyid, a directoryName issuer and a serial, as OpenSSL writes them.
  AUTHORITY_KEYID* aki = AUTHORITY_KEYID_new();
  aki->keyid = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(aki->keyid, reinterpret_cast<const unsigned char*>("\x11\x22\x33"), 3);
  X509_NAME* name = X509_NAME_new();
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("CA"), -1, -1, 0);
  GENERAL_NAME* directory = GENERAL_NAME_new();
  // The set0 call and the push below hand over ownership: name goes to directory, directory to the
  // issuer stack, and the stack to aki. The single AUTHORITY_KEYID_free therefore releases them
  // all, and freeing one separately would be a double free.
  GENERAL_NAME_set0_value(directory, GEN_DIRNAME, name);
  aki->issuer = sk_GENERAL_NAME_new_null();
  sk_GENERAL_NAME_push(aki->issuer, directory);
  aki->serial = ASN1_INTEGER_new();
  // 0x80 has its top bit set, so as a positive INTEGER it needs a leading zero octet. This is why
  // 0080 is expected from the decoder below.
  ASN1_INTEGER_set(aki->serial, 0x80);
  // A null pointer tells the i2d function to allocate the buffer itself, and the caller then
  // releases it with OPENSSL_free.
  unsigned char* der = nullptr;
  const int length = i2d_AUTHORITY_KEYID(aki, &der);
  const std::vector<uint8_t> theirs(der, der + length);
  OPENSSL_free(der);
  AUTHORITY_KEYID_free(aki);

  uint8_t key[8], issuer[64], serial[8];
  uint32_t key_size = sizeof key, issuer_size = sizeof issuer, serial_size = sizeof serial;
  ASSERT_EQ(DecodeExtensionAuthorityKeyIdentifier(theirs.data(), size_of(theirs), key, &key_size, issuer,
                                                  &issuer_size, serial, &serial_size),
            0);
  EXPECT_EQ(hex(key, key_size), "112233");
  // Unlike the key and the serial, which come back as bare contents, the issuer keeps its outer A1
  // header. Inside are A4 for directoryName, then the Name with CN = CA. The encoder takes the
  // issuer in this same form.
  EXPECT_EQ(hex(issuer, issuer_size), unspaced("A1 11 A4 0F 30 0D 31 0B 30 09 06 03 55 04 03 0C 02 43 41"));
  EXPECT_EQ(hex(serial, serial_size), "0080");
  EXPECT_EQ(written([&](uint8_t* o, uint32_t* s) {
              return EncodeExtensionAuthorityKeyIdentifier(key, key_size, issuer, issuer_size, serial, serial_size, o,
                                                           s);
            }),
            hex(theirs));
}

// The URI, reasons and the issuer's first alternative of a point.
struct Point {
  std::string full_name;
  int reasons = 0;
  int issuer_alternative = -1;
  uint32_t relative_entries = 0;
};

// Reads one point without changing the list. The names and the relative name it gets are not freed
// here, and the caller goes on to encode the same list. A failed check is recorded, but the
// function still returns what it has read.
Point point_at(const Asn1List* list, uint32_t index) {
  X509GeneralNames *full = nullptr, *issuer = nullptr;
  void* relative = nullptr;
  Point point;
  EXPECT_EQ(GetExtensionCrlDistributionPoint(list, index, &full, &relative, &point.reasons, &issuer), 0);
  if (full != nullptr) {
    uint8_t text[64];
    uint32_t size = sizeof text;
    int alternative = 0;
    EXPECT_EQ(GetX509GeneralName(full, 0, &alternative, text, &size), 0);
    point.full_name.assign(reinterpret_cast<char*>(text), size);
  }
  if (issuer != nullptr) {
    uint32_t size = 0;
    // Only the alternative is wanted here, so the call passes no buffer and a size of zero, and is
    // still expected to return 0.
    EXPECT_EQ(GetX509GeneralName(issuer, 0, &point.issuer_alternative, nullptr, &size), 0);
  }
  // A relative name arrives as an untyped pointer to a list with one element per attribute, so CN
  // and O together count as 2.
  if (relative != nullptr) point.relative_entries = static_cast<const Asn1List*>(relative)->count;
  return point;
}

TEST(ExtensionsOpenSsl, DistributionPoints) {
  const std::vector<uint8_t> uri_only = openssl_value("crlDistributionPoints", "URI:http://example.test/ca.crl");
  // The headers nest as list 30 22, point 30 20, distributionPoint A0 1E, fullName A0 1C and URI
  // 86 1A. The URI is 26 bytes long, 0x1A, and each enclosing level adds 2 for the header within
  // it.
  EXPECT_EQ(hex(uri_only).substr(0, 20), "30223020A01EA01C861A");
  std::vector<uint8_t> theirs = openssl_value("crlDistributionPoints", "full_point, relative_point");
  Asn1List* list = nullptr;
  ASSERT_EQ(DecodeExtensionCrlDistributionPoints(theirs.data(), size_of(theirs), &list), 0);
  uint32_t count = 0;
  ASSERT_EQ(GetExtensionCrlDistributionPointsCount(list, &count), 0);
  ASSERT_EQ(count, 2u);
  const Point full = point_at(list, 0);
  EXPECT_EQ(full.full_name, "http://example.test/ca.crl");
  EXPECT_EQ(full.reasons, 0x60);  // keyCompromise (1), cACompromise (2)
  EXPECT_EQ(full.issuer_alternative, asn1::kDirectoryName);
  const Point relative = point_at(list, 1);
  EXPECT_EQ(relative.full_name, "");
  EXPECT_EQ(relative.relative_entries, 2u);
  EXPECT_EQ(written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionCrlDistributionPoints(list, o, s); }),
            hex(theirs));
  FreeExtensionCrlDistributionPoints(list);

  // The URI point built here reads back in OpenSSL as its own.
  ASSERT_EQ(CreateExtensionCrlDistributionPoints(&list), 0);
  X509GeneralNames* names = nullptr;
  ASSERT_EQ(CreateX509GeneralNames(&names), 0);
  const std::string uri = "http://example.test/ca.crl";
  ASSERT_EQ(AddX509GeneralName(names, asn1::kUniformResourceIdentifier, reinterpret_cast<const uint8_t*>(uri.data()),
                               static_cast<uint32_t>(uri.size())),
            0);
  // Reasons of 0 mean the field is left out, as the match with uri_only requires. Once added,
  // names is not released separately; only the list is freed.
  ASSERT_EQ(AddExtensionCrlDistributionPoint(list, names, nullptr, 0, nullptr), 0);
  EXPECT_EQ(written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionCrlDistributionPoints(list, o, s); }),
            hex(uri_only));
  FreeExtensionCrlDistributionPoints(list);
}

TEST(ExtensionsOpenSsl, ExtendedKeyUsagesAndPolicies) {
  const std::vector<uint8_t> usages = openssl_value("extendedKeyUsage", "serverAuth,clientAuth,1.2.643.2.2.34.6");
  Asn1List* list = nullptr;
  ASSERT_EQ(DecodeExtensionExtendedKeyUsage(usages.data(), size_of(usages), &list), 0);
  const char* expected[] = {"1.3.6.1.5.5.7.3.1", "1.3.6.1.5.5.7.3.2", "1.2.643.2.2.34.6"};
  uint32_t count = 0;
  ASSERT_EQ(GetExtensionExtendedKeyUsageCount(list, &count), 0);
  ASSERT_EQ(count, 3u);
  // The second list is filled from the dotted texts and not from the decoded bytes, so the final
  // comparison also covers the conversion from text.
  Asn1List* rebuilt = nullptr;
  ASSERT_EQ(CreateExtensionExtendedKeyUsage(&rebuilt), 0);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t oid[32];
    // The size is both capacity and result, so it is set afresh for each item.
    uint32_t size = sizeof oid;
    ASSERT_EQ(GetExtensionExtendedKeyUsage(list, i, oid, &size), 0);
    EXPECT_EQ(hex(oid, size), hex(prefixed_oid(expected[i])));
    ASSERT_EQ(AddExtensionExtendedKeyUsage(rebuilt, prefixed_oid(expected[i]).data()), 0);
  }
  EXPECT_EQ(written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionExtendedKeyUsage(rebuilt, o, s); }),
            hex(usages));
  FreeExtensionExtendedKeyUsage(rebuilt);
  FreeExtensionExtendedKeyUsage(list);

  // The first policy comes from a section and carries two qualifiers, while the second is a bare
  // OID with none.
  const std::vector<uint8_t> policies = openssl_value("certificatePolicies", "@policy, 1.2.3.4");
  ASSERT_EQ(DecodeExtensionCertificatePolicies(policies.data(), size_of(policies), &list), 0);
  ASSERT_EQ(CreateExtensionCertificatePolicies(&rebuilt), 0);
  ASSERT_EQ(GetExtensionPolicyInformationCount(list, &count), 0);
  ASSERT_EQ(count, 2u);
  const char* policy_ids[] = {"1.2.643.100.113.1", "1.2.3.4"};
  const char* qualifier_ids[] = {"1.3.6.1.5.5.7.2.1", "1.3.6.1.5.5.7.2.2"};
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t oid[32];
    uint32_t size = sizeof oid;
    ASSERT_EQ(GetExtensionPolicyInformation(list, i, oid, &size), 0);
    EXPECT_EQ(hex(oid, size), hex(prefixed_oid(policy_ids[i])));
    int index = -1;
    // The new entry's index is kept because qualifiers are attached by it. This has to happen
    // before the inner loop, which overwrites oid with qualifier identifiers.
    ASSERT_EQ(AddExtensionPolicyInformation(rebuilt, oid, &index), 0);
    // 99 can't pass for a real count, so the second policy proves that zero is actually written.
    uint32_t qualifiers = 99;
    ASSERT_EQ(GetExtensionPolicyQualifiersCount(list, i, &qualifiers), 0);
    EXPECT_EQ(qualifiers, i == 0 ? 2u : 0u);
    for (uint32_t q = 0; q < qualifiers; ++q) {
      uint8_t value[64];
      uint32_t value_size = sizeof value;
      // The previous call left the length of a shorter OID here: 1.2.643.100.113.1 has 6 content
      // bytes and 1.3.6.1.5.5.7.2.1 has 8. Without the reset, the stated capacity would be too
      // small.
      size = sizeof oid;
      ASSERT_EQ(GetExtensionPolicyQualifier(list, i, q, oid, &size, value, &value_size), 0);
      EXPECT_EQ(hex(oid, size), hex(prefixed_oid(qualifier_ids[q])));
      ASSERT_EQ(AddExtensionPolicyQualifier(rebuilt, static_cast<uint32_t>(index), oid, value, value_size), 0);
    }
  }
  EXPECT_EQ(written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionCertificatePolicies(rebuilt, o, s); }),
            hex(policies));
  FreeExtensionCertificatePolicies(rebuilt);
  FreeExtensionCertificatePolicies(list);
}

// CRL and CRL entry values as OpenSSL's types write them.
TEST(ExtensionsOpenSsl, RevocationValues) {
  ASN1_ENUMERATED* reason = ASN1_ENUMERATED_new();
  ASN1_ENUMERATED_set(reason, 5);
  unsigned char* der = nullptr;
  int length = i2d_ASN1_ENUMERATED(reason, &der);
  std::vector<uint8_t> theirs(der, der + length);
  OPENSSL_free(der);
  ASN1_ENUMERATED_free(reason);
  int code = -1;
  ASSERT_EQ(DecodeExtensionReasonCode(theirs.data(), size_of(theirs), &code), 0);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(written([](uint8_t* o, uint32_t* s) { return EncodeExtensionReasonCode(5, o, s); }), hex(theirs));

  ASN1_GENERALIZEDTIME* time = ASN1_GENERALIZEDTIME_new();
  ASSERT_EQ(ASN1_GENERALIZEDTIME_set_string(time, "20261217102030Z"), 1);
  // The pointer has to be null again before each i2d call. Otherwise OpenSSL would write into the
  // buffer that was just freed instead of allocating a new one.
  der = nullptr;
  length = i2d_ASN1_GENERALIZEDTIME(time, &der);
  theirs.assign(der, der + length);
  OPENSSL_free(der);
  ASN1_GENERALIZEDTIME_free(time);
  LibraryTime* read = nullptr;
  ASSERT_EQ(CreateLibraryTime(&read), 0);
  ASSERT_EQ(DecodeExtensionInvalidityDate(theirs.data(), size_of(theirs), read), 0);
  EXPECT_EQ(written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionInvalidityDate(read, o, s); }), hex(theirs));
  FreeLibraryTime(read);

  ASN1_INTEGER* number = ASN1_INTEGER_new();
  // 0x8001 fills two octets with the top bit set, so the contents gain a zero in front and become
  // 00 80 01. The decoder hands them back with that zero, and the encoder accepts them so.
  ASN1_INTEGER_set(number, 0x8001);
  der = nullptr;
  length = i2d_ASN1_INTEGER(number, &der);
  theirs.assign(der, der + length);
  OPENSSL_free(der);
  ASN1_INTEGER_free(number);
  uint8_t contents[8];
  uint32_t size = sizeof contents;
  ASSERT_EQ(DecodeExtensionCrlNumber(theirs.data(), size_of(theirs), contents, &size), 0);
  EXPECT_EQ(hex(contents, size), "008001");
  EXPECT_EQ(written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionCrlNumber(contents, size, o, s); }),
            hex(theirs));
}

template <typename Encode>
std::vector<uint8_t> value_of(Encode encode) {
  return bytes(written(encode));
}

// Binary mode keeps an 0A octet from being translated as a line end on some platforms. The stream
// is a temporary, so the file is flushed and closed by the end of the statement, before the
// checker opens it.
void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                              static_cast<std::streamsize>(data.size()));
}

// Every value built here, in an extension list built here, is strict DER to
// the independent checker (whose self-test shows what it refuses).
TEST(ExtensionsOpenSsl, ValuesBuiltHereAreStrictDer) {
  // These inputs sit where DER is strict: a mask that needs a second octet and one with no bits, a
  // CA flag of 0x40 although TRUE must be FF, and a path of 128, which needs a leading zero octet.
  std::vector<std::vector<uint8_t>> values = {
      value_of([](uint8_t* o, uint32_t* s) { return EncodeExtensionKeyUsage(0x8086, o, s); }),
      value_of([](uint8_t* o, uint32_t* s) { return EncodeExtensionKeyUsage(0, o, s); }),
      value_of([](uint8_t* o, uint32_t* s) { return EncodeExtensionNetscapeCertificateType(0x01, o, s); }),
      value_of([](uint8_t* o, uint32_t* s) { return EncodeExtensionBasicConstraints(0, -1, o, s); }),
      value_of([](uint8_t* o, uint32_t* s) { return EncodeExtensionBasicConstraints(0x40, 128, o, s); }),
      value_of([](uint8_t* o, uint32_t* s) { return EncodeExtensionBasicConstraints(0, 0, o, s); }),
      value_of([](uint8_t* o, uint32_t* s) { return EncodeExtensionReasonCode(-1, o, s); }),
      value_of([](uint8_t* o, uint32_t* s) { return EncodeExtensionKeyStorage(7, nullptr, 0, o, s); }),
  };
  // The issuer is passed with its A1 header, here around a directoryName with an empty Name. The
  // serial 7F FF is already positive and minimal, so it needs no zero in front.
  const std::vector<uint8_t> key = bytes("01 02 03"), serial = bytes("7F FF"), issuer = bytes("A1 04 A4 02 30 00");
  values.push_back(value_of([&](uint8_t* o, uint32_t* s) {
    return EncodeExtensionAuthorityKeyIdentifier(key.data(), 3, issuer.data(), 6, serial.data(), 2, o, s);
  }));
  // Four characters of two UTF-8 bytes each. The lengths 8, 2, 4 and 6 used below all end between
  // characters, since an odd length would cut one in half.
  const std::string text = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";
  const auto* utf8 = reinterpret_cast<const uint8_t*>(text.data());
  values.push_back(value_of([&](uint8_t* o, uint32_t* s) { return EncodeExtensionSnils(utf8, 8, o, s); }));
  values.push_back(value_of([&](uint8_t* o, uint32_t* s) { return EncodeExtensionKeyStorage(1, utf8, 8, o, s); }));
  values.push_back(value_of([&](uint8_t* o, uint32_t* s) {
    return EncodeExtensionIssuerSignTool(utf8, 8, utf8, 2, utf8, 4, utf8, 6, o, s);
  }));
  const LibraryTime date = {2049, 12, 31, 23, 59, 59};
  values.push_back(value_of([&](uint8_t* o, uint32_t* s) { return EncodeExtensionInvalidityDate(&date, o, s); }));

  // A point with a relative name, reasons and an issuer.
  Asn1List* points = nullptr;
  ASSERT_EQ(CreateExtensionCrlDistributionPoints(&points), 0);
  Tree rdn(asn1::kRdnDescriptor);
  // The two attributes are given out of DER order: the one with type 55 04 0A comes before 55 04
  // 03, though the elements of a SET OF must ascend by their encoded bytes. The encoder has to
  // swap them for the result to be strict DER.
  ASSERT_EQ(rdn.decode(bytes("31 14 30 08 06 03 55 04 0A 0C 01 42 30 08 06 03 55 04 03 0C 01 41")), 0);
  X509GeneralNames* crl_issuer = nullptr;
  ASSERT_EQ(CreateX509GeneralNames(&crl_issuer), 0);
  ASSERT_EQ(AddX509GeneralName(crl_issuer, asn1::kDnsName, utf8, 0), 0);
  // Reason 0x8000 is bit 8 alone, so the first octet of the BIT STRING is zero and still has to be
  // written. The RDN passes from the tree to the list, and clearing the slot afterwards keeps the
  // two from both holding it.
  ASSERT_EQ(AddExtensionCrlDistributionPoint(points, nullptr, *rdn.slot(), 0x8000, crl_issuer), 0);
  *rdn.slot() = nullptr;
  values.push_back(
      value_of([&](uint8_t* o, uint32_t* s) { return EncodeExtensionCrlDistributionPoints(points, o, s); }));
  FreeExtensionCrlDistributionPoints(points);

  X509Extensions* slot = nullptr;
  ASSERT_EQ(CreateX509Extensions(&slot), 0);
  const std::vector<uint8_t> type = prefixed_oid("1.2.643.100.114");
  // The critical flag alternates, so the list holds extensions with TRUE written out and others
  // where the default FALSE must be omitted. All share one type, as it is the encoding that is
  // under test and not the meaning.
  for (std::size_t i = 0; i < values.size(); ++i)
    ASSERT_EQ(AddX509ExtensionsExtension(slot, type.data(), static_cast<int>(i % 2), values[i].data(),
                                         size_of(values[i])),
              0);
  const std::vector<uint8_t> list = value_of([&](uint8_t* o, uint32_t* s) { return EncodeX509Extensions(slot, o, s); });
  FreeX509Extensions(slot);

  testing_support::TestFolder folder("extensions_der");
  write_file(folder / "built.der", list);
  // The checker runs as a separate program on the saved file. Exit code 0 means it accepted the
  // DER, and its output is shown if it did not.
  const testing_support::ProgramRun strict = der_check({(folder / "built.der").string()});
  EXPECT_EQ(strict.code, 0) << strict.output;
}

}  // namespace
