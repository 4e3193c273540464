// Reads the test-vector files in data/: "[section]" lines, records of
// "Name = value" lines separated by blank lines, '#' comment lines.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct test_vector {
  std::string section;
  int line = 0;  // where the record starts, for failure messages
  std::map<std::string, std::string> fields;

  // The field's text; fails the test when it is missing.
  const std::string& get(const std::string& name) const;
  bool has(const std::string& name) const { return fields.count(name) != 0; }
  // The field as hex bytes (spaces ignored).
  std::vector<std::uint8_t> bytes(const std::string& name) const;
};

// All records of <folder>/<file_name>; fails the test when the file is
// unreadable or malformed.
std::vector<test_vector> read_test_vectors_in(const std::string& folder, const std::string& file_name);

#ifdef ZARN_TEST_DATA_DIR
// The test's own data folder (zarn_test_data_dir in CMake).
inline std::vector<test_vector> read_test_vectors(const std::string& file_name) {
  return read_test_vectors_in(ZARN_TEST_DATA_DIR, file_name);
}
#endif

std::vector<std::uint8_t> from_hex(const std::string& hex);
std::string to_hex(const std::uint8_t* data, std::size_t length);
