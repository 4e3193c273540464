// Checks the signature blocks of a file in a process of its own:
//   signature_check_helper <base> <file> walk|cut
// "walk" checks block 1, 2, ... without cutting; "cut" checks block 1 and
// cuts it, again and again. Either prints "<k> <result> <identifier>" per
// check and stops after the first that does not give 0. Exits with 0, or
// 100 + a step that could not run.
#include <cstdio>
#include <cstring>

#include "core/api/library_state.h"
#include "core/cr_api.h"

int main(int argc, char** argv) {
  if (argc != 4 || !core::library_startup()) return 100;
  const bool cut = std::strcmp(argv[3], "cut") == 0;
  int flags = 0;
  cr_handle context = 0;
  if (cr_init(0, "", "", "", nullptr, nullptr, &flags, &context) != 0) return 101;
  cr_handle base = 0;
  if (cr_pkbase_load(context, argv[1], 0, 0, &base) != 0) return 102;
  for (int step = 1; step <= 100; ++step) {
    const int k = cut ? 1 : step;
    char id[33] = {};
    int id_size = sizeof id;
    const cr_result result = cr_check_file(context, base, argv[2], k, cut ? 1 : 0, id, &id_size);
    std::printf("%d %d %s\n", k, result, result == 0 ? id : "");
    if (result != 0) break;
  }
  cr_uninit(context);
  return 0;
}
