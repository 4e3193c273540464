// A second process for the generator's tests: seeds from the state file
// named by its first argument and writes the hex of 32 bytes of output to
// the file named by its second. Exit code: the seeding's result.
#include <cstdio>
#include <string>

#include "core/api/library_state.h"
#include "core/generator/generator.h"
#include "platform/file.h"

int wmain_portable(const std::wstring& state, const std::wstring& output) {
  if (!core::library_startup()) return 100;
  int result = generator_init_from_state(state.c_str(), false);
  if (result != 0) return result;
  unsigned char drawn[32];
  if (generator_output(drawn, sizeof drawn) != 0) return 101;
  std::FILE* out = platform::open_file(output, "wb");
  if (out == nullptr) return 102;
  for (unsigned char b : drawn) std::fprintf(out, "%02x", b);
  return std::fclose(out) == 0 ? 0 : 103;
}

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count != 3) return 104;
  return wmain_portable(args[1], args[2]);
}
#else
int main(int argc, char** argv) {
  if (argc != 3) return 104;
  std::string a = argv[1], b = argv[2];
  return wmain_portable(std::wstring(a.begin(), a.end()), std::wstring(b.begin(), b.end()));
}
#endif
