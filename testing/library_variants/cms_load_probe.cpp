// Loads the CMS library beside it (from the probe's own folder), as a host
// does, and prints what its start-up left: "refused" when the load failed,
// else the answers of InitTorvexFunctions(none, level) for each level given
// and of GetVersionInfo. Run from a folder of a test's own, so that a
// bare-name load finds only what the test put there.
//
//   cms_load_probe <level>...
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>

#include "platform/library.h"

int main(int argc, char** argv) {
  const std::wstring name = sizeof(void*) == 8 ? L"Sigmora64.dll" : L"Sigmora.dll";
  platform::LibraryHandle cms = platform::load_library(platform::program_directory() + name);
  if (cms == nullptr) {
    std::printf("refused\n");
    return 0;
  }
  auto init = reinterpret_cast<int (*)(void*, int)>(platform::library_symbol(cms, "InitTorvexFunctions"));
  auto version = reinterpret_cast<int (*)(char*, std::uint32_t*)>(platform::library_symbol(cms, "GetVersionInfo"));
  if (init == nullptr || version == nullptr) {
    std::printf("no exports\n");
    return 1;
  }
  for (int i = 1; i < argc; ++i) std::printf("level %s: %d\n", argv[i], init(nullptr, std::atoi(argv[i])));
  char banner[100] = {};
  std::uint32_t size = sizeof banner;
  std::printf("version: %d\n", version(banner, &size));
  return 0;
}
