// The user session with a host that links the core itself: its context and
// key handed over, the same module found by the library's own search, the
// session emptied or closed, the version banner and the binding at the
// suite's own core.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cms/binding/asn1_binding.h"
#include "cms/cms_api.h"
#include "cms/binding/library_state.h"
#include "cms/tests/cms_fixture.h"
#include "core/cr_api.h"
#include "testing/test_vectors.h"

namespace {

using cms_test::CmsFixture;

class HostSession : public CmsFixture {
 protected:
  void SetUp() override {
    // A files context without a main key: the core makes it and says that
    // no main key was loaded, as it does for the library's own contexts.
    int flags = 0;
    cr_init(0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context_);
    ASSERT_NE(context_, 0);
    // A 64-byte key image taken as it stands: private key, identifier field.
    std::uint8_t image[64] = {};
    for (int i = 0; i < 32; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 1);
    std::memcpy(image + 32, "HOST KEY", 8);
    char id[100] = {};
    int id_size = sizeof id;
    ASSERT_EQ(cr_load_elgkey_ext(context_, nullptr, 0, reinterpret_cast<const char*>(image), -1, nullptr, nullptr,
                                 id, &id_size, 0, &key_),
              0);
    cr_handle public_key = 0;
    ASSERT_EQ(cr_gen_pubkey(context_, key_, &public_key), 0);
    std::uint8_t record[256] = {};
    int record_size = sizeof record;
    char record_id[33] = {};
    int record_id_size = sizeof record_id;
    ASSERT_EQ(cr_pkey_getinfo(public_key, record_id, &record_id_size, record, &record_size), 0);
    std::memcpy(expected_, record, 32);
    std::memcpy(expected_ + 32, record + 64, 32);
    cr_pkey_close(public_key);
  }

  void TearDown() override {
    if (context_ != 0) {
      cr_elgkey_close(context_, key_);
      cr_uninit(context_);
    }
  }

