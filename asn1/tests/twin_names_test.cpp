// The names the ASN.1 library shares with the CMS library reach their own
// library: this program links a library that exports the same names and
// ordinals, loads the ASN.1 library beside it, and reads each one's banner
// by name and by ordinal; the ASN.1 library's file helpers run its own
// buffer helpers, not the twin's.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include "asn1/tests/twin/twin_library.h"
#include "platform/codepage.h"
#include "platform/library.h"

namespace {

using version_fn = int (*)(char*, uint32_t*);
using file_time_fn = int (*)(uint32_t, const char*, int32_t*);
using buffer_delete_fn = int (*)(uint32_t, const uint8_t*, uint32_t, uint8_t*, uint32_t*);

const char* kDerkelBanner =
    sizeof(void*) == 8 ? "DERKEL v1.0 (64bit) 15/05/2013 R.57 zarn" : "DERKEL v1.0 (32bit) 15/05/2013 R.57 zarn";

std::string banner_of(version_fn get) {
  char text[100];
  uint32_t size = sizeof text;
  if (get == nullptr || get(text, &size) != 0) return "no banner";
  return std::string(text, size);
}

class TwinNames : public ::testing::Test {
 protected:
  void SetUp() override {
    derkel_ = platform::load_library(platform::program_directory() + ASN1_DLL_NAME);
    twin_ = platform::load_library(platform::program_directory() + L"ZarnTwin.dll");
    ASSERT_NE(derkel_, nullptr);
    ASSERT_NE(twin_, nullptr);
  }
  void TearDown() override {
    platform::free_library(twin_);
    platform::free_library(derkel_);
  }
  platform::LibraryHandle derkel_ = nullptr;
  platform::LibraryHandle twin_ = nullptr;
};

TEST_F(TwinNames, EachHandleGivesItsOwnBannerByNameAndByOrdinal) {
  for (const auto& [library, banner] :
       {std::pair{derkel_, std::string(kDerkelBanner)}, std::pair{twin_, std::string(kTwinBanner)}}) {
    void* by_name = platform::library_symbol(library, "GetVersionInfo");
    void* by_ordinal = platform::library_symbol(library, 7091);
    EXPECT_EQ(by_name, by_ordinal);
    EXPECT_EQ(banner_of(reinterpret_cast<version_fn>(by_name)), banner);
    EXPECT_EQ(banner_of(reinterpret_cast<version_fn>(by_ordinal)), banner);
  }
  // The name this program bound at link time stays with the twin.
  EXPECT_EQ(banner_of(&GetVersionInfo), kTwinBanner);
}

TEST_F(TwinNames, TheLibrarysFileHelpersRunItsOwnBufferHelpers) {
  const std::string path = std::string(ZARN_TEST_DATA_DIR) + "/gost_pki/cms_attached.der";
  int32_t time[6] = {};
  for (const int ordinal : {7031, 0}) {
    auto get = reinterpret_cast<file_time_fn>(ordinal != 0 ? platform::library_symbol(derkel_, ordinal)
                                                           : platform::library_symbol(derkel_, "GetCmsSignatureTime"));
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get(1, platform::wide_to_ansi(platform::to_wide(path, platform::CodePage::utf8)).c_str(), time), 0);
    EXPECT_GE(time[0], 2024);
  }
  auto twin_get = reinterpret_cast<file_time_fn>(platform::library_symbol(twin_, 7031));
  EXPECT_EQ(twin_get(1, path.c_str(), time), kTwinResult);
  auto remove = reinterpret_cast<buffer_delete_fn>(platform::library_symbol(derkel_, 7035));
  uint32_t size = 0;
  EXPECT_EQ(remove(0, nullptr, 0, nullptr, &size), 32);
  auto twin_remove = reinterpret_cast<buffer_delete_fn>(platform::library_symbol(twin_, 7035));
  EXPECT_EQ(twin_remove(0, nullptr, 0, nullptr, &size), kTwinResult);
}

#ifndef _WIN32
// Each library's names stand in a version node of its own.
TEST_F(TwinNames, EachLibrarysNamesHaveTheirOwnVersionNode) {
  const std::string derkel_node = sizeof(void*) == 8 ? "DERKEL64" : "DERKEL";
  for (const char* name : {"GetVersionInfo", "GetCmsSignatureTime", "GetBufferCmsSignatureTime",
                           "DeleteBufferCmsSignerInfo", "DeleteCmsSignerInfo"}) {
    EXPECT_NE(dlvsym(derkel_, name, derkel_node.c_str()), nullptr) << name;
    EXPECT_EQ(dlvsym(derkel_, name, "ZARNTWIN"), nullptr) << name;
    EXPECT_NE(dlvsym(twin_, name, "ZARNTWIN"), nullptr) << name;
    EXPECT_EQ(dlvsym(twin_, name, derkel_node.c_str()), nullptr) << name;
  }
}
#endif

}  // namespace
