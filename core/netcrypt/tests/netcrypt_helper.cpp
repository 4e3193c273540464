// A subscriber in a process of its own, for the process test:
//   netcrypt_helper encode <gk> <uz> <installed> <recipient> <input> <output> [<cancel at>]
//   netcrypt_helper decode <gk> <uz> <installed> <input> <output> [<cancel at>]
// loads the installed network key under the main key and runs the wide
// file export (paths in UTF-8), the progress callback answering 28 at the
// call given (from 0). Prints the export's result.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/generator/generator_testing.h"
#include "core/result_codes.h"
#include "platform/codepage.h"
#include "platform/system_random.h"

namespace {

int cancel_at = -1;
int calls = 0;

int progress(void*, int, int) { return calls++ == cancel_at ? CR_ERR_CANCELLED : 0; }

std::wstring wide(const char* utf8) { return platform::to_wide(utf8, platform::CodePage::utf8); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7 || !core::library_startup()) return 2;
  const std::string command = argv[1];
  const bool encode = command == "encode";
  if (!encode && command != "decode") return 2;
  const int paths_at = encode ? 6 : 5;
  if (argc < paths_at + 2) return 2;
  if (argc > paths_at + 2) cancel_at = std::atoi(argv[paths_at + 2]);
  int flags = 0;
  cr_handle context = 0;
  const cr_result opened = cr_init(0, argv[2], argv[3], "", nullptr, nullptr, &flags, &context);
  if (opened != CR_OK) {
    std::printf("cr_init %d\n", opened);
    return 1;
  }
  std::uint8_t state[GENERATOR_STATE_SIZE];
  platform::system_random(state, sizeof state);
  generator_testing::set_state(state, true);
  cr_handle key = 0;
  const cr_result loaded = cr_netfile_load(context, argv[4], 0, &key);
  if (loaded != CR_OK) {
    std::printf("cr_netfile_load %d\n", loaded);
    return 1;
  }
  cr_set_procent_callback(context, progress, nullptr);
  const std::wstring input = wide(argv[paths_at]);
  const std::wstring output = wide(argv[paths_at + 1]);
  const cr_result result = encode ? cr_file_encodeW(key, std::atoi(argv[5]), input.c_str(), output.c_str())
                                  : cr_file_decodeW(key, input.c_str(), output.c_str());
  std::printf("%d\n", result);
  cr_uninit(context);
  return 0;
}