  cr_handle context_ = 0;
  cr_handle key_ = 0;
  std::uint8_t expected_[64] = {};
};

TEST_F(HostSession, HandedOverKeyIsTheHostsThroughTheSameModule) {
  ASSERT_EQ(UseUser(nullptr, context_, key_), 0);
  CmsHandle context = 0, key = 0;
  std::uint8_t public_key[64] = {};
  int length = 64;
  ASSERT_EQ(GetLoadedUserKey(&context, &key, public_key, &length), 0);
  EXPECT_EQ(context, context_);
  EXPECT_EQ(key, key_);
  EXPECT_EQ(length, 64);
  EXPECT_EQ(0, std::memcmp(public_key, expected_, 64)) << "the session reached another module's key";

  // A module given later is ignored: the ASN.1 library has no cr_init and
  // would answer 318 if it were taken.
  platform::LibraryHandle other = platform::load_library(cms::own_folder() + cms::asn1_library_name());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(UseUser(other, context_, key_), 0);
  EXPECT_EQ(InitTorvexFunctions(nullptr, 0), 0);
  EXPECT_EQ(GetLoadedUserKey(nullptr, nullptr, public_key, &length), 0);
  EXPECT_EQ(0, std::memcmp(public_key, expected_, 64));
}

TEST_F(HostSession, PublicKeySizeQuery) {
  ASSERT_EQ(UseUser(nullptr, context_, key_), 0);
  std::uint8_t public_key[64] = {};
  int length = 0;
  EXPECT_EQ(GetLoadedUserKey(nullptr, nullptr, nullptr, &length), 0);
  EXPECT_EQ(length, 64);
  length = 63;
  EXPECT_EQ(GetLoadedUserKey(nullptr, nullptr, public_key, &length), 49);
  EXPECT_EQ(length, 64);
  EXPECT_EQ(GetLoadedUserKey(nullptr, nullptr, public_key, nullptr), 32);
}

TEST_F(HostSession, UseUserWithZerosLeavesTheHostsContextOpen) {
  ASSERT_EQ(UseUser(nullptr, context_, key_), 0);
  ASSERT_EQ(UseUser(nullptr, 0, 0), 0);
  CmsHandle context = 1, key = 1;
  int length = 0;
  EXPECT_EQ(GetLoadedUserKey(&context, &key, nullptr, &length), 0);
  EXPECT_EQ(context, 0);
  EXPECT_EQ(key, 0);
  char id[100] = {};
  int id_size = sizeof id;
  EXPECT_EQ(cr_elgkey_getid(context_, key_, id, &id_size), 0);
}

TEST_F(HostSession, CloseUserAfterAHandOverClosesTheHostsContext) {
  ASSERT_EQ(UseUser(nullptr, context_, key_), 0);
  ASSERT_EQ(CloseUser(), 0);
  char id[100] = {};
  int id_size = sizeof id;
  EXPECT_NE(cr_elgkey_getid(context_, key_, id, &id_size), 0);
  EXPECT_NE(cr_uninit(context_), 0);
  context_ = 0;
  // The binding is found again on the next use.
  EXPECT_EQ(InitTorvexFunctions(nullptr, 0), 0);
}

// A key file made by the core, loaded into the session by its password:
// the session's key is that key, in a context the library opened itself.
TEST_F(CmsFixture, LoadUserLoadsAKeyFileIntoItsOwnContext) {
  int flags = 0;
  cr_handle context = 0;
  cr_init(0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context);
  ASSERT_NE(context, 0);
  char password[16] = {};
  int password_size = sizeof password;
  cr_handle generated = 0;
  const std::string key_file = path_of("user.key");
  ASSERT_EQ(cr_gen_elgkey(context, password, &password_size, key_file.c_str(), 0, &generated, "CMS USER", nullptr,
                          nullptr),
            0);
  std::uint8_t record[256] = {};
  int record_size = sizeof record;
  char id[33] = {};
  int id_size = sizeof id;
  ASSERT_EQ(cr_pkey_getinfo(generated, id, &id_size, record, &record_size), 0);
  cr_pkey_close(generated);
  cr_uninit(context);

  ASSERT_EQ(LoadUser(key_file.c_str(), 0, password, 6), 0);
  CmsHandle session_context = 0, key = 0;
  std::uint8_t public_key[64] = {};
  int length = 64;
  ASSERT_EQ(GetLoadedUserKey(&session_context, &key, public_key, &length), 0);
  EXPECT_NE(session_context, 0);
  EXPECT_NE(key, 0);
  EXPECT_EQ(0, std::memcmp(public_key, record, 32));
  EXPECT_EQ(0, std::memcmp(public_key + 32, record + 64, 32));
  // A second load closes the first key; LoadUserEx keeps the context.
  ASSERT_EQ(LoadUser(key_file.c_str(), 0, password, 6), 0);
  char key_id[100] = {};
  int key_id_size = sizeof key_id;
  EXPECT_NE(cr_elgkey_getid(session_context, key, key_id, &key_id_size), 0) << "the first key is still open";
  EXPECT_NE(LoadUserEx(0, key_file.c_str(), 0, "wrong!", 6), 0);
  CmsHandle after = 0;
  GetLoadedUserKey(&after, nullptr, nullptr, &length);
  EXPECT_EQ(after, session_context);
  EXPECT_EQ(CloseUser(), 0);
  EXPECT_NE(cr_uninit(session_context), 0) << "CloseUser left the session's context open";
}

TEST_F(CmsFixture, SuitesCoreBindsForSigningButNotForTheEncryptedMessageLevel) {
  EXPECT_EQ(InitTorvexFunctions(nullptr, 0), 0);
  EXPECT_EQ(InitTorvexFunctions(nullptr, 73), 0);
  EXPECT_EQ(InitTorvexFunctions(nullptr, 74), 111);
}

TEST_F(CmsFixture, LoadUserWithoutAKeyFileLeavesNoKey) {
  // Mode 1 (touch memory) with no carrier: the core's answer is passed up.
  int result = LoadUser("no such key file", 0, "abcdef", 6);
  EXPECT_NE(result, 0);
  CmsHandle key = 1;
  EXPECT_EQ(GetLoadedUserKey(nullptr, &key, nullptr, nullptr), 32);
  EXPECT_EQ(key, 0);
  CloseUser();
}

TEST_F(CmsFixture, VersionBanner) {
  char banner[100] = {};
  uint32_t size = sizeof banner;
  ASSERT_EQ(GetVersionInfo(banner, &size), 0);
  const std::string expected = sizeof(void*) == 8 ? "SIGMORA v1.0 (64bit) 27/09/2013 R.34" : "SIGMORA v1.0 (32bit) 27/09/2013 R.34";
  EXPECT_EQ(std::string(banner).substr(0, expected.size()), expected);
  EXPECT_EQ(size, std::strlen(banner));
  const uint32_t length = size;
  size = length;  // no room for the NUL
  EXPECT_EQ(GetVersionInfo(banner, &size), 49);
  EXPECT_EQ(size, length + 1);
  size = length + 1;
  EXPECT_EQ(GetVersionInfo(banner, &size), 0);
  EXPECT_EQ(GetVersionInfo(nullptr, &size), 32);
  EXPECT_EQ(GetVersionInfo(banner, nullptr), 32);
}

}  // namespace
