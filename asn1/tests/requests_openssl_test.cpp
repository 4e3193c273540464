// PKCS#10 requests against OpenSSL and its GOST engine: a fresh set made by
// `openssl req -new -addext` reads back and rebuilds byte for byte and field
// for field as OpenSSL reads it, and requests built here the way the key
// generation program builds them, signed in-process by the engine over our
// to-be-signed part, pass `openssl req -verify` and show their subject,
// key and extensions in `openssl req -text`.
#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <algorithm>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/cms_fixture.h"
#include "asn1/tests/pki_fixture.h"
#include "asn1/tests/pki_openssl_support.h"
#include "asn1/tests/request_fixture.h"
#include "testing/test_folder.h"

using namespace asn1_test;

namespace {

// Calls an OpenSSL i2d function through `der` with a null output pointer, which makes OpenSSL
// allocate the buffer, then copies the bytes out and frees it. A zero or negative length, the
// latter being an error, gives an empty vector; OPENSSL_free accepts null.
template <typename Der>
std::vector<uint8_t> openssl_der(Der der) {
  unsigned char* bytes = nullptr;
  const int length = der(&bytes);
  std::vector<uint8_t> out;
  if (length > 0) out.assign(bytes, bytes + length);
  OPENSSL_free(bytes);
  return out;
}

// d2i advances the pointer it is given, so it gets a local one. The result is null when parsing
// fails; otherwise the caller owns it and releases it with X509_REQ_free.
X509_REQ* openssl_request(const std::vector<uint8_t>& der) {
  const unsigned char* at = der.data();
  return d2i_X509_REQ(nullptr, &at, static_cast<long>(der.size()));
}

// The final 1 opens a new RDN for each entry, so names built here have single-valued RDNs.
// `string_type` is the ASN.1 tag number, 19 for PrintableString and 12 for UTF8String, and the
// size counts bytes, not characters: "Банк" takes 8 in UTF-8.
void add_entry(X509Name* name, const char* type, const std::string& text, int string_type) {
  ASSERT_EQ(AddX509NameEntry(name, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                             string_type, prefixed(type).data(), 1),
            0);
}

// keyUsage digitalSignature (critical), an e-mail subjectAltName and the
// suite's key-identifier extension.
ExtensionsHandle requested_extensions(const std::string& set) {
  X509Extensions* slot = nullptr;
  EXPECT_EQ(CreateX509Extensions(&slot), 0);
  ExtensionsHandle handle(slot);
  uint8_t usage[8];
  uint32_t usage_size = sizeof usage;
  // digitalSignature is bit 0 of KeyUsage, and BIT STRING bits are numbered from the top, hence
  // 0x80. In DER that is 03 02 07 80, four bytes, which fits the buffer.
  EXPECT_EQ(EncodeExtensionKeyUsage(0x80, usage, &usage_size), 0);
  EXPECT_EQ(AddX509ExtensionsExtension(slot, prefixed("2.5.29.15").data(), 1, usage, usage_size), 0);

  X509GeneralNames* names = nullptr;
  EXPECT_EQ(CreateX509GeneralNames(&names), 0);
  const std::string mail = "user" + set + "@example.test";
  // 1 is the GeneralName choice rfc822Name, an e-mail address. The test later looks for this same
  // address in OpenSSL's text output.
  EXPECT_EQ(AddX509GeneralName(names, 1, reinterpret_cast<const uint8_t*>(mail.data()),
                               static_cast<uint32_t>(mail.size())),
            0);
  const std::vector<uint8_t> alt_name =
      queried_bytes([&](uint8_t* out, uint32_t* size) { return EncodeX509GeneralNames(names, out, size); });
  // The names can go once encoded: `alt_name` holds its own bytes.
  FreeX509GeneralNames(names);
  EXPECT_EQ(AddX509ExtensionsExtension(slot, prefixed("2.5.29.17").data(), 0, alt_name.data(),
                                       static_cast<uint32_t>(alt_name.size())),
            0);

  const std::string key_id = "key-" + set;
  // A UTF8String element written by hand: tag 0x0C, a one-byte length, then the text. Set "A"
  // gives 0C 05 and "key-A". The short length form reaches only 127 bytes, so the id has to stay
  // below 128.
  std::vector<uint8_t> utf8 = {0x0C, static_cast<uint8_t>(key_id.size())};
  utf8.insert(utf8.end(), key_id.begin(), key_id.end());
  EXPECT_EQ(AddX509ExtensionsExtension(slot, prefixed("1.2.643.3.123.3.1").data(), 0, utf8.data(),
                                       static_cast<uint32_t>(utf8.size())),
            0);
  return handle;
}

// The parameter-set ids of a GOST public-key algorithm.
void parameter_sets(const Certificate* certificate, int* public_key_set, int* digest_set) {
  uint8_t params[64];
  uint32_t params_size = sizeof params;
  // The OID is not wanted here, so its buffer and size are passed as null. A failed ASSERT returns
  // from this helper alone; the caller then continues with the values its variables already had.
  ASSERT_EQ(GetCertificatePublicKeyAlgorithmOidAndParameters(certificate, nullptr, nullptr, params, &params_size), 0);
  int8_t mode = 0;
  int encryption_set = 0;
  ASSERT_EQ(DecodeAlgorithmGostR34102001Parameters(params, params_size, &mode, public_key_set, digest_set,
                                                   &encryption_set),
            0);
  ASSERT_EQ(mode, 1);
}

}  // namespace

