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
// false when the library cannot be used (its exports then answer 39).
bool library_startup();

platform::Lock& table_lock();

// The context of the most recent cr_init, as a handle: exports without a
// context argument look it up, so a context released meanwhile is seen gone.
std::atomic<cr_handle>& last_context();

// For tests of the not-initialised paths.
void set_library_initialised_for_tests(bool initialised);

}  // namespace core
