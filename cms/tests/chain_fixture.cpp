/*
 * Reads files of the chain set from CMS_CHAIN_DIR and writes them into the test's own folder,
 * where patterns can find them. A file that cannot be read comes back empty, which chain_file
 * reports as a test failure. The fixture owns the times it hands out and frees them when it is
 * destroyed, so a test must not free them.
 */
#include "cms/tests/chain_fixture.h"

#include <fstream>
#include <iterator>

#include "cms/binding/asn1_binding.h"

namespace cms_test {
namespace {

std::vector<uint8_t> read_path(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

std::vector<uint8_t> chain_file(const std::string& name) {
  std::vector<uint8_t> bytes = read_path(std::string(CMS_CHAIN_DIR) + "/" + name);
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

ChainFixture::~ChainFixture() {
  for (LibraryTime* t : times_) CMS_ASN1(FreeLibraryTime)(t);
}

void ChainFixture::put(const std::string& from, const std::string& as) { put_bytes(chain_file(from), as); }

void ChainFixture::put_bytes(const std::vector<uint8_t>& bytes, const std::string& as) {
  std::ofstream(path_of(as), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ChainFixture::read(const std::string& name) const { return read_path(path_of(name)); }

LibraryTime* ChainFixture::time(int year, int month, int day) {
  LibraryTime* t = nullptr;
  EXPECT_EQ(CMS_ASN1(CreateLibraryTime)(&t), 0);
  // Noon keeps dates a full half day away from midnight limits.
  EXPECT_EQ(CMS_ASN1(SetLibraryTime)(t, day, month, year, 12, 0, 0), 0);
  times_.push_back(t);
  return t;
}

}  // namespace cms_test