TEST(RequestsOpenSsl, FreshSetReadsBackAndRebuilds) { check_request_files(fresh_pki_folder()); }

// Decodes the same DER with both libraries and compares field by field, so a mistake that this
// library makes alike in decoding and encoding, which a round trip would hide, still shows.
TEST(RequestsOpenSsl, FieldsAsOpenSslReadsThem) {
  for (const std::string& set : pki_user_sets()) {
    SCOPED_TRACE(set);
    const std::vector<uint8_t> der = read_file(fresh_pki_folder() + "/req_" + set + ".der");
    X509_REQ* theirs = openssl_request(der);
    ASSERT_NE(theirs, nullptr);
    RequestHandle ours = decode_request(der);
    ASSERT_TRUE(ours);
    Pkcs10CertReq* r = ours.get();

    X509Name* subject = nullptr;
    ASSERT_EQ(GetPKCS10CertReqSubject(r, &subject), 0);
    EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* size) { return EncodeX509Name(subject, out, size); })),
              hex(openssl_der(
                  [&](unsigned char** out) { return i2d_X509_NAME(X509_REQ_get_subject_name(theirs), out); })));
    int version = -1;
    EXPECT_EQ(GetPKCS10CertReqVersion(r, &version), 0);
    EXPECT_EQ(version, X509_REQ_get_version(theirs));

    // This pointer and `signature` below are borrowed from `theirs`, so `theirs` is freed only at
    // the end of the loop body.
    const unsigned char* key = nullptr;
    int key_length = 0;
    ASSERT_EQ(X509_PUBKEY_get0_param(nullptr, &key, &key_length, nullptr, X509_REQ_get_X509_PUBKEY(theirs)), 1);
    EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* size) { return GetPKCS10CertReqPublicKey(r, out, size); })),
              hex(key, static_cast<std::size_t>(key_length)));
    const ASN1_BIT_STRING* signature = nullptr;
    X509_REQ_get0_signature(theirs, &signature, nullptr);
    EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* size) { return GetPKCS10CertReqSignature(r, out, size); })),
              hex(signature->data, static_cast<std::size_t>(signature->length)));
    // The i2d_re form encodes the request info anew instead of returning the cached input, so the
    // bytes compared are OpenSSL's own encoding of the fields.
    EXPECT_EQ(hex(request_tbs(r)),
              hex(openssl_der([&](unsigned char** out) { return i2d_re_X509_REQ_tbs(theirs, out); })));

    RsaAttributes* attributes = nullptr;
    ASSERT_EQ(GetPKCS10CertReqAttributes(r, &attributes), 0);
    uint32_t count = 0;
    EXPECT_EQ(GetRsaAttributesAttributesCount(attributes, &count), 0);
    EXPECT_EQ(count, static_cast<uint32_t>(X509_REQ_get_attr_count(theirs)));
    X509Extensions* extensions = nullptr;
    ASSERT_EQ(GetPKCS10CertReqExtensions(r, &extensions), 0);
    ExtensionsHandle handle(extensions);
    // OpenSSL builds a new stack on this call, and it belongs to the test; it is freed below
    // together with its elements.
    STACK_OF(X509_EXTENSION)* their_extensions = X509_REQ_get_extensions(theirs);
    EXPECT_EQ(
        hex(queried_bytes([&](uint8_t* out, uint32_t* size) { return EncodeX509Extensions(extensions, out, size); })),
        hex(openssl_der([&](unsigned char** out) { return i2d_X509_EXTENSIONS(their_extensions, out); })));
    sk_X509_EXTENSION_pop_free(their_extensions, X509_EXTENSION_free);
    X509_REQ_free(theirs);
  }
}

