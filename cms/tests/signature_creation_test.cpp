// Signature creation and certificate requests on the committed chain,
// natively and under Wine: what an existing signature becomes, the
// certificates each count carries, the size queries, the signing time, and
// the requests' parameter sets and subject texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/chains/chain_list.h"
#include "cms/signing/session_signing.h"
#include "cms/checking/signed_data_reader.h"
#include "cms/signing/signing_identifiers.h"
#include "cms/tests/signing_fixture.h"
#include "platform/codepage.h"

namespace {

using cms_test::FixtureUser;

// Six bytes. Several calls below pass the literal 6 as the size, so a change here has to be made
// there too.
const std::vector<uint8_t> kData = {'p', 'a', 'y', ' ', '2', '4'};

// SetUp makes one session signature over the hash of kData, and assemble wraps it into a CMS
// structure. A test can therefore vary the chain, the count, the content and the existing
// signature without signing again.
class SignatureCreation : public cms_test::SigningFixture {
 protected:
  void SetUp() override {
    // The key has to be in the session before sign_with_session runs, because that call signs with
    // the session's key.
    use_key(cms_test::chain_user("user1"));
    uint8_t hash[32];
    int size = 32;
    ASSERT_EQ(GetHashByBuffer(kData.data(), static_cast<int>(kData.size()), hash, &size), 0);
    hash_.assign(hash, hash + 32);
    signing_time_ = time(2026, 12, 17);
    // The signing time goes into the signing as well as into the assembly, so assemble has to pass
    // this same signing_time_. Another time there would not belong to the signature made here.
    ASSERT_EQ(cms::sign_with_session(hash_.data(), 32, signing_time_, signer_), 0);
  }
  // CreateCmsFileSignatureWithChain over the session signer's parts.
  std::vector<uint8_t> assemble(CrlChainNode* chain, int count, const std::vector<uint8_t>& existing, bool with_content,
                                int* result, int* embedded = nullptr) {
    // The lambda fixes every argument except the output buffer and its size, so the same call can
    // be made once for the length and again for the bytes.
    return queried(
        [&](uint8_t* o, uint32_t* s) {
          // Without content the call gets null and 0, which gives a detached signature. An empty
          // existing vector is handed over as null, so a new signature is made instead of one
          // being extended. The 2 is the size of the DER NULL passed as the digest parameters, and
          // 64 is the size of the raw signature.
          return CreateCmsFileSignatureWithChain(
              with_content ? kData.data() : nullptr, with_content ? static_cast<uint32_t>(kData.size()) : 0,
              hash_.data(), 32, signing_time_, cms::kGost94DigestOid, cms::kDerNull, 2, chain, count, embedded,
              cms::kGost2001SignatureOid, nullptr, 0, signer_.signature, 64, existing.empty() ? nullptr : existing.data(),
              static_cast<uint32_t>(existing.size()), o, s);
        },
        result);
  }
  std::vector<uint8_t> hash_;
  // Comes from the fixture's time() and is not released in this class.
  LibraryTime* signing_time_ = nullptr;
  cms::SessionSigner signer_;
};

// Follows the signers and the content of a signature passed as the existing one. The new signer
// joins those already there, while the content that stays depends on what the caller hands over.
TEST_F(SignatureCreation, ExistingSignatures) {
  CrlChainNode* chain = chain_of({"user1.der"});
  int result = -1;
  // A detached signer added to an attached signature drops its content.
  Information info = information(assemble(chain, 1, cms_test::chain_file("one_attached.p7s"), false, &result));
  ASSERT_EQ(result, 0);
  EXPECT_TRUE(info.content.empty());
  // One signer from the file plus the one added.
  EXPECT_EQ(info.signers, 2u);
  // Given again, the content must be the signature's own.
  const std::vector<uint8_t> content = cms_test::chain_file("content.txt");
  std::vector<uint8_t> out = queried(
      [&](uint8_t* o, uint32_t* s) {
        // Both chain_file temporaries live until the end of the full return expression, so their
        // data() stays valid for the whole call. hash_ is still that of kData: this case is about
        // the content carried, not about whether the new signer verifies.
        return CreateCmsFileSignatureWithChain(content.data(), static_cast<uint32_t>(content.size()), hash_.data(), 32,
                                               signing_time_, cms::kGost94DigestOid, cms::kDerNull, 2, chain, 1, nullptr,
                                               cms::kGost2001SignatureOid, nullptr, 0, signer_.signature, 64,
                                               cms_test::chain_file("one_attached.p7s").data(),
                                               static_cast<uint32_t>(cms_test::chain_file("one_attached.p7s").size()),
                                               o, s);
      },
      &result);
  ASSERT_EQ(result, 0);
  info = information(out);
  EXPECT_EQ(info.content, content);
  EXPECT_EQ(info.signers, 2u);
  // With with_content set, assemble passes kData, which is not the content of one_attached.p7s, so
  // the call is refused with 320.
  assemble(chain, 1, cms_test::chain_file("one_attached.p7s"), true, &result);
  EXPECT_EQ(result, 320);
  // A PEM signature is taken as it is; a certificate is no signature.
  info = information(assemble(chain, 1, cms_test::chain_file("two_attached_pem.p7s"), false, &result));
  ASSERT_EQ(result, 0);
  // Two signers read from the PEM file plus the new one.
  EXPECT_EQ(info.signers, 3u);
  assemble(chain, 1, cms_test::chain_file("user1.der"), false, &result);
  EXPECT_NE(result, 0);
  // The signing time stays the given one.
  LibraryTime* read_time = time(2000, 1, 1);
  // No existing signature here, so the new signer is number 1 in the read below. read_time starts
  // in 2000, so a call that left it untouched would fail the comparison.
  out = assemble(chain, 1, {}, true, &result);
  ASSERT_EQ(GetBufferCmsSignatureTime(1, out.data(), static_cast<uint32_t>(out.size()), read_time), 0);
  EXPECT_EQ(CMS_ASN1(CompareTime)(read_time, signing_time_), 0);
}

// Checks how the count argument selects certificates from the chain, and how the number reported
// differs from the number found in the result when a chain repeats itself.
TEST_F(SignatureCreation, CertificatesCarriedByCount) {
  CrlChainNode* full = chain_of({"user1.der", "inter.der", "root.der"});
  // The same chain without its root, for the case where a count of -1 is refused.
  CrlChainNode* unanchored = chain_of({"user1.der", "inter.der"});
  // 101 nodes: user1, inter, root again and again.
  std::vector<std::string> many;
  // Index 0 is user1, 1 is inter, 2 is root, 3 is user1 again, up to index 100, which is inter.
  // That is one node more than the 100 the last two cases expect to be reported.
  for (int i = 0; i < 101; ++i) many.push_back(i % 3 == 0 ? "user1.der" : i % 3 == 1 ? "inter.der" : "root.der");
  CrlChainNode* long_chain = chain_of(many);
  ASSERT_EQ(GetSizeNodeList(long_chain), 101);
  // A negative count drops certificates from the root end: of three nodes, -1 keeps 3, -2 keeps 2,
  // -3 keeps 1, and -4 or lower keeps none. A positive count is limited by the chain, so 7 of
  // three nodes gives 3. The chain without a root answers 328 to -1 but accepts 2. For the long
  // chain the reported number stops at 100, while the result holds just the 3 distinct
  // certificates.
  const struct {
    CrlChainNode* chain;
    int count;
    int result;
    // The number the call reports through its pointer, also compared when the call fails.
    int embedded;
    // The number read back from the finished signature; looked at only when the result is 0.
    uint32_t carried;
  } cases[] = {
      {full, -1, 0, 3, 3},       {full, -2, 0, 2, 2},       {full, -3, 0, 1, 1}, {full, -4, 0, 0, 0},
      {full, -9, 0, 0, 0},       {full, 0, 0, 0, 0},        {full, 1, 0, 1, 1},  {full, 2, 0, 2, 2},
      {full, 7, 0, 3, 3},        {unanchored, -1, 328, 0, 0}, {unanchored, 2, 0, 2, 2},
      {long_chain, -1, 0, 100, 3}, {long_chain, 1000, 0, 100, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << " of " << GetSizeNodeList(c.chain));
    // Both start at -1, so an expected 0 has to have been written by the call. The 328 case relies
    // on this to show that embedded is reset on failure.
    int result = -1, embedded = -1;
    const std::vector<uint8_t> out = assemble(c.chain, c.count, {}, false, &result, &embedded);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(embedded, c.embedded);
    // A refused call leaves no signature to parse.
    if (result == 0) {
      EXPECT_EQ(information(out).certificates, c.carried);
    }
  }
}

TEST_F(SignatureCreation, MissingPartsAndBadCertificates) {
  CrlChainNode* chain = chain_of({"user1.der"});
  uint32_t size = 0;
  int embedded = -1;
  // Leaves open the four pointers the call cannot do without. The output buffer is null
  // throughout, so a call that passes the checks is a size query.
  const auto call = [&](const uint8_t* hash, CrlChainNode* c, const uint8_t* signature, uint32_t* s) {
    return CreateCmsFileSignatureWithChain(nullptr, 0, hash, 32, nullptr, cms::kGost94DigestOid, nullptr, 0, c, 1,
                                           &embedded, cms::kGost2001SignatureOid, nullptr, 0, signature, 64, nullptr, 0,
                                           nullptr, s);
  };
  EXPECT_EQ(call(nullptr, chain, signer_.signature, &size), 32);
  EXPECT_EQ(call(hash_.data(), nullptr, signer_.signature, &size), 32);
  EXPECT_EQ(call(hash_.data(), chain, nullptr, &size), 32);
  EXPECT_EQ(call(hash_.data(), chain, signer_.signature, nullptr), 32);
  // Has to stand before the successful call below, which may write its own count. embedded began
  // at -1, so the refused calls cleared it.
  EXPECT_EQ(embedded, 0);
  EXPECT_EQ(call(hash_.data(), chain, signer_.signature, &size), 0);  // a null signing time is now
  EXPECT_GT(size, 0u);

  // Not a certificate. It is present and has a length, so it passes the check for missing
  // arguments and is answered with 302 instead of 32.
  const std::vector<uint8_t> garbage = {0x30, 0x03, 0x02, 0x01, 0x05};
  EXPECT_EQ(CreateBufferSignaturePkcs7ByBuffer(nullptr, kData.data(), 6, garbage.data(), 5, nullptr, 0, nullptr, &size),
            302);
  const std::vector<uint8_t> certificate = cms_test::chain_file("user1.pem");
  // The two functions share one signature, so the same arguments go to both, and the certificate
  // is given as PEM. They differ in whether it ends up in the result.
  for (auto* create : {&CreateCmsFileSignature, &CreateCmsFileSignatureWithoutCert}) {
    int result = -1;
    const std::vector<uint8_t> out = queried(
        [&](uint8_t* o, uint32_t* s) {
          return create(nullptr, 0, hash_.data(), 32, signing_time_, cms::kGost94DigestOid, cms::kDerNull, 2,
                        certificate.data(), static_cast<uint32_t>(certificate.size()), 5, &embedded,
                        cms::kGost2001SignatureOid, nullptr, 0, signer_.signature, 64, nullptr, 0, o, s);
        },
        &result);
    ASSERT_EQ(result, 0);
    // Comparing the function pointer tells which of the two ran: 1 certificate is expected from
    // CreateCmsFileSignature, 0 from the other, both in the result and in the reported count.
    const uint32_t carried = create == &CreateCmsFileSignature ? 1 : 0;
    EXPECT_EQ(information(out).certificates, carried);
    EXPECT_EQ(embedded, static_cast<int>(carried));
  }
}

// Signs through the session key instead of the parts prepared in SetUp, first into buffers as DER
// and PEM, then from file to file.
TEST_F(SignatureCreation, SessionSignaturesBySizeQueryAndInFiles) {
  const std::vector<uint8_t> certificate = cms_test::chain_file("user1.der");
  uint32_t der_length = 0;
  ASSERT_EQ(CreateBufferSignaturePkcs7ByBuffer(signing_time_, kData.data(), 6, certificate.data(),
                                               static_cast<uint32_t>(certificate.size()), nullptr, 0, nullptr,
                                               &der_length),
            0);
  std::vector<uint8_t> der(der_length);
  // One byte too few has to give 49 and put the needed length back into the variable, so that a
  // caller can allocate and try again.
  uint32_t short_length = der_length - 1;
  EXPECT_EQ(CreateBufferSignaturePkcs7ByBuffer(signing_time_, kData.data(), 6, certificate.data(),
                                               static_cast<uint32_t>(certificate.size()), nullptr, 0, der.data(),
                                               &short_length),
            49);
  EXPECT_EQ(short_length, der_length);

  // PEM: the length first, then the text of that length.
  uint32_t pem_length = 0;
  ASSERT_EQ(CreatePemBufferSignaturePkcs7ByBuffer(signing_time_, kData.data(), 6, certificate.data(),
                                                  static_cast<uint32_t>(certificate.size()), nullptr, 0, nullptr,
                                                  &pem_length),
            0);
  // Base64 turns 3 bytes into 4 characters, so 300 bytes of DER already need 400. The BEGIN and
  // END lines come on top, which is why the length must be strictly greater.
  EXPECT_GT(pem_length, der_length * 4 / 3);
  std::vector<uint8_t> pem(pem_length);
  // A separate variable, because the call overwrites it and the length from the query is still
  // needed for the comparison.
  uint32_t length = pem_length;
  ASSERT_EQ(CreatePemBufferSignaturePkcs7ByBuffer(signing_time_, kData.data(), 6, certificate.data(),
                                                  static_cast<uint32_t>(certificate.size()), nullptr, 0, pem.data(),
                                                  &length),
            0);
  EXPECT_EQ(length, pem_length);
  // The BEGIN line is 19 characters long without its line break.
  EXPECT_EQ(std::string(pem.begin(), pem.begin() + 19), "-----BEGIN CMS-----");
  // A PEM signature extended into PEM.
  int result = -1;
  // The existing signature is passed as PEM text and the result is PEM again, so this covers
  // decoding and encoding in one call.
  const std::vector<uint8_t> extended = queried(
      [&](uint8_t* o, uint32_t* s) {
        return CreatePemBufferSignaturePkcs7ByBuffer(nullptr, kData.data(), 6, certificate.data(),
                                                     static_cast<uint32_t>(certificate.size()), pem.data(),
                                                     static_cast<uint32_t>(pem.size()), o, s);
      },
      &result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(information(extended).signers, 2u);
  // A null signing time is the current one.
  LibraryTime* read_time = time(2000, 1, 1);
  LibraryTime* before = time(2026, 1, 1);
  ASSERT_EQ(CMS_ASN1(GetCurrentLibTime)(before), 0);
  ASSERT_EQ(GetBufferCmsSignatureTime(2, const_cast<uint8_t*>(extended.data()), static_cast<uint32_t>(extended.size()),
                                      read_time),
            0);
  EXPECT_LE(CMS_ASN1(CompareTime)(before, read_time), 0);

  // Files: a missing data or existing file; a second signer added in place.
  put_bytes(kData, "data.bin");
  const std::string data = path_of("data.bin"), out = path_of("data.p7s");
  EXPECT_EQ(CreateFileSignaturePkcs7ByFile(nullptr, path_of("none.bin").c_str(), certificate.data(),
                                           static_cast<uint32_t>(certificate.size()), nullptr, out.c_str()),
            12);
  EXPECT_EQ(CreateFileSignaturePkcs7ByFile(nullptr, data.c_str(), certificate.data(),
                                           static_cast<uint32_t>(certificate.size()), path_of("none.p7s").c_str(),
                                           out.c_str()),
            12);
  // Neither of the two refused calls may leave an output file behind.
  EXPECT_TRUE(read("data.p7s").empty());
  ASSERT_EQ(CreateFileSignaturePkcs7ByFile(nullptr, data.c_str(), certificate.data(),
                                           static_cast<uint32_t>(certificate.size()), nullptr, out.c_str()),
            0);
  // The same path is both the existing signature and the output, so the old file has to be read
  // before it is replaced.
  ASSERT_EQ(CreateFileSignaturePkcs7ByFile(nullptr, data.c_str(), certificate.data(),
                                           static_cast<uint32_t>(certificate.size()), out.c_str(), out.c_str()),
            0);
  const Information info = information(read("data.p7s"));
  EXPECT_EQ(info.signers, 2u);
  // The data file is signed but not embedded: the result is a detached signature.
  EXPECT_TRUE(info.content.empty());
  // The certificate length of 1 could not pass as a certificate, so the answer 32 shows that the
  // missing path is noticed first.
  EXPECT_EQ(CreateFileSignaturePkcs7ByFile(nullptr, nullptr, certificate.data(), 1, nullptr, out.c_str()), 32);
}

TEST_F(SignatureCreation, NoSessionKeyIsTheCoresAnswer) {
  // Takes away the key that SetUp put into the session.
  ASSERT_EQ(UseUser(nullptr, 0, 0), 0);
  const std::vector<uint8_t> certificate = cms_test::chain_file("user1.der");
  uint32_t size = 0;
  // Even a size query needs the key, so it fails here although no output buffer is given. The
  // exact code is the core's own, hence the test for anything but 0.
  EXPECT_NE(CreateBufferSignaturePkcs7ByBuffer(nullptr, kData.data(), 6, certificate.data(),
                                               static_cast<uint32_t>(certificate.size()), nullptr, 0, nullptr, &size),
            0);
  // Missing data is answered with 32 before the absent key matters.
  EXPECT_EQ(CreateBufferSignaturePkcs7ByBuffer(nullptr, nullptr, 6, certificate.data(), 1, nullptr, 0, nullptr, &size),
            32);
}

// The subject's texts and the key's parameter set as a request carries
// them: each text in code page 1251 from the caller, UTF-8 in the request.
class CertificateRequests : public cms_test::SigningFixture {
 protected:
  // What request_of reads back from a request. It stays empty when the request could not be made
  // or decoded.
  struct Read {
    std::vector<std::string> subject;  // UTF-8
    std::vector<uint8_t> parameters;
    bool extension_request = false;
  };
  // Makes a request, checks its PEM frame, decodes it through the ASN.1 library and collects the
  // subject, the key parameters and the first attribute. The library's answer to the creation goes
  // to result, which callers must check before they use the returned fields.
  Read request_of(const std::vector<unsigned char>& record, const std::string& name, const std::string& second,
                  const std::string& organization, int* result) {
    std::vector<uint8_t> pem = queried(
        [&](uint8_t* o, uint32_t* s) {
          return CreateBufferCertificateRequest(record.data(), static_cast<uint32_t>(record.size()), name.c_str(),
                                                second.c_str(), organization.c_str(), o, s);
        },
        result);
    Read read;
    if (*result != 0) return read;
    // The BEGIN line is 35 characters long.
    EXPECT_EQ(std::string(pem.begin(), pem.begin() + 35), "-----BEGIN CERTIFICATE REQUEST-----");
    int decoded = -1;
    std::vector<uint8_t> der = queried(
        [&](uint8_t* o, uint32_t* s) { return CMS_ASN1(DecodePem)(pem.data(), static_cast<uint32_t>(pem.size()), o, s); },
        &decoded);
    Pkcs10CertReq* request = nullptr;
    EXPECT_EQ(CMS_ASN1(DecodePKCS10CertReq)(der.data(), static_cast<uint32_t>(der.size()), &request), 0);
    // The ASSERT macros return without a value and cannot be used in a function that returns one,
    // so a failed decode has to be stopped by hand before the pointer is used.
    if (request == nullptr) return read;
    X509Name* subject = nullptr;
    EXPECT_EQ(CMS_ASN1(GetPKCS10CertReqSubject)(request, &subject), 0);
    uint32_t rdns = 0;
    EXPECT_EQ(CMS_ASN1(GetX509NameRdnCount)(subject, &rdns), 0);
    for (uint32_t i = 0; i < rdns; ++i) {
      // The texts are cut to at most 100 characters, and a code page 1251 character takes at most
      // three bytes in UTF-8, so 300 bytes are the most expected here.
      uint8_t value[400], string_type = 0, type[16];
      // Set anew in every round, because each call replaces the capacity with the size it used.
      uint32_t value_size = sizeof value, type_size = sizeof type;
      EXPECT_EQ(CMS_ASN1(GetX509NameEntry)(subject, i, 0, value, &value_size, &string_type, type, &type_size), 0);
      // 12 is the ASN.1 tag number of UTF8String.
      EXPECT_EQ(string_type, 12);
      read.subject.emplace_back(reinterpret_cast<char*>(value), value_size);
    }
    uint8_t oid[32];
    uint32_t oid_size = sizeof oid;
    read.parameters.resize(64);
    uint32_t parameters_size = 64;
    EXPECT_EQ(CMS_ASN1(GetPKCS10CertReqPublicKeyAlgorithmOidAndParameters)(request, oid, &oid_size,
                                                                            read.parameters.data(), &parameters_size),
              0);
    // The buffer was given 64 bytes of room; cut it to what the call filled, since a caller checks
    // the size.
    read.parameters.resize(parameters_size);
    RsaAttributes* attributes = nullptr;
    EXPECT_EQ(CMS_ASN1(GetPKCS10CertReqAttributes)(request, &attributes), 0);
    uint8_t type[32];
    uint32_t type_size = sizeof type;
    // The OID is compared only when attribute 0 could be read; otherwise type holds nothing usable
    // and the flag becomes false.
    read.extension_request = CMS_ASN1(GetRsaAttributesAttributeOid)(attributes, 0, type, &type_size) == 0 &&
                             CMS_ASN1(IsOidEquals)(type, cms::kExtensionRequestOid) != 0;
    // The subject and the attributes were obtained from the request, so it is freed after the last
    // read of them.
    CMS_ASN1(FreePKCS10CertReq)(request);
    return read;
  }
  // Both helpers start from the same wide literal, so the input and the expected text differ only
  // in their encoding.
  static std::string cp1251(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::cp1251); }
  static std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }
};

