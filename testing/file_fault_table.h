// Fault tables for the file writers: an operation is run again and again,
// each time with one more of its file steps failing (the 1st, 2nd, ...
// write, then flush-and-sync, then rename; platform/file_faults.h), and
// each faulted run is judged by the test: what came back and what the
// folder holds afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/file_faults.h"

namespace file_faults {

struct Fault {
  platform::FileStep step;
  int nth;
};

// "the 2nd write" and the like, for failure messages.
std::string describe(const Fault& fault);

// Every file of a folder (not its subfolders) by name, with its bytes.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);

// For each of `steps`: prepare(), then operation() with the Nth call of the
// step failing, then check(fault, result), for N = 1, 2, ... up to the
// first run that the fault does not reach: that run must give CR_OK (and
// is not checked). Each step must fail at least once, or the writer does
// not go through the faults at all.
void run_table(const std::vector<platform::FileStep>& steps, const std::function<void()>& prepare,
               const std::function<int()>& operation, const std::function<void(const Fault&, int)>& check);

}  // namespace file_faults
