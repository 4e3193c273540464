// Shared by the signature-key tests: the fixtures of data/ (made by
// gen_signkey_fixtures.py with the independent models) and a
// carrier held in memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/hex.h"
#include "core/carrier/context_carrier.h"
#include "core/result_codes.h"
#include "testing/test_vectors.h"

namespace signkey_test {

using Bytes = std::vector<std::uint8_t>;

inline std::string data_path(const std::string& name) { return std::string(SIGNKEY_TEST_DATA_DIR) + "/" + name; }

// A file that cannot be opened gives an empty vector, which the tests notice by size or by a
// failed load.
inline Bytes read_data(const std::string& name) {
  std::ifstream in(data_path(name), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


// A line of signkey_fixtures.txt: a key's expected public key and identifier.
struct FixtureKey {
  std::string x, y, id;  // hex, little-endian
};

// Splits each line at its first space, so "name X Y ID" is kept as name -> "X Y ID". Lines without
// a space are passed over, and a repeated name keeps its last value.
inline std::map<std::string, std::string> fixture_values() {
  std::map<std::string, std::string> values;
  std::ifstream in(data_path("signkey_fixtures.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::size_t space = line.find(' ');
    if (space != std::string::npos) values[line.substr(0, space)] = line.substr(space + 1);
  }
  return values;
}

// Reads the file again on each call. An unknown name gives three empty strings, which match no
// real public key, so a misspelt name fails the comparison.
inline FixtureKey fixture_key(const std::string& name) {
  std::istringstream fields(fixture_values()[name]);
  FixtureKey key;
  fields >> key.x >> key.y >> key.id;
  return key;
}

// The tablet of tablet_pages.txt: address -> page.
inline std::map<int, Bytes> fixture_tablet() {
  std::map<int, Bytes> pages;
  std::ifstream in(data_path("tablet_pages.txt"));
  int address;
  std::string text;
  while (in >> address >> text) pages[address] = from_hex(text);
  return pages;
}

// A carrier in memory with counters and failures to order.
class MemoryCarrier : public core::Carrier {
 public:
  // The image is 24 pages of 32 bytes, all zero. A ROM identifier that is not 8 bytes long stands
  // for an absent tablet.
  explicit MemoryCarrier(Bytes rom) : rom_(std::move(rom)), image_(768, 0) {}

  cr_result read_rom_id(std::uint8_t id[8]) override {
    // Counted before the check, so failed attempts are included.
    ++rom_reads;
    if (rom_.size() != 8) return CR_ERR_NO_TM;
    std::memcpy(id, rom_.data(), 8);
    return CR_OK;
  }
  cr_result read(int address, int count, std::uint8_t* out) override {
    // An ordered failure comes before the range check and leaves out untouched; each failing call
    // uses up one.
    if (fail_reads > 0) {
      --fail_reads;
      return CR_ERR_READ_TM;
    }
    // A read may not cross a page: at address 30 a count of 2 passes, since 30 + 2 = 32, while 3
    // is refused.
    if (address < 0 || count < 1 || address % 32 + count > 32 || address + count > 768) return CR_ERR_PARAM;
    std::memcpy(out, image_.data() + address, static_cast<std::size_t>(count));
    return CR_OK;
  }
  cr_result write(int address, const std::uint8_t page[32]) override {
    if (fail_writes > 0) {
      --fail_writes;
      return CR_ERR_WRITE_TM;
    }
    // Only whole, aligned pages are written; the last one accepted starts at 736.
    if (address < 0 || address % 32 != 0 || address + 32 > 768) return CR_ERR_WRITE_TM;
    std::memcpy(image_.data() + address, page, 32);
    return CR_OK;
  }
  bool present() override { return rom_.size() == 8; }

  // page and set_page go straight to the image, past the counters and ordered failures. The
  // address must be at most 736, and set_page needs at least 32 bytes.
  Bytes page(int address) const { return Bytes(image_.begin() + address, image_.begin() + address + 32); }
  void set_page(int address, const Bytes& bytes) { std::memcpy(image_.data() + address, bytes.data(), 32); }

  // rom_reads counts upwards from zero; the two fail counters are set by a test and run down to
  // zero.
  int rom_reads = 0;
  int fail_reads = 0;
  int fail_writes = 0;

 private:
  Bytes rom_;
  Bytes image_;
};

}  // namespace signkey_test
