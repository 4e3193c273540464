/*
 * Drives a file-writing operation through its failures one step at a time, using the platform's
 * fault switch, and leaves the verdict on each to the caller's check. The other two functions
 * serve such checks, one naming the fault and one capturing the folder's contents for comparison.
 */
#include "testing/file_fault_table.h"

#include <fstream>
#include <iterator>

namespace file_faults {

std::string describe(const Fault& fault) {
  const char* step = fault.step == platform::FileStep::write ? "write"
                     : fault.step == platform::FileStep::sync  ? "sync"
                     : fault.step == platform::FileStep::read  ? "read"
                                                                : "rename";
  return "failing " + std::string(step) + " #" + std::to_string(fault.nth);
}

std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_directory()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().u8string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

void run_table(const std::vector<platform::FileStep>& steps, const std::function<void()>& prepare,
               const std::function<int()>& operation, const std::function<void(const Fault&, int)>& check) {
  constexpr int most_steps = 64;
  for (platform::FileStep step : steps) {
    for (int nth = 1; nth <= most_steps; ++nth) {
      const Fault fault{step, nth};
      prepare();
      // Armed only after prepare(), so the files it sets up neither fail nor count towards nth.
      platform::file_fault_arm(step, nth);
      const int result = operation();
      const bool fired = platform::file_fault_fired();
      platform::file_fault_disarm();
      // For an operation with three writes, runs 1 to 3 are faulted and checked; run 4 goes
      // untouched, must succeed, and ends this step.
      if (!fired) {
        EXPECT_GT(nth, 1) << "never reached: " << describe(fault);
        EXPECT_EQ(result, 0) << "without " << describe(fault);
        break;
      }
      check(fault, result);
      // A failed assertion inside check() leaves only check(), so the table is stopped here.
      if (::testing::Test::HasFailure()) return;
      ASSERT_LT(nth, most_steps) << "no end to the steps";
    }
  }
}

}  // namespace file_faults
