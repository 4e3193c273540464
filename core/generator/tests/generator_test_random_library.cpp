// A stand-in for the random-number library with the export the generator
// calls. GENERATOR_TEST_RANDOM_LIBRARY=cancel makes it answer as when the user
// breaks off (0, nothing filled); otherwise it fills the buffer from a
// counter and answers 1.
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <windows.h>
#endif

#if defined(_WIN32)
#define GENERATOR_TEST_EXPORT extern "C" __declspec(dllexport)
#else
#define GENERATOR_TEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

static unsigned calls = 0;

GENERATOR_TEST_EXPORT int GetRandomNumbers(void*, unsigned char* buffer, int count, void*) {
#ifdef _WIN32
  // The process's own environment, which the tests change at run time.
  char mode[16] = {};
  GetEnvironmentVariableA("GENERATOR_TEST_RANDOM_LIBRARY", mode, sizeof mode);
#else
  const char* found = std::getenv("GENERATOR_TEST_RANDOM_LIBRARY");
  const char* mode = found != nullptr ? found : "";
#endif
  if (std::strcmp(mode, "cancel") == 0) return 0;
  ++calls;
  for (int i = 0; i < count; ++i) buffer[i] = static_cast<unsigned char>(i * 37 + calls * 101 + 5);
  return 1;
}
