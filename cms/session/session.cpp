/*
 * Holds the one session object and two helpers that work on core handles passed to them. The
 * helpers use the functions already bound and do not bind the core themselves.
 */
#include "cms/session/session.h"

#include <cstring>

#include "cms/cms_result.h"
#include "cms/binding/core_binding.h"

namespace cms {

Session& session() {
  static Session current;
  return current;
}

int session_public_key(cr_handle context, cr_handle private_key, std::uint8_t* out64) {
  const CoreFunctions& f = core();
  if (f.gen_pubkey == nullptr || f.pkey_getinfo == nullptr || f.pkey_close == nullptr) return CMS_ERR_CORE_LEVEL;
  cr_handle public_key = 0;
  int result = f.gen_pubkey(context, private_key, &public_key);
  if (result != CMS_OK) return result;
  char id[33] = {};
  int id_size = sizeof id;
  std::uint8_t record[256] = {};
  int record_size = sizeof record;
  result = f.pkey_getinfo(public_key, id, &id_size, record, &record_size);
  if (result == CMS_OK) {
    // X is taken from record bytes 0 to 31 and Y from bytes 64 to 95, which makes 64 bytes in
    // out64.
    std::memcpy(out64, record, 32);
    std::memcpy(out64 + 32, record + 64, 32);
  }
  f.pkey_close(public_key);
  return result;
}

int set_public_key_param_set(cr_handle public_key, int number) {
  static const char letters[] = "ABCXY";
  if (public_key == 0 || number < 1 || number > 5) return CMS_ERR_PARAM;
  if (core().set_param == nullptr) return CMS_ERR_NO_CONTEXT;
  // Numbers start at 1, so 3 picks letters[2], which is 'C'; the range check above keeps the index
  // inside the string.
  return core().set_param(public_key, CR_PARAM_PARAMSET, letters[number - 1]);
}

}  // namespace cms
