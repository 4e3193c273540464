// Writes the PEM certificate request of the demo's signature key through
// the CMS library (the key loaded by the crypto core under its master key),
// for the demo's certification centre to issue the key's certificate from.
//
// usage: zarn_make_demo_request <gk.db3> <uz.db3> <prnd.db3> <master-key record> <signature key>
//                               <common name> <second text> <organization> <request.pem>
// Paths are as the suite writes them ("A:\\sign.key"); the texts are UTF-8.
#include <cstdio>
#include <string>
#include <vector>

#include "base/whole_file.h"
#include "cms/cms_api.h"
#include "core/cr_api.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace {

int fail(const char* step, int result) {
  std::fprintf(stderr, "zarn_make_demo_request: %s failed with %d\n", step, result);
  return 1;
}

std::wstring wide_path(const char* path) {
  std::wstring wide;
  platform::ansi_to_wide(path, wide, platform::max_path_chars);
  return wide;
}

// The text passes through wide characters on its way from UTF-8 to code page 1251, the form in
// which main hands all three names to the request.
std::string in_1251(const char* utf8) {
  return platform::from_wide(platform::to_wide(utf8, platform::CodePage::utf8), platform::CodePage::cp1251);
}

}  // namespace

int main(int argc, char** argv) {
  // Nine arguments and the program's name make ten. A wrong count exits with 2, a failed step with
  // 1.
  if (argc != 10) {
    std::fprintf(stderr, "usage: zarn_make_demo_request gk uz prnd mask key common-name second-text organization "
                         "request.pem\n");
    return 2;
  }
  int flags = 0;
  cr_handle context = 0;
  int result = cr_init(0, argv[1], argv[2], "", nullptr, nullptr, &flags, &context);
  // Success is judged by the context and the lowest bit of flags, not by result, which only goes
  // into the failure message.
  if (context == 0 || (flags & 1) == 0) return fail("opening the main key", result);
  if ((result = cr_init_prnd(context, argv[3], 0)) != 0) return fail("starting the random generator", result);
  std::vector<std::uint8_t> mask;
  if ((result = read_whole_file(wide_path(argv[4]), mask)) != 0) return fail("reading the master-key record", result);
  char id[100] = {};
  int id_size = sizeof id;
  cr_handle key = 0;
  result = cr_load_elgkey_mk(context, mask.data(), static_cast<int>(mask.size()), argv[5], 0, nullptr, nullptr, id,
                             &id_size, &key);
  if (result != 0) return fail("loading the signature key", result);
  cr_handle public_key = 0;
  if ((result = cr_gen_pubkey(context, key, &public_key)) != 0) return fail("taking the public key", result);
  unsigned char record[256];
  char public_id[33] = {};
  int public_id_size = sizeof public_id, record_size = sizeof record;
  result = cr_pkey_getinfo(public_key, public_id, &public_id_size, record, &record_size);
  // The public key was needed only for its record, so it is closed before the result is looked at,
  // and a failed read releases it too.
  cr_pkey_close(public_key);
  if (result != 0) return fail("reading the public-key record", result);

  // The request calls below take neither context nor key, so the session opened here has to be in
  // place before them and stay until both are done.
  if ((result = UseUser(nullptr, context, key)) != 0) return fail("opening the session", result);
  const std::string common_name = in_1251(argv[6]), second_text = in_1251(argv[7]), organization = in_1251(argv[8]);
  // The first call has no buffer and asks only for the length; the second fills a buffer of that
  // length. If the first reports 700, request holds 700 bytes and size goes back in as 700. When
  // the first fails, the second is skipped and its code is kept.
  std::uint32_t size = 0;
  result = CreateBufferCertificateRequest(record, sizeof record, common_name.c_str(), second_text.c_str(), organization.c_str(),
                                          nullptr, &size);
  std::vector<std::uint8_t> request(size);
  if (result == 0)
    result = CreateBufferCertificateRequest(record, sizeof record, common_name.c_str(), second_text.c_str(), organization.c_str(),
                                            request.data(), &size);
  // The session is ended before the key and context it was given are closed. All three steps come
  // before the result is tested, so a request that failed is cleaned up in the same way.
  UseUser(nullptr, 0, 0);
  cr_elgkey_close(context, key);
  cr_uninit(context);
  if (result != 0) return fail("making the request", result);
  // The length written is size as the second call left it, not the vector's own length.
  if ((result = write_whole_file(wide_path(argv[9]), request.data(), size)) != 0)
    return fail("writing the request", result);
  std::printf("request of key \"%s\" written to %s\n", id, argv[9]);
  return 0;
}
