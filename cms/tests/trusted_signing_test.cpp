// Signatures that carry the signer's chain as the walk finds it among the
// trusted certificate files, natively and under Wine: every form, the
// counts a chain cannot serve, the hash taken from an existing signature,
// and the session and arguments each form requires.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/cms_api.h"
#include "cms/tests/signing_fixture.h"

namespace {

const std::vector<uint8_t> kTrustedData = {'t', 'r', 'u', 's', 't', 'e', 'd'};

// Starts each test with user1's key in the session and a folder of trusted certificates; by_buffer
// then varies the arguments that matter to the chain.
class TrustedSigning : public cms_test::SigningFixture {
 protected:
  void SetUp() override {
    use_key(cms_test::chain_user("user1"));
    std::filesystem::create_directories(path_of("trusted"));
    // The folder holds the two issuers alone. The signer's certificate is passed as an argument,
    // so the full chain is three: user1, intermediate and root.
    put("root.der", "trusted/root.der");
    put("inter.der", "trusted/inter.der");
    pattern_ = path_of("trusted") + "/*.der";
    certificate_ = cms_test::chain_file("user1.der");
  }
  // Signs the seven bytes at a fixed time and writes the walk's report to walk.log. The call's
  // answer goes to `result`, the number of certificates put in to `embedded`.
  std::vector<uint8_t> by_buffer(int attached, const char* pattern, int count, int* result, int* embedded = nullptr,
                                 const std::vector<uint8_t>& existing = {}) {
    // An empty `existing` is passed as a null pointer with size 0, which asks for a new signature
    // and not an extended one.
    return queried(
        [&](uint8_t* o, uint32_t* s) {
          return CreateBufferSignaturePkcs7ByBufferWithChainByTrusted(
              time(2026, 12, 17), kTrustedData.data(), static_cast<uint32_t>(kTrustedData.size()), attached, certificate_.data(),
              static_cast<uint32_t>(certificate_.size()), pattern, count, embedded,
              existing.empty() ? nullptr : existing.data(), static_cast<uint32_t>(existing.size()), o, s,
              path_of("walk.log").c_str());
        },
        result);
  }
  std::string pattern_;
  std::vector<uint8_t> certificate_;
};

TEST_F(TrustedSigning, CountsAgainstTheChainFound) {
  // A count of -1 asks for the whole chain and 0 for no certificates. With the trusted files three
  // can be served, so 4 answers 325. Without them the signer's own certificate is all there is: 1
  // works, 2 answers 325, and -1 answers 328 because the chain cannot be completed.
  const struct {
    bool trusted;
    int count;
    int result;
    int embedded;
  } cases[] = {{true, -1, 0, 3}, {true, 0, 0, 0},   {true, 1, 0, 1},   {true, 3, 0, 3},
               {true, 4, 325, 0}, {false, 1, 0, 1}, {false, 0, 0, 0}, {false, 2, 325, 0}, {false, -1, 328, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.trusted ? "trusted, count " : "no trusted files, count ") << c.count);
    // Both start at -1, so an expected 0 shows that the call wrote the value, also when it failed.
    int result = -1, embedded = -1;
    const std::vector<uint8_t> out = by_buffer(1, c.trusted ? pattern_.c_str() : nullptr, c.count, &result, &embedded);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(embedded, c.embedded);
    // The count reported to the caller must agree with the certificates found in the signature
    // itself.
    if (result == 0) {
      const Information info = information(out);
      EXPECT_EQ(info.certificates, static_cast<uint32_t>(c.embedded));
      EXPECT_EQ(info.content, kTrustedData);
    }
  }
  EXPECT_FALSE(read("walk.log").empty()) << "the walk wrote no report";
  // A store without the signer's issuers: the walk's failure.
  std::filesystem::create_directories(path_of("other"));
  // The file matches the pattern, so the walk has something to read. The same count of 1 succeeds
  // with no pattern at all, so the failure below comes from walking this folder.
  put("check_spoofed.p7s", "other/spoofed.p7s");
  int result = -1;
  by_buffer(0, (path_of("other") + "/*.p7s").c_str(), 1, &result);
  EXPECT_NE(result, 0);
}