// A request per user key, built as the key generation program builds one:
// subject entries on the request's own list, the GOST key algorithm by its
// parameter sets, the key as the OCTET STRING element of the 64-byte key,
// the extensions requested through SetPKCS10CertReqExtensions or, on every
// other set, as an attribute added to the request's attribute slot.
TEST(RequestsOpenSsl, BuiltHereAndSignedByTheEnginePassReqVerify) {
  const std::string folder = fresh_pki_folder();
  testing_support::TestFolder out("requests");
  std::vector<std::string> der_files;
  const std::vector<std::string>& sets = pki_user_sets();
  // The bound is inclusive to give one extra turn. In that turn `bare` is true, and the
  // conditional below picks "A" without touching sets[i], which would be past the end.
  for (std::size_t i = 0; i <= sets.size(); ++i) {
    // One more on set A's key, without any attribute.
    const bool bare = i == sets.size();
    const std::string set = bare ? "A" : sets[i];
    const std::string name = bare ? "bare" : set;
    SCOPED_TRACE(name);
    // The user certificate supplies the public key and its parameter sets. The private key loaded
    // later is that same user's, and the signature verifies only if the two belong together.
    CertificateHandle model = decode_certificate(read_file(folder + "/user_" + set + ".der"));
    ASSERT_TRUE(model);
    int public_key_set = 0, digest_set = 0;
    parameter_sets(model.get(), &public_key_set, &digest_set);
    const std::vector<uint8_t> key = queried_bytes(
        [&](uint8_t* o, uint32_t* s) { return GetCertificatePublicKeyGostR3410(model.get(), o, s); });
    ASSERT_EQ(key.size(), 64u);

    Pkcs10CertReq* created = nullptr;
    ASSERT_EQ(CreatePKCS10CertReq(&created), 0);
    RequestHandle request(created);
    Pkcs10CertReq* r = request.get();
    ASSERT_EQ(SetPKCS10CertReqVersion(r, 0), 0);
    X509Name* subject = nullptr;
    ASSERT_EQ(GetPKCS10CertReqSubject(r, &subject), 0);
    add_entry(subject, "2.5.4.6", "RU", 19);
    add_entry(subject, "2.5.4.10", "Банк", 12);
    add_entry(subject, "2.5.4.3", "Тестовый ключ " + name, 12);
    ASSERT_EQ(
        SetPKCS10CertReqGostR34102001PublicKeyAlgorithmIdAndParameters(r, 102, 1, public_key_set, digest_set, 1), 0);
    // The key's BIT STRING holds a further DER element, not the raw key: 04 40 followed by the 64
    // bytes, 66 in all.
    const std::vector<uint8_t> element = queried_bytes([&](uint8_t* o, uint32_t* s) {
      return EncodeGostR34102001PublicKey(key.data(), static_cast<uint32_t>(key.size()), o, s);
    });
    ASSERT_EQ(SetPKCS10CertReqPublicKey(r, element.data(), static_cast<uint32_t>(element.size())), 0);
    if (!bare) {
      ExtensionsHandle extensions = requested_extensions(set);
      // Even positions use the dedicated setter, odd ones build the attribute by hand from its OID
      // and the encoded extensions. The checks below are the same for both, so the two ways must
      // look alike to OpenSSL.
      if (i % 2 == 0) {
        ASSERT_EQ(SetPKCS10CertReqExtensions(r, extensions.get()), 0);
      } else {
        const std::vector<uint8_t> value = queried_bytes(
            [&](uint8_t* o, uint32_t* s) { return EncodeX509Extensions(extensions.get(), o, s); });
        RsaAttributes* attributes = nullptr;
        ASSERT_EQ(GetPKCS10CertReqAttributes(r, &attributes), 0);
        // AddRsaAttributesAttribute has to overwrite this: 99 is not an index the new request has,
        // so a value left unwritten would not pass for the right one.
        uint32_t index = 99;
        ASSERT_EQ(AddRsaAttributesAttribute(attributes, kExtensionRequestOid, &index), 0);
        ASSERT_EQ(AddRsaAttributesAttributeValue(attributes, index, value.data(), static_cast<uint32_t>(value.size())),
                  0);
      }
    }
    ASSERT_EQ(SetPKCS10CertReqGostR34102001SignatureAlgorithmID(r, 100, 0), 0);
    EVP_PKEY* private_key = pki_private_key(folder, "user_" + set);
    ASSERT_NE(private_key, nullptr);
    // The version, subject, key and attributes must all be in place by now, as they make up the
    // to-be-signed part; changing one afterwards would leave the signature over other bytes. The
    // signature algorithm set above and the signature itself lie outside that part.
    const std::vector<uint8_t> signature = engine_signature(private_key, request_tbs(r));
    EVP_PKEY_free(private_key);
    ASSERT_EQ(SetPKCS10CertReqSignature(r, signature.data(), static_cast<uint32_t>(signature.size())), 0);

    const std::vector<uint8_t> der = encode_request(r);
    // The PEM copy is for `openssl req`, which reads PEM by default; the DER copy is kept for the
    // check after the loop.
    const auto pem_path = (out / ("req_" + name + ".pem")).string();
    write_text(pem_path, pem_text(der, "CERTIFICATE REQUEST"));
    der_files.push_back((out / ("req_" + name + ".der")).string());
    write_text(der_files.back(), std::string(der.begin(), der.end()));

    const testing_support::ProgramRun verify = run_openssl({"req", "-verify", "-noout", "-in", pem_path});
    EXPECT_EQ(verify.code, 0) << verify.output;
    // The message is required as well as the exit code, so a run that ends with 0 without
    // reporting a good signature does not pass.
    EXPECT_NE(verify.output.find("verify OK"), std::string::npos) << verify.output;
    // The utf8 name option keeps the Cyrillic text as it is, where escaped bytes would not match
    // the subject searched for below.
    const testing_support::ProgramRun shown =
        run_openssl({"req", "-text", "-noout", "-nameopt", "utf8", "-in", pem_path});
    EXPECT_EQ(shown.code, 0) << shown.output;
    EXPECT_NE(shown.output.find("Subject: C=RU, O=Банк, CN=Тестовый ключ " + name), std::string::npos)
        << shown.output;
    // The engine prints X as a number, big-endian without leading zeros; the
    // key holds it little-endian first.
    std::vector<uint8_t> x(key.begin(), key.begin() + 32);
    std::reverse(x.begin(), x.end());
    const std::string x_text = hex(x);
    // Leading zeros are dropped by hex digit, not by byte: if the reversed X starts with 0A 3F,
    // the text sought starts with "X:A3F". The closing newline makes the match cover the number to
    // its end.
    EXPECT_NE(shown.output.find("X:" + x_text.substr(x_text.find_first_not_of('0')) + "\n"), std::string::npos)
        << shown.output;
    X509_REQ* theirs = openssl_request(der);
    ASSERT_NE(theirs, nullptr);
    if (bare) {
      // Counting from 0, element 3 of the to-be-signed part is the attributes, after the version,
      // subject and key. PKCS#10 does not make that field optional, so a request without
      // attributes still carries an empty [0], A0 with length 00.
      EXPECT_EQ(hex(inner_element(request_tbs(r), 3)), "A000");
      EXPECT_EQ(X509_REQ_get_attr_count(theirs), 0);
    } else {
      EXPECT_NE(shown.output.find("Requested Extensions:"), std::string::npos) << shown.output;
      EXPECT_NE(shown.output.find("X509v3 Key Usage: critical"), std::string::npos) << shown.output;
      EXPECT_NE(shown.output.find("Digital Signature"), std::string::npos) << shown.output;
      EXPECT_NE(shown.output.find("email:user" + set + "@example.test"), std::string::npos) << shown.output;
      EXPECT_NE(shown.output.find("1.2.643.3.123.3.1:"), std::string::npos) << shown.output;
      // All three extensions travel inside a single extensionRequest attribute, whichever way it
      // was added, so the count is 1 and not 3.
      EXPECT_EQ(X509_REQ_get_attr_count(theirs), 1);
    }
    X509_REQ_free(theirs);
  }
  // Runs once over the DER files of every turn, the bare request included. A failed ASSERT in the
  // loop leaves the test before this point.
  const testing_support::ProgramRun strict = der_check(der_files);
  EXPECT_EQ(strict.code, 0) << strict.output;
}
