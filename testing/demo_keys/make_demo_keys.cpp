// Makes the demo's key set through the crypto core's exports, on a main key
// already in place: the random generator seeded from the random-number
// library (scripted input) and its state file, a master key and its record,
// a signature key under it, and a public-key base holding its public key.
//
// usage: zarn_make_demo_keys <gk.db3> <uz.db3> <prnd.db3> <master-key record>
//                            <signature key> <base> <key identifier>
// Paths are as the suite writes them ("A:\\sign.key").
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cr_api.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace {

int fail(const char* step, int result) {
  std::fprintf(stderr, "zarn_make_demo_keys: %s failed with %d\n", step, result);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: zarn_make_demo_keys gk uz prnd mask key base id\n");
    return 2;
  }
  const char *gk = argv[1], *uz = argv[2], *prnd = argv[3], *mask = argv[4], *key_path = argv[5], *base_path = argv[6],
             *id = argv[7];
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
  cr_uninit(context);
  std::printf("key \"%s\" made; its public key is in %s\n", id, base_path);
  return 0;
}