TEST_F(CertificateRequests, EachKeysOwnParameterSet) {
  const struct {
    FixtureUser user;
    uint8_t set[2];  // the last two bytes of the parameter set's OID
  } cases[] = {{cms_test::committed_users()[2], {0x23, 0x01}}, {cms_test::committed_users()[3], {0x23, 0x02}},
               {cms_test::committed_users()[4], {0x23, 0x03}}, {cms_test::committed_users()[5], {0x24, 0x00}},
               {cms_test::committed_users()[6], {0x24, 0x01}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user.name);
    use_key(c.user);
    // A copy, so that the byte changed below does not touch the fixture's key.
    std::vector<unsigned char> record = key_->record();
    int result = -1;
    Read read = request_of(record, "CN", "", "", &result);
    ASSERT_EQ(result, 0);
    // Two bytes of SEQUENCE header, then two OIDs of 9 bytes each: 2 + 9 + 9 = 20. The parameter
    // set fills indexes 2 to 10, so its last two bytes are 9 and 10, and the digest parameters
    // fill 11 to 19, with 0x1E at 18.
    ASSERT_EQ(read.parameters.size(), 20u);
    EXPECT_EQ(read.parameters[9], c.set[0]);
    EXPECT_EQ(read.parameters[10], c.set[1]);
    EXPECT_EQ(read.parameters[18], 0x1E);  // GOST R 34.11-94 CryptoPro parameters
    EXPECT_TRUE(read.extension_request);
    // A record without a letter: set B.
    record[254] = 0;
    read = request_of(record, "CN", "", "", &result);
    ASSERT_EQ(result, 0);
    // For the second user this is the value it had before; for the other four it is a change.
    EXPECT_EQ(read.parameters[10], 0x02);
  }
}

