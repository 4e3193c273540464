/*
 * Decodes PKCS#10 requests, encodes them back, and builds a second request from the getters of the
 * first. The folder check ties these together: the file's bytes are compared with the re-encoding,
 * with the to-be-signed part and with the encoding of the rebuilt copy, and then the subject and
 * key are compared with the user certificate of the same set. Helpers that return a value record
 * failures with EXPECT and carry on, so callers assert on a returned handle before using it.
 */
#include "asn1/tests/request_fixture.h"

#include <gtest/gtest.h>

#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/cms_fixture.h"
#include "asn1/tests/pki_fixture.h"

namespace asn1_test {

// The first byte counts the nine content bytes after it. 0x2A is 1*40+2, for 1.2; 86 48 is
// 6*128+72 = 840; 86 F7 0D is 113549; the last three bytes are 1, 9 and 14.
const uint8_t kExtensionRequestOid[10] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x0E};

namespace {

std::vector<uint8_t> name_der(const X509Name* name) {
  return queried_bytes([&](uint8_t* out, uint32_t* size) { return EncodeX509Name(name, out, size); });
}

}  // namespace

// The pointer starts as null, so a decoder that fails without writing it yields an empty handle
// beside the recorded failure.
RequestHandle decode_request(const std::vector<uint8_t>& der) {
  Pkcs10CertReq* request = nullptr;
  EXPECT_EQ(DecodePKCS10CertReq(der.data(), static_cast<uint32_t>(der.size()), &request), 0);
  return RequestHandle(request);
}

std::vector<uint8_t> encode_request(const Pkcs10CertReq* request) {
  // Starts at -1 so that a result never written cannot pass for the success code 0.
  int result = -1;
  std::vector<uint8_t> der =
      queried_bytes([&](uint8_t* out, uint32_t* size) { return EncodePKCS10CertReq(request, out, size); }, &result);
  EXPECT_EQ(result, 0);
  return der;
}

std::vector<uint8_t> request_tbs(const Pkcs10CertReq* request) {
  int result = -1;
  std::vector<uint8_t> der = queried_bytes(
      [&](uint8_t* out, uint32_t* size) { return GetPKCS10CertReqToBeSignedPart(request, out, size); }, &result);
  EXPECT_EQ(result, 0);
  return der;
}

void copy_name_entries(const X509Name* from, X509Name* to) {
  uint32_t rdns = 0;
  ASSERT_EQ(GetX509NameRdnCount(from, &rdns), 0);
  for (uint32_t r = 0; r < rdns; ++r) {
    uint32_t entries = 0;
    ASSERT_EQ(GetX509NameEntryCount(from, r, &entries), 0);
    for (uint32_t e = 0; e < entries; ++e) {
      // The sizes are in-out, capacity going in and length coming out, so they are declared inside
      // the loop and start at full capacity for each entry.
      uint8_t value[256], type[64], string_type = 0;
      uint32_t value_size = sizeof value, type_size = sizeof type;
      ASSERT_EQ(GetX509NameEntry(from, r, e, value, &value_size, &string_type, type, &type_size), 0);
      // The last argument is 1 for the first entry of an RDN and 0 for the rest, which keeps
      // multi-valued RDNs grouped: RDNs of two entries and one entry give 1, 0, 1.
      ASSERT_EQ(AddX509NameEntry(to, value, value_size, string_type, type, e == 0 ? 1 : 0), 0);
    }
  }
}

