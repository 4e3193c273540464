// Public-key bases come from files and buffers of any origin: walking and
// searching one over any bytes, with any extra-field size, must neither
// crash nor read outside it. The first two bytes give E (little-endian,
// folded into 0..32000) and bit 0 of the third whether the base is a
// memory image or a file read through the window; the rest is the base.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/generator/generator.h"

namespace {

cr_handle context() {
  static cr_handle handle = [] {
    cr_handle made = 0;
    int flags = 0;
    if (!core::library_startup() || generator_init() != 0) return made;
    cr_init(0, "", "", "", nullptr, nullptr, &flags, &made);
    return made;
  }();
  // Released before the handle table goes at exit, so it is no leak.
  static const bool released_at_exit = std::atexit([] { cr_uninit(handle); }) == 0;
  (void)released_at_exit;
  return handle;
}

cr_handle open_file_base(const std::uint8_t* data, std::size_t size, int extra_size) {
  static const std::string path = "/tmp/fuzz_pkbase_scan." + std::to_string(getpid());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  cr_handle base = 0;
  cr_pkbase_load(context(), path.c_str(), extra_size, 0, &base);
  std::remove(path.c_str());  // the open file stays readable
  return base;
}

void walk(cr_handle base, int extra_size) {
  static std::uint8_t extra[32000];
  for (int turn = 0; turn < 2; ++turn) {
    int size = sizeof extra;
    cr_handle key = 0;
    cr_result result = cr_pkbase_findfirst(base, &key, extra, &size);
    for (int steps = 0; result != 19 && steps < 200000; ++steps) {
      if (result == 0) {
        char id[33];
        int id_size = sizeof id;
        cr_handle found = 0;
        if (cr_pkey_getid(key, id, &id_size) == 0 && cr_pkbase_find(base, id, nullptr, nullptr, &found) == 0)
          cr_pkey_close(found);
        cr_pkey_close(key);
      }
      size = extra_size;
      result = cr_pkbase_findnext(base, &key, extra, &size);
    }
  }
  cr_handle key = 0;
  cr_pkbase_find(base, "NIMB", nullptr, nullptr, &key);
  if (key != 0) cr_pkey_close(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (context() == 0 || size < 3) return 0;
  int extra_size = (data[0] | data[1] << 8) % 32001;
  if (extra_size > 1200) extra_size %= 577;  // mostly the sizes bases have
  bool from_file = (data[2] & 1) != 0;
  const std::uint8_t* bytes = data + 3;
  std::size_t length = size - 3;
  cr_handle base = 0;
  if (from_file) {
    base = open_file_base(bytes, length, extra_size);
  } else {
    cr_pkbase_open_membuf(bytes, static_cast<int>(length), extra_size, &base);
  }
  if (base == 0) return 0;
  walk(base, extra_size);
  cr_pkbase_close(base);
  return 0;
}
