/*
 * Parses test-vector files into records and converts their hex fields. Lines are gathered into one
 * current record, which a blank line, a section line or the end of the file closes. Problems are
 * reported with ADD_FAILURE, which marks the test failed without stopping it, so callers still get
 * whatever was read.
 */
#include "testing/test_vectors.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "base/hex.h"

const std::string& test_vector::get(const std::string& name) const {
  // Static, so that the returned reference outlives the call.
  static const std::string missing;
  const auto it = fields.find(name);
  if (it == fields.end()) {
    ADD_FAILURE() << "record at line " << line << " has no " << name;
    return missing;
  }
  return it->second;
}

std::vector<std::uint8_t> test_vector::bytes(const std::string& name) const {
  return from_hex(get(name));
}

std::vector<std::uint8_t> from_hex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  if (!hex_decode(hex, &out)) ADD_FAILURE() << "not hex digits in pairs: " << hex;
  return out;
}

std::string to_hex(const std::uint8_t* data, std::size_t length) { return hex_encode(data, length); }

namespace {

// One line of any length, with its end; false at the end of the file.
bool read_line(std::FILE* file, std::string& line) {
  line.clear();
  char buffer[4096];
  // fgets takes at most 4095 characters here, so a line of 5000 arrives in two pieces that are
  // joined.
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
    line += buffer;
    if (line.back() == '\n') return true;
  }
  // A last line without a line end still counts.
  return !line.empty();
}

}  // namespace

std::vector<test_vector> read_test_vectors_in(const std::string& folder, const std::string& file_name) {
  const std::string path = folder + "/" + file_name;
  std::vector<test_vector> records;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot open " << path;
    return records;
  }
  std::string section;
  test_vector current;
  const auto close_record = [&] {
    // A record without fields is dropped, so several blank lines in a row add nothing.
    if (!current.fields.empty()) records.push_back(current);
    current = test_vector{};
  };
  int line_number = 0;
  std::string line;
  while (read_line(file, line)) {
    ++line_number;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Tested before the blank-line case, so a comment inside a record does not split it.
    if (!line.empty() && line[0] == '#') continue;
    if (line.empty()) {
      close_record();
      continue;
    }
    if (line[0] == '[') {
      close_record();
      // For "[SHA-256]" the bracket is found at 8, and the 7 characters from 1 on are "SHA-256".
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
      ADD_FAILURE() << path << ":" << line_number << ": no '='";
      continue;
    }
    // Only the first '=' splits, so a value may hold more of them. "Msg = 00" gives the name "Msg"
    // and the value "00".
    std::string name = line.substr(0, eq);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::size_t start = eq + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    // The first field fixes the record's section and line number.
    if (current.fields.empty()) {
      current.section = section;
      current.line = line_number;
    }
    // A name repeated within a record keeps its last value.
    current.fields[name] = line.substr(start);
  }
  close_record();
  std::fclose(file);
  if (records.empty()) ADD_FAILURE() << path << " holds no records";
  return records;
}
