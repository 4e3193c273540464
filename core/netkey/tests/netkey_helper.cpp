// A party of a network in a process of its own, for the process test:
//   netkey_helper centre <gk> <uz> <table> <table-key> <network> <count> <prefix> <subscriber>...
//     makes the table and cuts the subscribers' packages;
//   netkey_helper subscriber <gk> <uz> <key file> <pair-key file> <installed> <entry,...> [<other installed>]
//     installs the package, loads it and prints the entries' keys in hex
//     (unwrapped under the main key), then loads the other installed file.
// Every export's result is printed on a line of its own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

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

std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string entry_key(cr_handle context, cr_handle netkey, int index) {
  auto* owner = static_cast<cr_context*>(core::handle_table().find(context));
  const auto* key = static_cast<const cr_netkey*>(core::handle_table().find(netkey));
  if (index < 0 || static_cast<std::uint32_t>(index) > key->count ||
      !core::netkey::unwrap_under_main(&owner->cipher, key->entry(static_cast<std::uint32_t>(index))))
    return "none";
  std::uint8_t plain[32];
  gost_cipher_work_key_get(&owner->cipher, plain);
  core::netkey::clear_work_slots(&owner->cipher);
  return hex_encode(plain, sizeof plain);
}

void centre(cr_handle context, char** argv, int argc) {
  const int network = std::atoi(argv[6]);
  std::printf("%d\n", cr_gen_netkey_table(context, network, std::atoi(argv[7]), argv[4], argv[5]));
  const std::vector<std::uint8_t> table = read_file(argv[4]);
  const std::vector<std::uint8_t> key = read_file(argv[5]);
  for (int i = 9; i < argc; ++i)
    std::printf("%d\n", cr_gen_enckey(context, network, std::atoi(argv[i]), table.data(),
                                      static_cast<int>(table.size()), key.data(), static_cast<int>(key.size()),
                                      argv[8]));
}

void subscriber(cr_handle context, char** argv, int argc) {
  std::printf("%d\n", cr_install_netkey(context, argv[4], argv[5], argv[6]));
  cr_handle netkey = 0;
  const cr_result result = cr_netfile_load(context, argv[6], 0, &netkey);
  std::printf("%d\n", result);
  std::istringstream entries(argv[7]);
  std::string entry;
  while (result == CR_OK && std::getline(entries, entry, ','))
    std::printf("%s\n", entry_key(context, netkey, std::atoi(entry.c_str())).c_str());
  if (argc > 8) std::printf("%d\n", cr_netfile_load(context, argv[8], 0, &netkey));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8 || !core::library_startup()) return 2;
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
  const std::string command = argv[1];
  if (command == "centre" && argc >= 10) centre(context, argv, argc);
  else if (command == "subscriber") subscriber(context, argv, argc);
  else return 2;
  cr_uninit(context);
  return 0;
}
