#include "testing/test_vectors.h"

#include <gtest/gtest.h>

#include <cstdio>

const std::string& test_vector::get(const std::string& name) const {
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
  int high = -1;
  for (const char c : hex) {
    int v;
    if (c >= '0' && c <= '9') {
      v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      v = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      v = c - 'A' + 10;
    } else if (c == ' ') {
      continue;
    } else {
      ADD_FAILURE() << "bad hex digit in " << hex;
      return {};
    }
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  if (high >= 0) ADD_FAILURE() << "odd number of hex digits in " << hex;
  return out;
}

std::string to_hex(const std::uint8_t* data, std::size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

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
    if (!current.fields.empty()) records.push_back(current);
    current = test_vector{};
  };
  char buffer[4096];
  int line_number = 0;
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
    ++line_number;
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty() && line[0] == '#') continue;
    if (line.empty()) {
      close_record();
      continue;
    }
    if (line[0] == '[') {
      close_record();
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
      ADD_FAILURE() << path << ":" << line_number << ": no '='";
      continue;
    }
    std::string name = line.substr(0, eq);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::size_t start = eq + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    if (current.fields.empty()) {
      current.section = section;
      current.line = line_number;
    }
    current.fields[name] = line.substr(start);
  }
  close_record();
  std::fclose(file);
  if (records.empty()) ADD_FAILURE() << path << " holds no records";
  return records;
}
