/*
 * Serves one lookup from request to caller: the extra buffer is checked, an entry is found by
 * identifier or by walking on from base.position, its record is decoded, and extra data is copied
 * last. The later steps read what the search left in the base.
 */
#include "core/pkbase/pkbase_lookup.h"

#include <cstdint>

#include "core/pkbase/pkbase_scan.h"
#include "core/pubkey/public_key_record.h"
#include "core/result_codes.h"

namespace core {
namespace {

cr_result check_extra_buffer(const cr_pkbase& base, const void* extra, int* extra_size) {
  if (extra == nullptr) return CR_OK;
  if (extra_size == nullptr) return CR_ERR_PARAM;
  if (*extra_size < base.extra_size) {
    *extra_size = base.extra_size;
    return CR_ERR_BUFFER;
  }
  return CR_OK;
}

}  // namespace

cr_result pkbase_entry_for_caller(cr_pkbase& base, const EntryRequest& request, int* set) {
  // Checked before the search, so a buffer that is too small does not use up a step of the walk.
  cr_result result = check_extra_buffer(base, request.extra, request.extra_size);
  if (result != CR_OK) return result;
  if (request.id != nullptr) {
    result = pkbase_find_entry(base, request.id);
  } else {
    if (request.from_first) base.position = 0;
    result = pkbase_next_entry(base, &base.position, PkbaseEntries::used);
  }
  if (result != CR_OK) return result;
  result = pubkey_record_read(base.record, request.letterless_set, set);
  if (result != CR_OK || request.extra == nullptr) return result;
  return pkbase_read_extra(base, static_cast<std::uint8_t*>(request.extra));
}

}  // namespace core
