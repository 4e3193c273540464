// Finding an entry for a caller of the find exports: by identifier, or the
// first or next used entry, with its record read and its extra data copied
// out.
#pragma once

#include "core/cr_api.h"
#include "core/pkbase/pkbase_object.h"

namespace core {

struct EntryRequest {
  const char* id = nullptr;  // the identifier to find, or null to walk
  bool from_first = false;   // a walk starts again at the first entry
  int letterless_set = 2;    // the set of a record without a letter
  void* extra = nullptr;     // optional; with its size, room for E bytes
  int* extra_size = nullptr;
};

// CR_ERR_PARAM for an extra buffer without its size, CR_ERR_BUFFER with E
// for one too small; then the find's or walk's codes (CR_ERR_KEY_NOT_IN_BASE
// at the end); CR_ERR_LOAD_KEY for a record that fails its integrity value.
// On CR_OK the base's record and id hold the entry and *set its set.
cr_result pkbase_entry_for_caller(cr_pkbase& base, const EntryRequest& request, int* set);

}  // namespace core
