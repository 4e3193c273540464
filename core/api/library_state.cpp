/*
 * Keeps the process-wide flags, locks and last-context handle, and runs start-up and the
 * self-tests at most once after success. Both routines read an atomic flag without a lock, then
 * take a lock and read it again, so threads that arrive together do not repeat the work. A failure
 * leaves the flag unset, so the next call tries again.
 */
#include "core/api/library_state.h"
#include "core/generator/generator.h"
#include "core/gost/cipher/gost_cipher.h"
#include "core/gost/curve/ec_gost2001.h"
#include "core/gost/hash/gost_hash.h"
#include "core/result_codes.h"

#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <ctime>
#endif

namespace core {
namespace {

std::atomic<int> initialised_flag{0};

// Set once the self-tests have passed; a failure is not kept.
std::atomic<bool> self_tests_passed{false};

// Stops at the first failing group and reduces any nonzero result to 1.
int run_built_in_self_tests() {
  if (ec_self_test() != 0) return 1;
  if (gost_cipher_self_test() != 0) return 1;
  return gost_hash_self_test() != 0 ? 1 : 0;
}

std::atomic<int (*)()> self_tests_runner{run_built_in_self_tests};

// Separate from table_lock, so a running self-test does not hold up code that needs the handle
// table.
platform::Lock& self_tests_lock() {
  static platform::Lock lock;
  return lock;
}

unsigned time_stamp_seed() {
#if defined(__x86_64__) || defined(__i386__)
  // Keeps only the low bits of the 64-bit counter that fit an unsigned.
  return static_cast<unsigned>(__rdtsc());
#else
  return static_cast<unsigned>(std::time(nullptr));
#endif
}

}  // namespace

bool library_initialised() { return initialised_flag.load(std::memory_order_acquire) != 0; }

platform::Lock& table_lock() {
  static platform::Lock lock;
  return lock;
}

std::atomic<cr_handle>& last_context() {
  static std::atomic<cr_handle> handle{0};
  return handle;
}

bool library_startup() {
  if (library_initialised()) return true;
  platform::LockGuard guard(table_lock());
  if (library_initialised()) return true;
  std::srand(time_stamp_seed());
  // The call constructs the function's static handle during start-up; its value is not needed
  // here.
  last_context();
  // The random generator's lock and keyed cipher; without them the library
  // refuses to load (on Linux, where a library cannot refuse, its exports
  // then answer CR_ERR_NOT_INIT).
  if (generator_init() != CR_OK) return false;
  // Stored last, with release order: a thread that reads 1 with acquire also sees everything set
  // up before it.
  initialised_flag.store(1, std::memory_order_release);
  return true;
}

bool start_up_self_tests_pass() {
  if (self_tests_passed.load(std::memory_order_acquire)) return true;
  platform::LockGuard guard(self_tests_lock());
  if (self_tests_passed.load(std::memory_order_acquire)) return true;
  // Loads the current runner and calls it under the lock, so waiting threads find the outcome at
  // their second check.
  const bool passed = self_tests_runner.load()() == 0;
  self_tests_passed.store(passed, std::memory_order_release);
  return passed;
}

void rerun_self_tests_for_tests(int (*run)()) {
  platform::LockGuard guard(self_tests_lock());
  // A null argument puts the built-in tests back, undoing an earlier replacement.
  self_tests_runner.store(run != nullptr ? run : run_built_in_self_tests);
  self_tests_passed.store(false, std::memory_order_release);
}

void set_library_initialised_for_tests(bool initialised) {
  initialised_flag.store(initialised ? 1 : 0, std::memory_order_release);
}

}  // namespace core
