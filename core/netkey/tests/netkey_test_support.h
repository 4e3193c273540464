// Shared by the network key tests: the fixtures of data/ (made by
// gen_netkey_fixtures.py with the independent model), contexts under the
// model's main keys K1 (S-box Z) and K2 (S-box A), and file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/api/handle_table.h"
#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/generator/generator_testing.h"
#include "core/netkey/netkey_object.h"
#include "core/netkey/netkey_testing.h"
#include "core/result_codes.h"
#include "testing/test_folder.h"

namespace netkey_test {

using Bytes = std::vector<std::uint8_t>;

// One entry of a table, package or installed file: a key and its sum.
constexpr int ENTRY = 36;

inline std::string data_path(const std::string& name) { return std::string(NETKEY_TEST_DATA_DIR) + "/" + name; }
inline std::string k1_gk() { return std::string(MAINKEY_TEST_DATA_DIR) + "/gk_plain.db3"; }
inline std::string k1_uz() { return std::string(MAINKEY_TEST_DATA_DIR) + "/uz.db3"; }
inline std::string k2_gk() { return data_path("gk2.db3"); }
inline std::string k2_uz() { return data_path("uz2.db3"); }

// A file that is missing or cannot be opened gives an empty vector, not a failure, so tests
// compare the contents or the size.
inline Bytes contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline Bytes fixture(const std::string& name) { return contents(data_path(name)); }

inline void put(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The network key object behind a handle.
inline const cr_netkey& netkey_of(cr_handle handle) {
  // The handle must be a live network key: neither null nor the object's type is checked. The
  // reference ends with the object, so it must not be used after the key or its context is closed.
  return *static_cast<const cr_netkey*>(core::handle_table().find(handle));
}

class NetKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::library_startup());
    std::uint8_t state[GENERATOR_STATE_SIZE];
    // A fixed state, so every test starts the generator from the same point. The values wrap at a
    // byte: i = 0 gives 11, and i = 7 gives 270, kept as 14.
    for (int i = 0; i < 72; ++i) state[i] = static_cast<std::uint8_t>(i * 37 + 11);
    generator_testing::set_state(state, true);
  }
  // Runs after a failed ASSERT too. Releasing a context also releases key objects a test left
  // open. The fixed UKM and the seed live outside the fixture and would otherwise carry over into
  // the next test.
  void TearDown() override {
    for (cr_handle handle : opened_) cr_uninit(handle);
    netkey_testing::set_fixed_ukm(nullptr);
    generator_testing::forget_seed();
  }

  // Each call opens another context, which TearDown releases. A test that calls cr_uninit itself
  // must take the handle out of opened_.
  cr_handle open(const std::string& gk, const std::string& uz) {
    int flags = 0;
    cr_handle handle = 0;
    EXPECT_EQ(cr_init(0, gk.c_str(), uz.c_str(), "", nullptr, nullptr, &flags, &handle), CR_OK);
    if (handle != 0) opened_.push_back(handle);
    return handle;
  }
  cr_handle k1() { return open(k1_gk(), k1_uz()); }
  cr_handle k2() { return open(k2_gk(), k2_uz()); }

  std::string path(const std::string& name) const { return (folder_.path() / name).string(); }
  bool exists(const std::string& name) const { return std::filesystem::exists(folder_.path() / name); }
  // The directory is listed in no particular order, so sort before comparing with a fixed list.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      found.push_back(entry.path().filename().string());
    return found;
  }

  testing_support::TestFolder folder_{"netkey"};
  std::vector<cr_handle> opened_;
};

}  // namespace netkey_test
