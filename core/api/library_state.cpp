#include "core/api/library_state.h"
#include "core/generator/generator.h"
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

unsigned time_stamp_seed() {
#if defined(__x86_64__) || defined(__i386__)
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
  last_context();
  // The random generator's lock and keyed cipher; without them the library
  // refuses to load (on Linux, where a library cannot refuse, its exports
  // then answer 39).
  if (generator_init() != CR_OK) return false;
  initialised_flag.store(1, std::memory_order_release);
  return true;
}

void set_library_initialised_for_tests(bool initialised) {
  initialised_flag.store(initialised ? 1 : 0, std::memory_order_release);
}

}  // namespace core
