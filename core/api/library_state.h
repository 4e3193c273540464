// Process-wide state of the crypto core: the initialised flag, the table
// and file locks and the context made by the most recent cr_init.
#pragma once

#include <atomic>

#include "core/cr_api.h"
#include "platform/lock.h"

namespace core {

bool library_initialised();

// The start-up routine: seeds the runtime's rand() from the time-stamp
// counter, creates the locks and marks the library initialised. Returns
// false when the library cannot be used (its exports then answer
// CR_ERR_NOT_INIT).
bool library_startup();

platform::Lock& table_lock();

// The context of the most recent cr_init, as a handle: exports without a
// context argument look it up, so a context released meanwhile is seen gone.
std::atomic<cr_handle>& last_context();

// The start-up self-tests (curves, cipher, hash), run at the first call of
// the process; once they have passed, later calls reuse the pass. A failure
// is never kept: every later call runs them again.
bool start_up_self_tests_pass();

// For tests of the not-initialised paths.
void set_library_initialised_for_tests(bool initialised);

// For tests of the self-test path: forgets the kept outcome, so that the next
// start_up_self_tests_pass() runs the tests again, with `run` in place of the
// built-in tests when it is given (0 pass, anything else a failure).
void rerun_self_tests_for_tests(int (*run)() = nullptr);

}  // namespace core
