// Changing a writable base: adding and removing keys in its work copy, and
// saving the work copy as a base file.
#pragma once

#include <cstdint>
#include <string>

#include "core/cr_api.h"
#include "core/pkbase/pkbase_object.h"
#include "core/pubkey/key_objects.h"

namespace core {

// Writes the key's record and identifier with `extra` (E bytes; zeros when
// null) over the entry with the same identifier, else into the first free
// entry, else after the last whole entry (over any bytes that follow it).
// 3 for a key without identifier, which would only make a free entry;
// 47 on a short write.
cr_result pkbase_add(cr_pkbase& base, const cr_pubkey& key, const std::uint8_t* extra);

// Overwrites the entry of `id` with zeros; 19 when it is not there.
cr_result pkbase_remove(cr_pkbase& base, const char* id);

// Writes the work copy without its all-zero entries to a new owner-only
// file beside `target` and renames that over the target, so a failed save
// leaves the target as it was. 14 when the new file cannot be created or
// put in place, 47 on a write error. The base stays open for further use.
cr_result pkbase_save(cr_pkbase& base, const std::wstring& target);

}  // namespace core
