// A simulated-carrier folder of its own for each test (ZARN_CARRIER_SIM),
// with helpers that set tablets, readers, tokens and faults up and read the
// simulator's log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <initializer_list>
#include <vector>

#include "testing/test_folder.h"

namespace carrier_test {

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A carrier folder with the ROM identifier family, serial, CRC-8.
  void add_tablet(const std::string& name, std::uint8_t family,
                  std::vector<std::uint8_t> serial = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
  // A carrier folder whose rom file holds exactly these 8 bytes.
  void add_carrier_rom(const std::string& name, const std::vector<std::uint8_t>& rom);
  // Installs the reader driver of a kind, with `carrier` in it ("" none).
  void install_reader(int kind, const std::string& carrier = "");
  void install_token_driver(const std::string& tokens);
  void set_pcsc_readers(const std::string& lines);
  void set_faults(const std::string& carrier, const std::string& text);
  std::string faults(const std::string& carrier);
  void set_pcsc_faults(const std::string& text);
  void set_page(const std::string& carrier, int address, const std::vector<std::uint8_t>& bytes);
  std::vector<std::uint8_t> page(const std::string& carrier, int address);

  // Lines of the simulator's log that contain `text`.
  int log_count(const std::string& text);
  void clear_log();
  std::wstring path(const std::string& relative) const;

  testing_support::TestFolder folder_{"carrier-sim"};
  testing_support::EnvironmentScope environment_;
};

std::vector<std::uint8_t> rom_of(std::uint8_t family, const std::vector<std::uint8_t>& serial);
std::string hex(const std::vector<std::uint8_t>& bytes);

// Bytes from a list of numbers, and a page-sized test pattern per seed.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values);
std::vector<std::uint8_t> pattern(int seed, int size = 32);

}  // namespace carrier_test
