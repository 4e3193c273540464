// The plain signature of the encrypted-message builds of the core: no
// certificate and no signed attributes, the signer named by its public key.
// The suite's own core lacks the level it needs; the build of the core with
// every function of the binding (row A) makes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/cms_api.h"
#include "cms/checking/signed_data_reader.h"
#include "cms/tests/cms_fixture.h"
#include "core/cr_api.h"
#include "platform/library.h"
#include "testing/test_folder.h"

namespace {

using cms_test::CmsFixture;

// Seven bytes, the number the calls below pass as a literal, so the two must change together. The
// zero byte after "plain" would cut the data to five bytes if it were handled as a C string.
const std::vector<uint8_t> kPlainData = {'p', 'l', 'a', 'i', 'n', 0x00, 0xFF};

TEST_F(CmsFixture, PlainSignatureNeedsTheEncryptedMessageLevel) {
  uint32_t size = 0;
  // With sound arguments this core answers 111. The null data and null size below give 32 instead,
  // so arguments are judged before the level.
  EXPECT_EQ(CreateCmsSignature(1, kPlainData.data(), 7, nullptr, &size), 111);
  EXPECT_EQ(CreateCmsSignature(1, nullptr, 7, nullptr, &size), 32);
  EXPECT_EQ(CreateCmsSignature(1, kPlainData.data(), 7, nullptr, nullptr), 32);
}

// The functions of the row-A build the test calls itself.
struct RowA {
  // Each pointer is cast to the type cr_api.h declares, so a changed declaration carries over by
  // itself. Ask complete() before calling through any of them.
  explicit RowA(platform::LibraryHandle module) {
    init = reinterpret_cast<decltype(init)>(platform::library_symbol(module, "cr_init"));
    init_prnd = reinterpret_cast<decltype(init_prnd)>(platform::library_symbol(module, "cr_init_prnd"));
    load = reinterpret_cast<decltype(load)>(platform::library_symbol(module, "cr_load_elgkey_ext"));
    gen_pubkey = reinterpret_cast<decltype(gen_pubkey)>(platform::library_symbol(module, "cr_gen_pubkey"));
    check_hash = reinterpret_cast<decltype(check_hash)>(platform::library_symbol(module, "cr_check_hash"));
    pkey_close = reinterpret_cast<decltype(pkey_close)>(platform::library_symbol(module, "cr_pkey_close"));
  }
  bool complete() const {
    return init && init_prnd && load && gen_pubkey && check_hash && pkey_close;
  }
  // The operand of decltype is not evaluated, so these declarations call nothing and bind to no
  // particular build.
  decltype(&cr_init) init;
  decltype(&cr_init_prnd) init_prnd;
  decltype(&cr_load_elgkey_ext) load;
  decltype(&cr_gen_pubkey) gen_pubkey;
  decltype(&cr_check_hash) check_hash;
  decltype(&cr_pkey_close) pkey_close;
};

TEST_F(CmsFixture, PlainSignatureThroughTheCoreWithEveryFunction) {
  // The order matters: the current user is closed first, then the binding moves to the new module,
  // and only then is a context made by that same module handed over.
  CloseUser();
  platform::LibraryHandle module = platform::load_library(ROW_A_CORE);
  ASSERT_NE(module, nullptr);
  const RowA row_a(module);
  ASSERT_TRUE(row_a.complete());
  ASSERT_EQ(InitTorvexFunctions(module, 74), 0);

  // A context of that build with its generator seeded from scripted input,
  // and a key image taken as it stands.
  cr_handle context = 0, key = 0;
  int flags = 0;
  row_a.init(0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context);
  // The result of init is not looked at; a non-zero context is what counts as success here.
  ASSERT_NE(context, 0);
  {
    // The script has to be in place while init_prnd runs, and the block ends right after it.
    testing_support::EnvironmentScope script;
    std::wstring events;
    // Key codes cycle through 65 to 90 and the times grow by uneven steps: "key 65 0;", "key 66
    // 1007;", "key 67 2028;". The input is the same on every run.
    for (int i = 0; i < 80; ++i)
      events += L"key " + std::to_wstring(65 + i % 26) + L" " + std::to_wstring(1000 * i + 7 * i * i) + L";";
    script.set("ZARN_RANDOM_SCRIPT", events);
    ASSERT_EQ(row_a.init_prnd(context, "", 1), 0);
  }
  std::uint8_t image[64] = {};
  // The first 32 bytes run 3, 8, 13 up to 158, the next nine hold the text "PLAIN KEY", and the
  // rest stay zero.
  for (int i = 0; i < 32; ++i) image[i] = static_cast<std::uint8_t>(i * 5 + 3);
  std::memcpy(image + 32, "PLAIN KEY", 9);
  char id[100] = {};
  int id_size = sizeof id;
  ASSERT_EQ(row_a.load(context, nullptr, 0, reinterpret_cast<const char*>(image), -1, nullptr, nullptr, id, &id_size,
                       0, &key),
            0);
  ASSERT_EQ(UseUser(nullptr, context, key), 0);
  uint8_t public_key[64];
  int public_length = 64;
  ASSERT_EQ(GetLoadedUserKey(nullptr, nullptr, public_key, &public_length), 0);
  cr_handle public_handle = 0;
  // A second route to the public key: check_hash takes a handle, while the bytes read above are
  // compared with the signer's identifier.
  ASSERT_EQ(row_a.gen_pubkey(context, key, &public_handle), 0);
  uint8_t digest[32];
  int digest_size = 32;
  // With no signed attributes the signature covers the hash of the data itself, so this one digest
  // serves both the attached and the detached round.
  ASSERT_EQ(GetHashByBuffer(kPlainData.data(), 7, digest, &digest_size), 0);

  for (int attached : {1, 0}) {
    SCOPED_TRACE(attached);
    uint32_t size = 0;
    // The first call only measures, the second fills a buffer of exactly that size, and the reader
    // is given the size the second call left.
    ASSERT_EQ(CreateCmsSignature(attached, kPlainData.data(), 7, nullptr, &size), 0);
    std::vector<uint8_t> out(size);
    ASSERT_EQ(CreateCmsSignature(attached, kPlainData.data(), 7, out.data(), &size), 0);
    cms::SignedDataReader reader;
    ASSERT_EQ(reader.read(out.data(), size), 0);
    CmsSignedData* sd = reader.signed_data();
    // Starts at a wrong value on purpose, as does the 99 below: a call that succeeded without
    // writing its result would be caught.
    uint32_t count = 9;
    EXPECT_EQ(CMS_ASN1(GetCmsSignedDataCertificatesCount)(sd, &count), 0);
    EXPECT_EQ(count, 0u);
    std::vector<uint8_t> content(64);
    // Goes in as the capacity and comes back as the content's length, 7 when attached and 0 when
    // detached, where the resized vector must equal an empty one.
    uint32_t content_size = 64;
    EXPECT_EQ(CMS_ASN1(GetCmsSignedDataContent)(sd, content.data(), &content_size), 0);
    content.resize(content_size);
    EXPECT_EQ(content, attached ? kPlainData : std::vector<uint8_t>());
    CmsSignerInfo* si = nullptr;
    ASSERT_EQ(CMS_ASN1(GetCmsSignedDataSignerInfo)(sd, 0, &si), 0);
    X509Name* issuer = nullptr;
    uint8_t serial[32], key_id[80];
    // The buffer is larger than the 64 bytes expected, so an identifier of another length up to 80
    // can show up in the size check.
    uint32_t serial_size = sizeof serial, key_id_size = sizeof key_id;
    ASSERT_EQ(CMS_ASN1(GetCmsSignerInfoSignerIdentifier)(si, &issuer, serial, &serial_size, key_id, &key_id_size), 0);
    ASSERT_EQ(key_id_size, 64u);
    EXPECT_EQ(0, std::memcmp(key_id, public_key, 64));
    uint32_t attributes_size = 99;
    EXPECT_EQ(CMS_ASN1(GetCmsSignerInfoEncodedSignedAttributes)(si, nullptr, &attributes_size), 0);
    EXPECT_EQ(attributes_size, 0u);
    uint8_t signature[64];
    uint32_t signature_size = sizeof signature;
    ASSERT_EQ(CMS_ASN1(GetCmsSignerInfoSignature)(si, signature, &signature_size), 0);
    ASSERT_EQ(signature_size, 64u);
    // In the core's byte order the signature checks over the data's hash.
    std::reverse(signature, signature + 64);
    EXPECT_EQ(row_a.check_hash(context, public_handle, digest, 32, signature, 64), 0);
    // One flipped bit must make the check fail, which shows that the success above depended on the
    // signature. The array is filled anew in each round, so neither the flip nor the reversal
    // carries over.
    signature[7] ^= 1;
    EXPECT_NE(row_a.check_hash(context, public_handle, digest, 32, signature, 64), 0);
  }
  // Closed while its context still exists, since CloseUser below ends that context. This handle
  // was never given to UseUser, so the test closes it itself.
  row_a.pkey_close(public_handle);
  EXPECT_EQ(CloseUser(), 0);  // closes the handed-over context and forgets the build
}

}  // namespace
