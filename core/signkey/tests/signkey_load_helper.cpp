// Loads a signature key in a process of its own and prints its public key:
//   signkey_load_helper file <key path> <password>
//   signkey_load_helper tablet <slot>     (the simulated reader of ZARN_CARRIER_SIM)
// prints "<result> <X hex> <Y hex>" (little-endian) and exits with the
// load's result.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/api/library_state.h"
#include "core/cr_api.h"

int main(int argc, char** argv) {
  if (argc < 3 || !core::library_startup()) return 100;
  const bool file = std::strcmp(argv[1], "file") == 0;
  if (file && argc != 4) return 100;
  int flags = 0;
  cr_handle context = 0;
  cr_result result = cr_init(file ? 0 : 1, "", "", "", nullptr, nullptr, &flags, &context);
  cr_handle key = 0;
  char id[40];
  int id_size = sizeof id;
  if (result == 0 && file)
    result = cr_load_elgkey(context, argv[3], static_cast<int>(std::strlen(argv[3])), argv[2], 0, nullptr, nullptr,
                            id, &id_size, &key);
  else if (result == 0)
    result = cr_load_elgkey_ext(context, nullptr, 0, nullptr, 0, nullptr, nullptr, id, &id_size,
                                std::atoi(argv[2]), &key);
  std::printf("%d", result);
  cr_handle pubkey = 0;
  if (result == 0 && cr_gen_pubkey(0, key, &pubkey) == 0) {
    std::uint8_t record[256];
    int record_size = sizeof record;
    char pub_id[40];
    int pub_id_size = sizeof pub_id;
    if (cr_pkey_getinfo(pubkey, pub_id, &pub_id_size, record, &record_size) != 0) return 101;
    std::printf(" ");
    for (int i = 0; i < 32; ++i) std::printf("%02x", record[i]);
    std::printf(" ");
    for (int i = 64; i < 96; ++i) std::printf("%02x", record[i]);
    cr_pkey_close(pubkey);
  }
  std::printf("\n");
  if (context != 0) cr_uninit(context);
  return result;
}
