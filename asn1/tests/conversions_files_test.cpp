// The CMS helpers over files: a signer removed in place and a signing time
// read on a path with Cyrillic letters (given in the ANSI code page), the
// limits of reading a whole file, and a failed write or rename leaving the
// signature file whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/conversions/shared_names.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/cms_fixture.h"
#include "asn1/tests/pki_fixture.h"
#include "asn1/time/library_time.h"
#include "platform/codepage.h"
#include "testing/file_fault_table.h"
#include "testing/test_folder.h"

using namespace asn1_test;

namespace {

void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> read_path(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CmsSignatureFiles : public ::testing::Test {
 protected:
  // A name in code page 1251, as a host passes it; the file is made where
  // the ANSI code page puts those bytes (Cyrillic letters natively and on a
  // Russian Windows).
  struct AnsiPath {
    std::string ansi;
    std::filesystem::path path;
  };
  AnsiPath ansi_path(const std::string& utf8_name) {
    const std::string name =
        platform::from_wide(platform::to_wide(utf8_name, platform::CodePage::utf8), platform::CodePage::cp1251);
    std::wstring wide_name;
    EXPECT_TRUE(platform::ansi_to_wide(name.c_str(), wide_name, 260));
    const std::string folder = platform::wide_to_ansi(folder_.wide());
    return {folder + "/" + name,
            folder_.path() / std::filesystem::u8path(platform::from_wide(wide_name, platform::CodePage::utf8))};
  }

  testing_support::TestFolder folder_{"asn1-cms-files"};
  const std::vector<uint8_t> attached_ = read_file(kPki + "/cms_attached.der");
};

TEST_F(CmsSignatureFiles, SignerRemovedInPlaceAndTimeReadOnACyrillicPath) {
  const AnsiPath p7s = ansi_path("Платёжка №17.p7s");
  write_bytes(p7s.path, attached_);
  LibraryTime from_file{}, from_buffer{};
  ASSERT_EQ(GetCmsSignatureTime(2, p7s.ansi.c_str(), &from_file), 0);
  ASSERT_EQ(GetBufferCmsSignatureTime(2, attached_.data(), static_cast<uint32_t>(attached_.size()), &from_buffer), 0);
  EXPECT_EQ(CompareTime(&from_file, &from_buffer), 0);
  EXPECT_EQ(GetCmsSignatureTime(0, p7s.ansi.c_str(), &from_file), ASN1_ERR_NOT_FOUND);

  const std::vector<uint8_t> expected = queried_bytes([&](uint8_t* o, uint32_t* s) {
    return DeleteBufferCmsSignerInfo(2, attached_.data(), static_cast<uint32_t>(attached_.size()), o, s);
  });
  const AnsiPath copy = ansi_path("Копия.p7s");
  ASSERT_EQ(DeleteCmsSignerInfo(2, p7s.ansi.c_str(), copy.ansi.c_str()), 0);
  EXPECT_EQ(read_path(copy.path), expected);
  EXPECT_EQ(read_path(p7s.path), attached_);
  ASSERT_EQ(DeleteCmsSignerInfo(2, p7s.ansi.c_str(), p7s.ansi.c_str()), 0);
  EXPECT_EQ(read_path(p7s.path), expected);
  EXPECT_EQ(file_faults::snapshot(folder_.path()).size(), 2u);
}

TEST_F(CmsSignatureFiles, MissingEmptyAndOversizedFiles) {
  const AnsiPath missing = ansi_path("нет.p7s");
  LibraryTime time{};
  EXPECT_EQ(GetCmsSignatureTime(1, missing.ansi.c_str(), &time), 12);
  EXPECT_EQ(DeleteCmsSignerInfo(1, missing.ansi.c_str(), missing.ansi.c_str()), 12);
  EXPECT_FALSE(std::filesystem::exists(missing.path));
  EXPECT_EQ(GetCmsSignatureTime(1, nullptr, &time), ASN1_ERR_PARAM);
  EXPECT_EQ(DeleteCmsSignerInfo(1, "", "x"), ASN1_ERR_PARAM);

  const AnsiPath empty = ansi_path("пусто.p7s");
  write_bytes(empty.path, {});
  EXPECT_EQ(DeleteCmsSignerInfo(1, empty.ansi.c_str(), empty.ansi.c_str()), ASN1_ERR_PARAM);
  EXPECT_EQ(GetCmsSignatureTime(1, empty.ansi.c_str(), &time), ASN1_ERR_PARAM);

  // One byte over the 300,000,000 read whole: refused before reading (the
  // file is sparse).
  const AnsiPath big = ansi_path("big.p7s");
  write_bytes(big.path, attached_);
  std::filesystem::resize_file(big.path, 300000001);
  EXPECT_EQ(GetCmsSignatureTime(1, big.ansi.c_str(), &time), 46);
  EXPECT_EQ(DeleteCmsSignerInfo(1, big.ansi.c_str(), big.ansi.c_str()), 46);
  EXPECT_EQ(std::filesystem::file_size(big.path), 300000001u);
}

// A write, flush-and-sync or rename that fails leaves the signature file
// byte for byte and nothing beside it; 47 comes back.
TEST_F(CmsSignatureFiles, FaultsLeaveTheSignatureFileWhole) {
  const AnsiPath p7s = ansi_path("Подпись.p7s");
  std::map<std::string, std::string> before;
  file_faults::run_table(
      {platform::FileStep::write, platform::FileStep::sync, platform::FileStep::rename},
      [&] {
        write_bytes(p7s.path, attached_);
        before = file_faults::snapshot(folder_.path());
      },
      [&] { return DeleteCmsSignerInfo(3, p7s.ansi.c_str(), p7s.ansi.c_str()); },
      [&](const file_faults::Fault& fault, int result) {
        EXPECT_EQ(result, 47) << file_faults::describe(fault);
        EXPECT_EQ(file_faults::snapshot(folder_.path()), before) << file_faults::describe(fault);
      });
  EXPECT_EQ(read_path(p7s.path).size() < attached_.size(), true);
}

}  // namespace
