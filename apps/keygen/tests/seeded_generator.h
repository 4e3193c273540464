// The core's random generator seeded from scripted user input (the
// random-number library beside the test), for tests that make keys.
#pragma once

#include <string>

#include "core/cr_api.h"
#include "testing/test_folder.h"

namespace keygen_test {

inline int seed_generator(cr_handle context) {
  testing_support::EnvironmentScope script;
  std::wstring events;
  for (int i = 0; i < 80; ++i)
    events += L"key " + std::to_wstring(65 + i % 26) + L" " + std::to_wstring(1000 * i + 7 * i * i) + L";";
  script.set("ZARN_RANDOM_SCRIPT", events);
  return cr_init_prnd(context, "", 1);
}

}  // namespace keygen_test
