// CMS signed data against OpenSSL and its GOST engine: a fresh set made by
// the engine reads back and rebuilds byte for byte, the rebuilt messages
// and one with a signer deleted pass `openssl cms -verify`, and signed data
// built here over the standard signed attributes, signed in-process by the
// engine, passes it too.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>

#include <filesystem>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/cms_fixture.h"
#include "asn1/tests/pki_fixture.h"
#include "asn1/tests/pki_openssl_support.h"
#include "asn1/time/library_time.h"
#include "testing/openssl_gost_engine.h"
#include "testing/test_folder.h"

using namespace asn1_test;

namespace {

// Building the string from a range keeps zero bytes, which are common in DER and would end a C
// string early.
void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  write_text(path, std::string(bytes.begin(), bytes.end()));
}

// openssl cms -verify against the set's CA; detached signatures take the
// content file.
testing_support::ProgramRun verify(const std::filesystem::path& file, const std::string& content = "") {
  const std::string folder = fresh_pki_folder();
  std::vector<std::string> arguments = {"cms",      "-verify", "-inform", "DER", "-in", file.string(), "-CAfile",
                                        folder + "/ca.pem", "-out", "/dev/null", "-binary"};
  if (!content.empty()) {
    arguments.push_back("-content");
    arguments.push_back(content);
  }
  // The verified content goes to /dev/null because callers look only at the exit code and the
  // messages. With -binary the content is not converted to text line endings, which would change
  // the bytes that were digested.
  return run_openssl(arguments);
}

// The buffer starts at the largest size OpenSSL allows for a digest and is cut to the size
// reported. The engine is passed to both calls because it supplies the algorithm.
std::vector<uint8_t> gost94_digest(const std::vector<uint8_t>& data) {
  ENGINE* engine = openssl_gost_engine();
  const EVP_MD* md = ENGINE_get_digest(engine, NID_id_GostR3411_94);
  std::vector<uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest.data(), &size, md, engine), 1);
  digest.resize(size);
  return digest;
}

// The OIDs keep their leading length byte, as the setters take them without a size. An empty
// parameter vector stands for no parameters.
struct Algorithms {
  std::vector<uint8_t> digest_oid, digest_params, signature_oid, signature_params;
};

// The algorithms OpenSSL wrote for a signer of the fresh set.
Algorithms openssl_algorithms(CmsSignerInfo* si) {
  Algorithms a;
  uint8_t oid[64];
  uint32_t oid_size = sizeof oid;
  a.digest_params = queried_bytes([&](uint8_t* out, uint32_t* size) {
    oid_size = sizeof oid;
    return GetCmsSignerInfoDigestAlgorithmOidAndParameters(si, oid, &oid_size, out, size);
  });
  // The digest OID has to be copied out now, because the next query writes the signature OID into
  // the same buffer.
  a.digest_oid.assign(oid, oid + oid_size);
  a.signature_params = queried_bytes([&](uint8_t* out, uint32_t* size) {
    oid_size = sizeof oid;
    return GetCmsSignerInfoSignatureAlgorithmOidAndParameters(si, oid, &oid_size, out, size);
  });
  a.signature_oid.assign(oid, oid + oid_size);
  return a;
}

// The data() of an empty vector may or may not be null, so absent parameters are turned into a
// definite null to go with their size of 0.
const uint8_t* or_null(const std::vector<uint8_t>& bytes) { return bytes.empty() ? nullptr : bytes.data(); }

