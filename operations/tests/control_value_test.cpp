// The control value of a base: its digest with the CRC of the first 30
// bytes in the last two; a failed read or hash call gives its code and no
// value, never a value of the part read before it.
#include "operations/keys/control_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/binding/core_linked.h"
#include "platform/file_faults.h"
#include "testing/test_folder.h"

namespace {

const binding::CoreTable& core() { return binding::linked_core(); }

std::vector<unsigned char> in_memory_digest(const std::string& bytes) {
  cr_handle hash = 0;
  EXPECT_EQ(core().cr_hash_open(&hash), 0);
  EXPECT_EQ(core().cr_hash_calc(hash, bytes.data(), static_cast<int>(bytes.size())), 0);
  std::vector<unsigned char> digest(32);
  int size = 32;
  EXPECT_EQ(core().cr_hash_return(hash, digest.data(), &size), 0);
  core().cr_hash_close(hash);
  return digest;
}

// A hash call that fails on the n-th use, over the real ones otherwise.
int calls_until_failure = 0;
cr_result failing_calc(cr_handle hash, const void* data, int length) {
  if (--calls_until_failure == 0) return 7;
  return core().cr_hash_calc(hash, data, length);
}

TEST(ControlValue, IsTheDigestWithTheCrcOfItsFirstThirtyBytes) {
  testing_support::TestFolder folder("operations");
  std::string bytes(40000, '\0');  // more than two read pieces
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
  const std::string path = (folder / "publman.dat").string();
  std::ofstream(path, std::ios::binary) << bytes;

  unsigned char value[32] = {};
  ASSERT_EQ(operations::computed_control_value(core(), path, value), 0);
  std::vector<unsigned char> expected = in_memory_digest(bytes);
  const std::uint16_t crc = operations::crc16_control(expected.data(), 30);
  expected[30] = static_cast<unsigned char>(crc & 0xFF);
  expected[31] = static_cast<unsigned char>(crc >> 8);
  EXPECT_EQ(std::vector<unsigned char>(value, value + 32), expected);

  // A hash call failing at the first piece or a later one: its code, and
  // the value untouched.
  for (int failing_call : {1, 2, 3}) {
    SCOPED_TRACE(failing_call);
    binding::CoreTable failing = core();
    failing.cr_hash_calc = &failing_calc;
    calls_until_failure = failing_call;
    unsigned char untouched[32];
    std::memset(untouched, 0xA5, sizeof untouched);
    EXPECT_EQ(operations::computed_control_value(failing, path, untouched), 7);
    EXPECT_EQ(std::vector<unsigned char>(untouched, untouched + 32), std::vector<unsigned char>(32, 0xA5));
  }

  unsigned char untouched[32];
  std::memset(untouched, 0xA5, sizeof untouched);
  EXPECT_EQ(operations::computed_control_value(core(), path + ".none", untouched), 12);
  EXPECT_EQ(std::vector<unsigned char>(untouched, untouched + 32), std::vector<unsigned char>(32, 0xA5));
}

TEST(ControlValue, AReadFailureIsNotTheEndOfTheFile) {
  // A read that finds nothing before the file's length, at its first
  // piece or a later one, as a file cut short under its reader or a failing
  // device gives: a code, and no value of the part read before it.
  testing_support::TestFolder folder("operations");
  const std::string path = (folder / "publman.dat").string();
  std::ofstream(path, std::ios::binary) << std::string(40000, 'k');
  for (int failing_read : {1, 2, 3}) {
    SCOPED_TRACE(failing_read);
    unsigned char untouched[32];
    std::memset(untouched, 0xA5, sizeof untouched);
    platform::file_fault_arm(platform::FileStep::read, failing_read);
    EXPECT_EQ(operations::computed_control_value(core(), path, untouched), 46);
    EXPECT_TRUE(platform::file_fault_fired());
    platform::file_fault_disarm();
    EXPECT_EQ(std::vector<unsigned char>(untouched, untouched + 32), std::vector<unsigned char>(32, 0xA5));
  }
  // An empty file has a value: the digest of nothing.
  const std::string empty = (folder / "empty.dat").string();
  std::ofstream(empty, std::ios::binary).flush();
  unsigned char value[32] = {};
  EXPECT_EQ(operations::computed_control_value(core(), empty, value), 0);
}

}  // namespace
