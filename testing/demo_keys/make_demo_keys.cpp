// Makes the demo's key set through the crypto core's exports, on a main key
// already in place: the random generator seeded from the random-number
// library (scripted input) and its state file, a master key and its record,
// a signature key under it and its public key file (a base of one record,
// as key generation writes it), and a network of two subscribers: the key
// centre's table and each subscriber's network key installed.
//
// usage: zarn_make_demo_keys <gk.db3> <uz.db3> <prnd.db3> <master-key record>
//                            <signature key> <public key file> <key identifier>
//                            <network> <installed key of 1> <installed key of 2>
// Paths are as the suite writes them ("A:\\sign.key"); the network's table
// and the packages are written beside the first installed key.
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cr_api.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace {

int fail(const char* step, int result) {
  std::fprintf(stderr, "zarn_make_demo_keys: %s failed with %d\n", step, result);
  return 1;
}

// A file's bytes; empty when it cannot be read.
std::vector<unsigned char> read_all(const std::string& path) {
  std::wstring wide;
  platform::ansi_to_wide(path.c_str(), wide, platform::max_path_chars);
  std::vector<unsigned char> bytes;
  std::FILE* in = platform::open_file(wide, "rb");
  if (in == nullptr) return bytes;
  unsigned char piece[4096];
  for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, in)) > 0;) bytes.insert(bytes.end(), piece, piece + got);
  std::fclose(in);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 11) {
    std::fprintf(stderr, "usage: zarn_make_demo_keys gk uz prnd mask key pubkey id network installed1 installed2\n");
    return 2;
  }
  const char *gk = argv[1], *uz = argv[2], *prnd = argv[3], *mask = argv[4], *key_path = argv[5], *base_path = argv[6],
             *id = argv[7];
  const int network = std::atoi(argv[8]);
  int flags = 0;
  cr_handle context = 0;
  int result = cr_init(0, gk, uz, "", nullptr, nullptr, &flags, &context);
  if (context == 0 || (flags & 1) == 0) return fail("opening the main key", result);
  if ((result = cr_init_random(nullptr)) != 0) return fail("seeding the generator", result);
  if ((result = cr_write_prnd(context, prnd)) != 0) return fail("writing prnd.db3", result);

  unsigned char master[64];
  int size = sizeof master;
  if ((result = cr_gen_masterkey(context, master, &size)) != 0) return fail("making the master key", result);
  unsigned char record[108];
  size = sizeof record;
  result = cr_install_masterkey(context, master, 64, record, &size);
  std::memset(master, 0, sizeof master);
  if (result != 0) return fail("making the master-key record", result);
  std::wstring wide_mask;
  platform::ansi_to_wide(mask, wide_mask, platform::max_path_chars);
  std::FILE* out = platform::open_file(wide_mask, "wb");
  if (out == nullptr || std::fwrite(record, 1, sizeof record, out) != sizeof record || std::fclose(out) != 0)
    return fail("writing the master-key record", -1);

  cr_handle pubkey = 0;
  if ((result = cr_gen_elgkey_mk(context, record, 108, key_path, 0, &pubkey, id, nullptr, nullptr)) != 0)
    return fail("making the signature key", result);
  cr_handle base = 0;
  if ((result = cr_pkbase_open(nullptr, 0, 1, &base)) != 0) return fail("opening a new base", result);
  if ((result = cr_pkbase_add(base, pubkey, nullptr, 0)) != 0) return fail("adding the public key", result);
  if ((result = cr_pkbase_save(base, base_path)) != 0) return fail("saving the base", result);
  cr_pkbase_close(base);
  cr_pkey_close(pubkey);
  std::printf("key \"%s\" made; its public key is in %s\n", id, base_path);

  const std::string installed1 = argv[9];
  const std::string folder = installed1.substr(0, installed1.find_last_of('\\') + 1);
  const std::string table_path = folder + "net.tbl", table_key_path = folder + "net.tkey";
  if ((result = cr_gen_netkey_table(context, network, 2, table_path.c_str(), table_key_path.c_str())) != 0)
    return fail("making the network's table", result);
  const std::vector<unsigned char> table = read_all(table_path), table_key = read_all(table_key_path);
  for (int subscriber = 1; subscriber <= 2; ++subscriber) {
    if ((result = cr_gen_enckey(context, network, subscriber, table.data(), static_cast<int>(table.size()),
                                table_key.data(), static_cast<int>(table_key.size()), (folder + "p").c_str())) != 0)
      return fail("cutting a subscriber's package", result);
    char package[32];
    std::snprintf(package, sizeof package, "pkl%02d%04d", network, subscriber);
    const std::string key = folder + package + ".key", pairs = folder + package + ".nkl";
    if ((result = cr_install_netkey(context, key.c_str(), pairs.c_str(), argv[8 + subscriber])) != 0)
      return fail("installing a network key", result);
    std::printf("subscriber %d of network %d: network key %s\n", subscriber, network, argv[8 + subscriber]);
  }
  cr_uninit(context);
  return 0;
}