// One signer of the set's user `stem` over the content's digest.
void add_signer(CmsSignedData* sd, const std::string& stem, const Algorithms& algorithms,
                const std::vector<uint8_t>& digest) {
  const std::string folder = fresh_pki_folder();
  const std::vector<uint8_t> der = read_file(folder + "/" + stem + ".der");
  // The signer's certificate travels in the message because verify gives OpenSSL only the CA file,
  // and the signature cannot be checked without the signer's public key.
  ASSERT_EQ(AddCmsSignedDataEncodedCertificate(sd, 1, der.data(), static_cast<uint32_t>(der.size())), 0);
  CertificateHandle certificate = decode_certificate(der);
  ASSERT_TRUE(certificate);
  X509Name* issuer = nullptr;
  // The issuer is read from the certificate and not freed here. The certificate handle lives to
  // the end of the function, well past the call that hands the issuer to the signer.
  ASSERT_EQ(GetCertificateIssuer(certificate.get(), &issuer), 0);
  const std::vector<uint8_t> serial = queried_bytes(
      [&](uint8_t* out, uint32_t* size) { return GetCertificateSerialNumber(certificate.get(), out, size); });

  CmsSignerInfo* si = nullptr;
  ASSERT_EQ(AddCmsSignedDataSignerInfo(sd, &si), 0);
  // CMS uses version 1 for a signer named by issuer and serial number, as here, and 3 for one
  // named by subject key identifier.
  ASSERT_EQ(SetCmsSignerInfoVersion(si, 1), 0);
  ASSERT_EQ(SetCmsSignerInfoSignerIdentifierIssuerAndSerialNumber(si, issuer, serial.data(),
                                                                  static_cast<uint32_t>(serial.size())),
            0);
  ASSERT_EQ(SetCmsSignerInfoDigestAlgorithmOidAndParameters(si, algorithms.digest_oid.data(),
                                                            or_null(algorithms.digest_params),
                                                            static_cast<uint32_t>(algorithms.digest_params.size())),
            0);
  ASSERT_EQ(SetCmsSignerInfoSignatureAlgorithmOidAndParameters(
                si, algorithms.signature_oid.data(), or_null(algorithms.signature_params),
                static_cast<uint32_t>(algorithms.signature_params.size())),
            0);
  LibraryTime now{};
  ASSERT_EQ(GetCurrentLibTime(&now), 0);
  // The order from here on matters. The attributes are filled from the content's digest and the
  // time, then encoded, and the signature is made over those encoded bytes, not over the content
  // itself. The digest attribute is what ties the signature to the content, so changing an
  // attribute after signing would make verification fail.
  ASSERT_EQ(FillCmsSignerInfoWithSignedAttributes(si, digest.data(), static_cast<uint32_t>(digest.size()), &now), 0);
  const std::vector<uint8_t> signed_bytes =
      queried_bytes([&](uint8_t* out, uint32_t* size) { return GetCmsSignerInfoEncodedSignedAttributes(si, out, size); });
  EVP_PKEY* key = pki_private_key(folder, stem);
  ASSERT_NE(key, nullptr);
  const std::vector<uint8_t> signature = engine_signature(key, signed_bytes);
  // The key is released before the next ASSERT, so a failure there cannot leak it.
  EVP_PKEY_free(key);
  ASSERT_EQ(SetCmsSignerInfoSignature(si, signature.data(), static_cast<uint32_t>(signature.size())), 0);
}

}  // namespace

TEST(CmsOpenSsl, FreshSetReadsBackAndRebuilds) { check_cms_files(fresh_pki_folder()); }

