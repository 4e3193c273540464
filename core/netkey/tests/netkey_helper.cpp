// A party of a network in a process of its own, for the process test:
//   netkey_helper table <gk> <uz> <table> <table-key> <network> <count>
//   netkey_helper cut <gk> <uz> <table> <table-key> <network> <subscriber> <prefix>
//   netkey_helper install <gk> <uz> <key file> <pair-key file> <installed>
//   netkey_helper key <gk> <uz> <installed> <entry> ...
// Each prints the export's result; "key" then prints each entry's key in
// hex, unwrapped under the main key.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/hex.h"
#include "core/api/context.h"
#include "core/api/handle_table.h"
#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/generator/generator_testing.h"
#include "core/netkey/netkey_keys.h"
#include "core/netkey/netkey_object.h"
#include "core/result_codes.h"
#include "platform/system_random.h"

namespace {

cr_handle open_context(const char* gk, const char* uz) {
  int flags = 0;
  cr_handle context = 0;
  const cr_result result = cr_init(0, gk, uz, "", nullptr, nullptr, &flags, &context);
  if (result != CR_OK) std::printf("cr_init %d\n", result);
  return context;
}

void seed() {
  std::uint8_t state[GENERATOR_STATE_SIZE];
  platform::system_random(state, sizeof state);
  generator_testing::set_state(state, true);
}

std::string entry_key(cr_handle context, cr_handle netkey, int index) {
  auto* owner = static_cast<cr_context*>(core::handle_table().find(context));
  const auto* key = static_cast<const cr_netkey*>(core::handle_table().find(netkey));
  if (index < 0 || static_cast<std::uint32_t>(index) > key->count ||
      !core::netkey::unwrap_under_main(&owner->cipher, key->entry(static_cast<std::uint32_t>(index))))
    return "none";
  std::uint8_t plain[32];
  gost_cipher_work_key_get(&owner->cipher, plain);
  return hex_encode(plain, sizeof plain);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || !core::library_startup()) return 2;
  const std::string command = argv[1];
  cr_handle context = open_context(argv[2], argv[3]);
  if (context == 0) return 1;
  seed();
  cr_result result = CR_ERR_PARAM;
  if (command == "table" && argc == 8) {
    result = cr_gen_netkey_table(context, std::atoi(argv[6]), std::atoi(argv[7]), argv[4], argv[5]);
  } else if (command == "cut" && argc == 9) {
    std::FILE* table = std::fopen(argv[4], "rb");
    std::FILE* key = std::fopen(argv[5], "rb");
    static std::uint8_t table_bytes[1 << 16];
    std::uint8_t key_bytes[64];
    const int table_length = table != nullptr ? static_cast<int>(std::fread(table_bytes, 1, sizeof table_bytes, table)) : 0;
    const int key_length = key != nullptr ? static_cast<int>(std::fread(key_bytes, 1, sizeof key_bytes, key)) : 0;
    if (table != nullptr) std::fclose(table);
    if (key != nullptr) std::fclose(key);
    result = cr_gen_enckey(context, std::atoi(argv[6]), std::atoi(argv[7]), table_bytes, table_length, key_bytes,
                           key_length, argv[8]);
  } else if (command == "install" && argc == 7) {
    result = cr_install_netkey(context, argv[4], argv[5], argv[6]);
  } else if (command == "key" && argc >= 6) {
    cr_handle netkey = 0;
    result = cr_netfile_load(context, argv[4], 0, &netkey);
    std::printf("%d\n", result);
    for (int i = 5; i < argc && result == CR_OK; ++i)
      std::printf("%s\n", entry_key(context, netkey, std::atoi(argv[i])).c_str());
    cr_uninit(context);
    return 0;
  }
  std::printf("%d\n", result);
  cr_uninit(context);
  return 0;
}
