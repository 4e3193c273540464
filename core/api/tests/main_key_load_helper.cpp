// Loads the main key from gk.db3/uz.db3 in a process of its own:
//   main_key_load_helper <gk.db3> <uz.db3> <password>
// prints "<result> <flags> <hash of the loaded key in hex>" and exits with
// cr_init's result (0 only when the main key was loaded).
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/api/context.h"
#include "core/api/handle_table.h"
#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "platform/lock.h"

int main(int argc, char** argv) {
  if (argc != 4 || !core::library_startup()) return 100;
  int flags = 0;
  cr_handle handle = 0;
  cr_result result = cr_init(0, argv[1], argv[2], argv[3], nullptr, nullptr, &flags, &handle);
  std::printf("%d %d", result, flags);
  if (result == 0 && handle != 0) {
    std::vector<std::uint8_t> key(GOST_CIPHER_KEY_SIZE);
    {
      platform::LockGuard guard(core::table_lock());
      auto* context = static_cast<cr_context*>(core::handle_table().find(handle));
      if (context == nullptr) return 101;
      gost_cipher_key_get(&context->cipher, key.data());
    }
    cr_handle hash = 0;
    std::uint8_t digest[32] = {};
    int size = sizeof digest;
    if (cr_hash_open(&hash) != 0 || cr_hash_calc(hash, key.data(), static_cast<int>(key.size())) != 0 ||
        cr_hash_return(hash, digest, &size) != 0)
      return 102;
    cr_hash_close(hash);
    std::printf(" ");
    for (int i = 0; i < size; ++i) std::printf("%02x", digest[i]);
    if ((flags & CR_INIT_FLAG_MAIN_KEY) == 0) result = 103;
  }
  std::printf("\n");
  if (handle != 0) cr_uninit(handle);
  return result;
}
