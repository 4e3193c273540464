// The cr_init and cr_init_zarn4 of an older crypto core, over the real
// core's: three and seven arguments, and a mode with bit 7 set refused with
// 32, as cores from before that bit was defined answer. Each call's mode is
// kept for the test to read through zarn_init_calls.
#include <cstdint>

// Not core/cr_api.h: it declares the eight-argument cr_init.
using cr_handle = std::intptr_t;
using cr_result = int;

#ifdef _WIN32
#define STAND_IN extern "C"
#else
#define STAND_IN extern "C" __attribute__((visibility("default")))
#endif

// The real eight-argument cr_init, renamed in this build's copy of the core.
extern "C" cr_result zarn_real_cr_init(int mode, const char* gk_path, const char* uz_path, const char* password,
                                       char* name_or_rom_id, int* length, int* flags, cr_handle* context);
extern "C" cr_result zarn_real_cr_init_zarn4(const char* directory, int mode, const char* gk_path, const char* uz_path,
                                             const char* password, char* name_or_rom_id, int* length, int* flags,
                                             cr_handle* context, const char* state_path, int allow_external,
                                             int* init_result);

namespace {

constexpr int kKept = 16;
int modes[kKept];
int calls = 0;

// Keeps the mode; false when the older core refuses it.
bool accept(int mode) {
  if (calls < kKept) modes[calls] = mode;
  ++calls;
  return (mode & 0x80) == 0;
}

}  // namespace

STAND_IN cr_result cr_init(int mode, int* flags, cr_handle* context) {
  if (!accept(mode)) return 32;
  return zarn_real_cr_init(mode, nullptr, nullptr, "", nullptr, nullptr, flags, context);
}

STAND_IN cr_result cr_init_zarn4(const char* directory, int mode, int* flags, cr_handle* context,
                                 const char* state_path, int allow_external, int* init_result) {
  if (!accept(mode)) return 32;
  return zarn_real_cr_init_zarn4(directory, mode, nullptr, nullptr, "", nullptr, nullptr, flags, context, state_path,
                                 allow_external, init_result);
}

// Copies the modes of the calls since the last read (at most `capacity`)
// and answers how many calls there were.
STAND_IN int zarn_init_calls(int* out, int capacity) {
  const int made = calls;
  for (int i = 0; i < made && i < kKept && i < capacity; ++i) out[i] = modes[i];
  calls = 0;
  return made;
}