TEST_F(TrustedSigning, HashFromAnExistingSignature) {
  const std::vector<uint8_t> attached = cms_test::chain_file("one_attached.p7s");
  const std::vector<uint8_t> content = cms_test::chain_file("content.txt");
  int result = -1, embedded = -1;
  // Signs either the given hash or, when it is null, the hash of the content in `existing`. Both
  // `result` and `embedded` are captured by reference and overwritten by each call, so a caller
  // may ignore the returned bytes and check `result`.
  const auto by_hash = [&](const uint8_t* hash, uint32_t hash_length, const std::vector<uint8_t>& existing) {
    return queried(
        [&](uint8_t* o, uint32_t* s) {
          return CreateBufferSignaturePkcs7ByHashWithChainByTrusted(
              nullptr, hash, hash_length, nullptr, 0, certificate_.data(), static_cast<uint32_t>(certificate_.size()),
              pattern_.c_str(), -1, &embedded, existing.empty() ? nullptr : existing.data(),
              static_cast<uint32_t>(existing.size()), o, s, nullptr);
        },
        &result);
  };
  // The attached signature's content is signed; the result is detached.
  Information info = information(by_hash(nullptr, 0, attached));
  ASSERT_EQ(result, 0);
  // The signer already in one_attached.p7s and the new one.
  EXPECT_EQ(info.signers, 2u);
  EXPECT_TRUE(info.content.empty());
  EXPECT_EQ(embedded, 3);
  // The new signer's messageDigest is the content's hash.
  std::vector<uint8_t> result_bytes = by_hash(nullptr, 0, attached);
  ASSERT_EQ(result, 0);
  uint8_t content_hash[32];
  int hash_size = 32;
  // Hashed from content.txt apart from the signing call, so the comparison does not rest on that
  // call's own output.
  ASSERT_EQ(GetHashByBuffer(content.data(), static_cast<int>(content.size()), content_hash, &hash_size), 0);
  CmsSignedData* signed_data = nullptr;
  X509Name* issuer = nullptr;
  uint8_t serial[64], key_id[80], signature[128];
  uint32_t serial_size = sizeof serial, key_id_size = sizeof key_id, signature_size = sizeof signature;
  LibraryTime* signing_time = time(2000, 1, 1);
  // The right hash answers 0 here and a hash with one bit changed answers 324 below; together they
  // show that the hash is really compared.
  EXPECT_EQ(GetCmsSignatureAndData(2, result_bytes.data(), static_cast<uint32_t>(result_bytes.size()), content_hash, 32,
                                   &signed_data, &issuer, serial, &serial_size, key_id, &key_id_size, signing_time,
                                   nullptr, nullptr, signature, &signature_size, nullptr),
            0);
  if (signed_data != nullptr) CMS_ASN1(FreeCmsSignedData)(signed_data);
  content_hash[0] ^= 1;
  // Cleared so that a second call that sets nothing does not lead to freeing the first object
  // again.
  signed_data = nullptr;
  // The sizes go in as capacities and may have come back as lengths, so they are restored before
  // the buffers are used again.
  serial_size = sizeof serial, key_id_size = sizeof key_id, signature_size = sizeof signature;
  EXPECT_EQ(GetCmsSignatureAndData(2, result_bytes.data(), static_cast<uint32_t>(result_bytes.size()), content_hash, 32,
                                   &signed_data, &issuer, serial, &serial_size, key_id, &key_id_size, signing_time,
                                   nullptr, nullptr, signature, &signature_size, nullptr),
            324);
  if (signed_data != nullptr) CMS_ASN1(FreeCmsSignedData)(signed_data);

  // A detached signature has no content to hash, so it answers 316, just as giving neither hash
  // nor signature does.
  by_hash(nullptr, 0, cms_test::chain_file("one_detached.p7s"));
  EXPECT_EQ(result, 316);
  by_hash(nullptr, 0, {});
  EXPECT_EQ(result, 316);
  uint8_t hash[32] = {};
  // The length must be exactly 32: 31 is refused as an argument. The 32 zero bytes then succeed,
  // since a given hash is signed as it stands with no content to check it against.
  by_hash(hash, 31, {});
  EXPECT_EQ(result, 32);
  by_hash(hash, 32, {});
  EXPECT_EQ(result, 0);
}