TEST_F(CertificateRequests, SubjectTextsCutAndConverted) {
  use_key(cms_test::chain_user("user1"));
  const std::vector<unsigned char> record = key_->record();
  const std::string sixty(60, 'n'), hundred_twenty(120, 's');
  // The name is cut at 50 characters, the other two texts at 100, and trailing spaces go. The last
  // case shows the order: 49 letters, two spaces and an x are cut to 49 letters and one space, and
  // then the space is removed. Trimming first would have left that space in place.
  const struct {
    std::string name, second, organization;  // 1251
    std::vector<std::string> expected;       // UTF-8
  } cases[] = {
      {cp1251(L"Иванов Иван Ёё"), "Plain ASCII 1-2", cp1251(L"ООО «Банк» № 5"),
       {utf8(L"Иванов Иван Ёё"), "Plain ASCII 1-2", utf8(L"ООО «Банк» № 5")}},
      {cp1251(L"Їжак Ґанна Є і"), "   ", cp1251(L"Банк   "), {utf8(L"Їжак Ґанна Є і"), "", utf8(L"Банк")}},
      {sixty + "   ", hundred_twenty, hundred_twenty, {std::string(50, 'n'), std::string(100, 's'), std::string(100, 's')}},
      {std::string(49, 'n') + "  x", "", "", {std::string(49, 'n'), "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected[0]);
    int result = -1;
    const Read read = request_of(record, c.name, c.second, c.organization, &result);
    ASSERT_EQ(result, 0);
    // Compares the number and order of the entries too: an empty text still has its own entry in
    // the subject.
    EXPECT_EQ(read.subject, c.expected);
  }
}

TEST_F(CertificateRequests, LengthPointerRequired) {
  use_key(cms_test::chain_user("user1"));
  const std::vector<unsigned char> record = key_->record();
  // The texts and the record are valid, so the 32 comes from the null length pointer. A null
  // buffer alone would be a size query.
  EXPECT_EQ(CreateBufferCertificateRequest(record.data(), 256, "a", "b", "c", nullptr, nullptr), 32);
}

}  // namespace
