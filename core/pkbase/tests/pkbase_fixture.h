// What the base tests share: a context, a folder of the test's own that is
// also TMP and TEMP (where work copies go), and builders for entries,
// base files and administrators' signature blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cr_api.h"
#include "testing/test_folder.h"

namespace pkbase_testing {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A lettered (set A) public-key record whose coordinates derive from `seed`.
Bytes record_for(int seed);

// One entry: record, identifier field, E extra bytes (each `seed` + index).
Bytes entry(int seed, const std::string& id, int extra_size);
Bytes free_entry(int extra_size);

// An intact signature block with an n-character identifier.
Bytes signature_block(int seed, int n);

void append(Bytes& to, const Bytes& bytes);
void write_file(const fs::path& path, const Bytes& bytes);
Bytes read_file(const fs::path& path);

class BaseTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The identifiers a findfirst/findnext walk yields, until 19; other
  // results appear as "<code>".
  std::vector<std::string> walk(cr_handle base);
  // The files in the temporary folder (work copies left behind).
  std::vector<std::string> temporary_files() const;
  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  testing_support::TestFolder folder_{"pkbase"};
  fs::path temp_;
  cr_handle context_ = 0;

 private:
  testing_support::EnvironmentScope environment_;
};

}  // namespace pkbase_testing