TEST_F(TrustedSigning, PemAndFileForms) {
  int result = -1, embedded = -1;
  std::vector<uint8_t> pem = queried(
      [&](uint8_t* o, uint32_t* s) {
        return CreatePemBufferSignaturePkcs7ByBufferWithChainByTrusted(
            nullptr, kTrustedData.data(), static_cast<uint32_t>(kTrustedData.size()), 1, certificate_.data(),
            static_cast<uint32_t>(certificate_.size()), pattern_.c_str(), -1, &embedded, nullptr, 0, o, s, nullptr);
      },
      &result);
  ASSERT_EQ(result, 0);
  // The PEM header line is 19 characters: five dashes, "BEGIN CMS" and five dashes.
  EXPECT_EQ(std::string(pem.begin(), pem.begin() + 19), "-----BEGIN CMS-----");
  // Extended in PEM, with the same content.
  const std::vector<uint8_t> both = queried(
      [&](uint8_t* o, uint32_t* s) {
        return CreatePemBufferSignaturePkcs7ByBufferWithChainByTrusted(
            nullptr, kTrustedData.data(), static_cast<uint32_t>(kTrustedData.size()), 1, certificate_.data(),
            static_cast<uint32_t>(certificate_.size()), pattern_.c_str(), 1, &embedded, pem.data(),
            static_cast<uint32_t>(pem.size()), o, s, nullptr);
      },
      &result);
  ASSERT_EQ(result, 0);
  Information info = information(both);
  // The PEM text of the first call went in as the existing signature, so its signer is kept beside
  // the new one.
  EXPECT_EQ(info.signers, 2u);
  EXPECT_EQ(info.content, kTrustedData);

  put_bytes(kTrustedData, "data.bin");
  const std::string data = path_of("data.bin"), out = path_of("data.p7s");
  // The order matters: the detached round comes last and leaves in data.p7s the signature that the
  // next step extends.
  for (int attached : {1, 0}) {
    SCOPED_TRACE(attached);
    ASSERT_EQ(CreateFileSignaturePkcs7ByFileWithChainByTrusted(nullptr, data.c_str(), attached, certificate_.data(),
                                                               static_cast<uint32_t>(certificate_.size()),
                                                               pattern_.c_str(), -1, &embedded, nullptr, out.c_str(),
                                                               nullptr),
              0);
    EXPECT_EQ(embedded, 3);
    info = information(read("data.p7s"));
    // A detached signature must report empty content, though the same data was signed.
    EXPECT_EQ(info.content, attached ? kTrustedData : std::vector<uint8_t>());
  }
  // The detached file signed again into itself: two signers.
  ASSERT_EQ(CreateFileSignaturePkcs7ByFileWithChainByTrusted(nullptr, data.c_str(), 0, certificate_.data(),
                                                             static_cast<uint32_t>(certificate_.size()),
                                                             pattern_.c_str(), 1, &embedded, out.c_str(), out.c_str(),
                                                             nullptr),
            0);
  // Input and output were the same path, so two signers show that the old signature was read
  // before the file was replaced.
  EXPECT_EQ(information(read("data.p7s")).signers, 2u);
  // A null data path, and then a null output path, are argument errors (32). A path that is given
  // but names no file answers 12 instead.
  EXPECT_EQ(CreateFileSignaturePkcs7ByFileWithChainByTrusted(nullptr, nullptr, 0, certificate_.data(),
                                                             static_cast<uint32_t>(certificate_.size()),
                                                             pattern_.c_str(), 1, nullptr, nullptr, out.c_str(),
                                                             nullptr),
            32);
  EXPECT_EQ(CreateFileSignaturePkcs7ByFileWithChainByTrusted(nullptr, data.c_str(), 0, certificate_.data(),
                                                             static_cast<uint32_t>(certificate_.size()),
                                                             pattern_.c_str(), 1, nullptr, nullptr, nullptr, nullptr),
            32);
  EXPECT_EQ(CreateFileSignaturePkcs7ByFileWithChainByTrusted(nullptr, path_of("none.bin").c_str(), 1,
                                                             certificate_.data(),
                                                             static_cast<uint32_t>(certificate_.size()),
                                                             pattern_.c_str(), 1, nullptr, nullptr, out.c_str(),
                                                             nullptr),
            12);
}

TEST_F(TrustedSigning, SessionKeyAndCertificateRequired) {
  int result = -1;
  // Leaves the session without a key; the call itself succeeds, and signing then answers 4.
  ASSERT_EQ(UseUser(nullptr, 0, 0), 0);
  by_buffer(1, pattern_.c_str(), 1, &result);
  EXPECT_EQ(result, 4);
  // The key is put back so that the missing certificate is the one thing wrong in the next call.
  use_key(cms_test::chain_user("user1"));
  uint32_t size = 0;
  // The output is null with size 0, yet the missing certificate is still refused. The 7 is the
  // length of kTrustedData and must follow it if the data changes.
  EXPECT_EQ(CreateBufferSignaturePkcs7ByBufferWithChainByTrusted(nullptr, kTrustedData.data(), 7, 1, nullptr, 0,
                                                                 pattern_.c_str(), 1, nullptr, nullptr, 0, nullptr,
                                                                 &size, nullptr),
            32);
}

}  // namespace
