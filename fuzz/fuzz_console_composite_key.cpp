// The central subscriber's key of the shared operations from any bytes as the
// installed key file and the encrypted file: the input is a 16-bit length
// n, n bytes of key file, and the rest the encrypted file. Nothing may read
// outside them, and a key comes back only from a key file of subscriber 1
// long enough for the entry the encrypted file's recipient names.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/api/library_state.h"
#include "core/binding/core_linked.h"
#include "core/cr_api.h"
#include "operations/keys/composite_key.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
  cr_handle context = 0;
  fs::path folder;
  Setup() {
    folder = fs::temp_directory_path() / ("fuzz-composite-" + std::to_string(getpid()));
    fs::create_directories(folder);
    if (!core::library_startup()) std::abort();
    int flags = 0;
    const std::string data = CONSOLE_TEST_DATA_DIR;
    if (cr_init(0, (data + "/gk.db3").c_str(), (data + "/uz.db3").c_str(), "", nullptr, nullptr, &flags, &context) !=
        0)
      std::abort();
  }
  ~Setup() {
    cr_uninit(context);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

void write(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  if (size < 2) return 0;
  std::size_t key_size = static_cast<std::size_t>(data[0] | data[1] << 8);
  data += 2;
  size -= 2;
  if (key_size > size) key_size = size;
  const fs::path key_file = setup.folder / "key.skl", encrypted = setup.folder / "file.CRY";
  write(key_file, data, key_size);
  write(encrypted, data + key_size, size - key_size);
  cr_handle key = 0;
  const int result = operations::load_composite_key(binding::linked_core(), setup.context, key_file.string(),
                                                    encrypted.string(), 1, &key);
  if (key != 0) {
    const std::size_t recipient = size - key_size >= 8 ? (data[key_size + 6] | data[key_size + 7] << 8) : 0;
    const bool central = key_size >= 6 && data[2] == 1 && data[3] == 0;
    if (result != 0 || !central || size - key_size < 8 || key_size < 6 + 36 * (recipient + 1)) std::abort();
    cr_netkey_close(key);
  }
  return 0;
}