TEST(CmsOpenSsl, RebuiltMessagesAndADeletedSignerVerify) {
  const std::string folder = fresh_pki_folder();
  testing_support::TestFolder work("cms_openssl");
  for (const char* file : {"cms_attached.der", "cms_detached.der", "cms_stream.ber"}) {
    SCOPED_TRACE(file);
    SignedDataHandle sd = signed_data_of(read_file(folder + "/" + file));
    ASSERT_TRUE(sd);
    SignedDataHandle rebuilt = rebuild_signed_data(sd.get());
    const std::filesystem::path out = work.path() / "rebuilt.der";
    write_bytes(out, content_info_of(rebuilt.get()));
    // The detached message carries no content, so OpenSSL needs the content file to compute the
    // digest. The other two files carry theirs and are verified without it.
    const bool detached = std::string(file) == "cms_detached.der";
    const testing_support::ProgramRun run = verify(out, detached ? folder + "/cms_content.txt" : "");
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("Verification successful"), std::string::npos) << run.output;
  }

  SignedDataHandle three = signed_data_of(read_file(folder + "/cms_attached.der"));
  ASSERT_TRUE(three);
  // Removes the second of three signers. The other signatures stay valid because each covers its
  // own signer's attributes and not the list of signers.
  ASSERT_EQ(DeleteCmsSignedDataSignerInfo(three.get(), 1), 0);
  const std::filesystem::path out = work.path() / "two.der";
  write_bytes(out, content_info_of(three.get()));
  const testing_support::ProgramRun run = verify(out);
  EXPECT_EQ(run.code, 0) << run.output;
  // Successful verification alone would not show that the signer is gone, as the untouched message
  // could pass too. The printed structure is searched for a label expected once per signer, so 3 -
  // 1 = 2 matches must remain.
  const testing_support::ProgramRun listed =
      run_openssl({"cms", "-cmsout", "-print", "-inform", "DER", "-in", out.string()});
  std::size_t signers = 0;
  // Searching on from at + 1 moves past the match just counted; starting again at `at` would find
  // it forever.
  for (std::size_t at = listed.output.find("signatureAlgorithm:"); at != std::string::npos;
       at = listed.output.find("signatureAlgorithm:", at + 1))
    ++signers;
  EXPECT_EQ(signers, 2u) << listed.output;
}

TEST(CmsOpenSsl, SignedHereWithTwoSignersVerifiesAttachedAndDetached) {
  const std::string folder = fresh_pki_folder();
  SignedDataHandle reference = signed_data_of(read_file(folder + "/cms_detached.der"));
  ASSERT_TRUE(reference);
  CmsSignerInfo* their_signer = nullptr;
  ASSERT_EQ(GetCmsSignedDataSignerInfo(reference.get(), 0, &their_signer), 0);
  // Taking the algorithms from a signer OpenSSL wrote gives the new signers the same OIDs and
  // parameters. They are copied into vectors, so they do not depend on the reference message.
  const Algorithms algorithms = openssl_algorithms(their_signer);

  const std::vector<uint8_t> content = read_file(folder + "/cms_content.txt");
  // The digest is taken once and serves both signers in both passes, since leaving the content out
  // of the message does not change what is signed.
  const std::vector<uint8_t> digest = gost94_digest(content);
  ASSERT_EQ(digest.size(), 32u);
  testing_support::TestFolder work("cms_openssl");
  for (bool attached : {true, false}) {
    SCOPED_TRACE(attached ? "attached" : "detached");
    CmsSignedData* created = nullptr;
    ASSERT_EQ(CreateCmsSignedData(&created), 0);
    SignedDataHandle sd(created);
    ASSERT_EQ(SetCmsSignedDataVersion(sd.get(), 1), 0);
    // The digest algorithm is listed once for the whole message, although both signers use it.
    ASSERT_EQ(AddCmsSignedDataDigestAlgorithmOidAndParameters(sd.get(), algorithms.digest_oid.data(),
                                                              or_null(algorithms.digest_params),
                                                              static_cast<uint32_t>(algorithms.digest_params.size())),
              0);
    ASSERT_EQ(SetCmsSignedDataContentTypeOid(sd.get(), kDataOid), 0);
    // Skipping this call is all that makes the message detached; the content type is set either
    // way.
    if (attached) {
      ASSERT_EQ(SetCmsSignedDataContent(sd.get(), content.data(), static_cast<uint32_t>(content.size())), 0);
    }
    add_signer(sd.get(), "user_A", algorithms, digest);
    add_signer(sd.get(), "user_XB", algorithms, digest);
    const std::filesystem::path out = work.path() / "built.der";
    write_bytes(out, content_info_of(sd.get()));
    // The second argument mirrors the branch above: the content file is named only when the
    // message was built without its content.
    const testing_support::ProgramRun run = verify(out, attached ? "" : folder + "/cms_content.txt");
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("Verification successful"), std::string::npos) << run.output;
    const testing_support::ProgramRun check = der_check({out.string()});
    EXPECT_EQ(check.code, 0) << check.output;
  }
}
