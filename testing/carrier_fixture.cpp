/*
 * Builds the file tree that stands in for carriers, readers and tokens during a test. SetUp points
 * ZARN_CARRIER_SIM at an emptied folder; the helpers then write small files below it, and the test
 * reads pages, faults and log lines back from the same files. Add a carrier before setting its
 * pages or faults, since those helpers make no folder.
 */
#include "testing/carrier_fixture.h"

#include <filesystem>

#include "base/checksums.h"
#include "base/hex.h"
#include "core/carrier/token.h"
#include "platform/codepage.h"
#include "platform/device_sim.h"
#include "platform/file_system.h"

namespace carrier_test {

namespace sim = platform::sim;

// Lays out eight bytes: the family, six serial bytes and a CRC-8 over the first seven. A short
// serial is padded with zeros, so 11 22 becomes 11 22 00 00 00 00, and bytes past the sixth are
// ignored.
std::vector<std::uint8_t> rom_of(std::uint8_t family, const std::vector<std::uint8_t>& serial) {
  std::vector<std::uint8_t> rom(8, 0);
  rom[0] = family;
  for (std::size_t i = 0; i < 6 && i < serial.size(); ++i) rom[1 + i] = serial[i];
  rom[7] = crc8_onewire(rom.data(), 7);
  return rom;
}

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// Each byte is seed * 13 + i cut to eight bits: seed 2 starts 26, 27, 28, and seed 20 starts at 4,
// since 260 wraps.
std::vector<std::uint8_t> pattern(int seed, int size) {
  std::vector<std::uint8_t> page(size);
  for (int i = 0; i < size; ++i) page[i] = static_cast<std::uint8_t>(seed * 13 + i);
  return page;
}

std::string hex(const std::vector<std::uint8_t>& bytes) { return hex_encode(bytes.data(), bytes.size(), HexCase::upper); }

// The token is closed first, so that nothing opened by an earlier test carries over into the new
// folder.
void SimTest::SetUp() {
  core::token_close();
  folder_.clear();
  environment_.set("ZARN_CARRIER_SIM", folder_.wide());
}

void SimTest::TearDown() {
  core::token_close();
}

std::wstring SimTest::path(const std::string& relative) const {
  return sim::join(folder_.wide(), platform::to_wide(relative, platform::CodePage::utf8));
}

// A failed ASSERT here leaves only this helper: the test is marked failed but its next statements
// still run.
void SimTest::add_carrier_rom(const std::string& name, const std::vector<std::uint8_t>& rom) {
  ASSERT_TRUE(sim::make_folder(path(name)));
  ASSERT_TRUE(sim::write_file(sim::join(path(name), "rom"), hex(rom) + "\n"));
}

void SimTest::add_tablet(const std::string& name, std::uint8_t family, std::vector<std::uint8_t> serial) {
  add_carrier_rom(name, rom_of(family, serial));
}

// The kind picks the folder, so kind 2 is written to tm2.
void SimTest::install_reader(int kind, const std::string& carrier) {
  std::wstring reader = path("tm" + std::to_string(kind));
  ASSERT_TRUE(sim::make_folder(reader));
  ASSERT_TRUE(sim::write_file(sim::join(reader, "carrier"), carrier + "\n"));
}

void SimTest::install_token_driver(const std::string& tokens) {
  ASSERT_TRUE(sim::make_folder(path("kestdrv")));
  ASSERT_TRUE(sim::write_file(sim::join(path("kestdrv"), "tokens"), tokens));
}

void SimTest::set_pcsc_readers(const std::string& lines) {
  ASSERT_TRUE(sim::make_folder(path("pcsc")));
  ASSERT_TRUE(sim::write_file(sim::join(path("pcsc"), "readers"), lines));
}

void SimTest::set_faults(const std::string& carrier, const std::string& text) {
  ASSERT_TRUE(sim::write_file(sim::join(path(carrier), "faults"), text));
}

std::string SimTest::faults(const std::string& carrier) {
  std::string text;
  sim::read_file(sim::join(path(carrier), "faults"), text);
  return text;
}

void SimTest::set_pcsc_faults(const std::string& text) {
  ASSERT_TRUE(sim::make_folder(path("pcsc")));
  ASSERT_TRUE(sim::write_file(sim::join(path("pcsc"), "faults"), text));
}

// The address is a byte offset, not a page number. Bytes outside the range are kept and a gap is
// filled with zeros: 32 bytes at address 64 of an empty image make it 96 long.
void SimTest::set_page(const std::string& carrier, int address, const std::vector<std::uint8_t>& bytes) {
  std::string image;
  sim::read_file(sim::join(path(carrier), "pages"), image);
  if (image.size() < address + bytes.size()) image.resize(address + bytes.size(), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) image[address + i] = static_cast<char>(bytes[i]);
  ASSERT_TRUE(sim::write_file(sim::join(path(carrier), "pages"), image));
}

// Returns 32 bytes from the byte offset; those past the end of the image read as zero.
std::vector<std::uint8_t> SimTest::page(const std::string& carrier, int address) {
  std::string image;
  sim::read_file(sim::join(path(carrier), "pages"), image);
  std::vector<std::uint8_t> bytes(32, 0);
  for (std::size_t i = 0; i < 32; ++i)
    if (address + i < image.size()) bytes[i] = static_cast<std::uint8_t>(image[address + i]);
  return bytes;
}

// Counts lines, not occurrences: a line holding the text twice adds one. A last line without a
// line break is counted too.
int SimTest::log_count(const std::string& text) {
  std::string log;
  sim::read_file(path("log"), log, 1 << 22);
  int count = 0;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    if (log.substr(start, end - start).find(text) != std::string::npos) ++count;
    start = end + 1;
  }
  return count;
}

void SimTest::clear_log() { sim::write_file(path("log"), ""); }

}  // namespace carrier_test
