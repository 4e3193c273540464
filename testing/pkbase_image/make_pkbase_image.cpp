// Writes a crypto-core public-key base through the core's own record and
// base code, from raw X.509 GOST R 34.10-2001 keys (64 bytes: X then Y, each
// least significant byte first, as a certificate carries them). Each record
// is stamped with its parameter-set letter on a fixed date, so the same keys
// always give the same base.
//
// usage: zarn_make_pkbase_image <base> <letter> <key file> <identifier> [<letter> <key file> <identifier>]...
// The identifier is taken as its bytes (the suite keeps identifiers in 866).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/result_codes.h"
#include "core/pubkey/param_set_letter.h"
#include "core/pubkey/public_key_record.h"

namespace {

constexpr civil_date kStampDate{1, 1, 2025};

int fail(const std::string& what, int result) {
  std::fprintf(stderr, "zarn_make_pkbase_image: %s failed with %d\n", what.c_str(), result);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 2) % 3 != 0) {
    std::fprintf(stderr, "usage: zarn_make_pkbase_image base letter key-file identifier [...]\n");
    return 2;
  }
  if (!core::library_startup()) return fail("starting the core", 0);
  const std::string base_path = argv[1];
  std::ofstream(base_path, std::ios::binary | std::ios::trunc);

  int flags = 0;
  cr_handle context = 0;
  cr_init(0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context);
  if (context == 0) return fail("opening a context", 0);
  cr_handle base = 0;
  int result = cr_pkbase_load(context, base_path.c_str(), 0, 1, &base);
  if (result != CR_OK) return fail("opening the base", result);

  for (int i = 2; i + 2 < argc; i += 3) {
    const int set = core::param_set_from_letter(argv[i][0]);
    std::ifstream in(argv[i + 1], std::ios::binary);
    const std::vector<std::uint8_t> key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (set < 1 || argv[i][1] != '\0' || key.size() != 64) return fail(std::string("reading ") + argv[i + 1], 0);
    std::uint8_t record[PUBLIC_KEY_RECORD_SIZE] = {};
    core::pubkey_record_make(record, key.data(), key.data() + 32, set);
    core::pubkey_record_stamp(record, argv[i][0], kStampDate);
    cr_handle public_key = 0;
    if ((result = cr_pkey_put(record, argv[i + 2], &public_key)) != CR_OK) return fail("taking the record", result);
    result = cr_pkbase_add(base, public_key, nullptr, 0);
    cr_pkey_close(public_key);
    if (result != CR_OK) return fail("adding the key", result);
  }
  if ((result = cr_pkbase_save(base, base_path.c_str())) != CR_OK) return fail("saving the base", result);
  cr_pkbase_close(base);
  cr_uninit(context);
  return 0;
}
