// Seeding from the user through the random-number library's GetRandomNumbers.
#include <cstring>
#include <string>

#include "core/generator/generator.h"
#include "core/generator/generator_testing.h"
#include "core/result_codes.h"
#include "platform/library.h"
#include "platform/lock.h"
#include "platform/secure_wipe.h"

namespace {

#if defined(_WIN32) && !defined(_WIN64)
const wchar_t* const default_library = L"Zez.dll";
#else
const wchar_t* const default_library = L"Zud64.dll";
#endif

// The C calling convention, as the library (rnglib/) exports it.
using GetRandomNumbersFn = int (*)(void* owner, unsigned char* buffer, int count, void* progress);

// Read and replaced only under library_lock, since a test may change it while another thread is
// seeding.
std::wstring library_name = default_library;

platform::Lock& library_lock() {
  static platform::Lock lock;
  return lock;
}

// The library stays loaded for the rest of the process once found.
GetRandomNumbersFn find_export() {
  platform::LockGuard guard(library_lock());
  platform::LibraryHandle library = platform::load_library(library_name);
  if (library == nullptr) return nullptr;
  auto function = reinterpret_cast<GetRandomNumbersFn>(platform::library_symbol(library, "GetRandomNumbers"));
  // The handle is released only when the export is missing; on success it must stay loaded,
  // because the returned pointer leads into the library.
  if (function == nullptr) platform::free_library(library);
  return function;
}

}  // namespace

// A zero return from the library is taken as the user's cancelling, and the generator is then not
// touched. The seed buffer is wiped on both paths after the call, and on success only once
// generator_seed has used it.
cr_result generator_seed_external(void* owner) {
  GetRandomNumbersFn get_random_numbers = find_export();
  if (get_random_numbers == nullptr) return CR_ERR_RANDOM_LIB;
  unsigned char seed[GENERATOR_STATE_SIZE] = {};
  if (get_random_numbers(owner, seed, static_cast<int>(sizeof seed), nullptr) == 0) {
    platform::secure_wipe(seed, sizeof seed);
    return CR_ERR_CANCELLED;
  }
  cr_result result = generator_seed(seed, static_cast<int>(sizeof seed));
  platform::secure_wipe(seed, sizeof seed);
  return result;
}

// Takes effect at the next seeding, because find_export looks the library up by this name on each
// call.
void generator_testing::set_random_library(const wchar_t* name) {
  platform::LockGuard guard(library_lock());
  library_name = name != nullptr ? name : default_library;
}