// The checks are EXPECTs because gtest's ASSERT macros need a function returning void. The order
// follows the request's own layout, and the signature is carried over as it stands, not computed,
// so the copy can match the source byte for byte only if every signed field does too.
RequestHandle rebuild_request(Pkcs10CertReq* source) {
  Pkcs10CertReq* created = nullptr;
  EXPECT_EQ(CreatePKCS10CertReq(&created), 0);
  // `copy` owns the request from here; `created` stays in use as the plain pointer for the
  // setters.
  RequestHandle copy(created);
  int version = -1;
  EXPECT_EQ(GetPKCS10CertReqVersion(source, &version), 0);
  EXPECT_EQ(SetPKCS10CertReqVersion(created, version), 0);

  X509Name *from = nullptr, *to = nullptr;
  EXPECT_EQ(GetPKCS10CertReqSubject(source, &from), 0);
  EXPECT_EQ(GetPKCS10CertReqSubject(created, &to), 0);
  // Entries go straight into the name obtained from `created`. No call stores the subject
  // afterwards, so `to` has to be the request's own name and not a separate one.
  if (from != nullptr && to != nullptr) copy_name_entries(from, to);

  uint8_t oid[64];
  uint32_t oid_size = sizeof oid;
  std::vector<uint8_t> params = queried_bytes([&](uint8_t* out, uint32_t* size) {
    // queried_bytes can run this lambda more than once, and a call may shrink oid_size to the
    // OID's length, so the full capacity is restored each time.
    oid_size = sizeof oid;
    return GetPKCS10CertReqPublicKeyAlgorithmOidAndParameters(source, oid, &oid_size, out, size);
  });
  EXPECT_EQ(SetPKCS10CertReqPublicKeyAlgorithmOidAndParameters(created, oid, params.data(),
                                                               static_cast<uint32_t>(params.size())),
            0);
  const std::vector<uint8_t> key =
      queried_bytes([&](uint8_t* out, uint32_t* size) { return GetPKCS10CertReqPublicKey(source, out, size); });
  EXPECT_EQ(SetPKCS10CertReqPublicKey(created, key.data(), static_cast<uint32_t>(key.size())), 0);

  RsaAttributes *from_attributes = nullptr, *to_attributes = nullptr;
  EXPECT_EQ(GetPKCS10CertReqAttributes(source, &from_attributes), 0);
  EXPECT_EQ(GetPKCS10CertReqAttributes(created, &to_attributes), 0);
  if (from_attributes != nullptr && to_attributes != nullptr) copy_attributes(from_attributes, to_attributes);
  // The requested extensions once more through their own pair: the copied
  // attribute gives way to an equal one.
  X509Extensions* extensions = nullptr;
  // A non-zero result is taken as a request without extensions and skips the step, with no failure
  // recorded.
  if (GetPKCS10CertReqExtensions(source, &extensions) == 0) {
    ExtensionsHandle handle(extensions);
    EXPECT_EQ(SetPKCS10CertReqExtensions(created, extensions), 0);
  }

  params = queried_bytes([&](uint8_t* out, uint32_t* size) {
    oid_size = sizeof oid;
    return GetPKCS10CertReqSignatureAlgorithmOidAndParameters(source, oid, &oid_size, out, size);
  });
  EXPECT_EQ(SetPKCS10CertReqSignatureAlgorithmOidAndParameters(created, oid, params.data(),
                                                               static_cast<uint32_t>(params.size())),
            0);
  const std::vector<uint8_t> signature =
      queried_bytes([&](uint8_t* out, uint32_t* size) { return GetPKCS10CertReqSignature(source, out, size); });
  EXPECT_EQ(SetPKCS10CertReqSignature(created, signature.data(), static_cast<uint32_t>(signature.size())), 0);
  return copy;
}

void check_request_files(const std::string& folder) {
  for (const std::string& set : pki_user_sets()) {
    SCOPED_TRACE(folder + "/req_" + set);
    const std::vector<uint8_t> der = read_file(folder + "/req_" + set + ".der");
    ASSERT_FALSE(der.empty());
    RequestHandle request = decode_request(der);
    ASSERT_TRUE(request);
    EXPECT_EQ(hex(encode_request(request.get())), hex(der));
    EXPECT_EQ(hex(request_tbs(request.get())), hex(inner_element(der, 0)));
    // Comparing whole encodings catches a field that was lost, reordered or given another string
    // type on its way through the getters and setters.
    RequestHandle rebuilt = rebuild_request(request.get());
    EXPECT_EQ(hex(encode_request(rebuilt.get())), hex(der));

    // The request that the set's user certificate was issued on had the
    // same subject and key.
    CertificateHandle certificate = decode_certificate(read_file(folder + "/user_" + set + ".der"));
    ASSERT_TRUE(certificate);
    X509Name *subject = nullptr, *certified = nullptr;
    ASSERT_EQ(GetPKCS10CertReqSubject(request.get(), &subject), 0);
    ASSERT_EQ(GetCertificateSubject(certificate.get(), &certified), 0);
    EXPECT_EQ(hex(name_der(subject)), hex(name_der(certified)));
    // Both getters return the key in the same raw form, so the comparison does not depend on how
    // either structure wraps it.
    EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* size) {
                return GetPKCS10CertReqPublicKeyGostR3410(request.get(), out, size);
              })),
              hex(queried_bytes([&](uint8_t* out, uint32_t* size) {
                return GetCertificatePublicKeyGostR3410(certificate.get(), out, size);
              })));
  }
}

}  // namespace asn1_test
