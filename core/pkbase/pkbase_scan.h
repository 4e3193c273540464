// Walking a base's entries. Every walk stops where the entries end: an
// entry is read only when all its 288 + E bytes lie before the trailing
// signature blocks (see pkbase_trailer.h).
#pragma once

#include <cstdint>

#include "core/cr_api.h"
#include "core/pkbase/pkbase_object.h"

namespace core {

enum class PkbaseEntries {
  used,          // entries with an identifier
  used_or_free,  // free entries too
};

// Reads the next entry at or after *position into base.record, base.id and
// base.entry_offset, and moves *position past it. 19 at the end; 46 when
// the file cannot be read.
cr_result pkbase_next_entry(cr_pkbase& base, std::int64_t* position, PkbaseEntries which);

// Finds, from the first entry, a used entry whose identifier equals `id`
// in its first 32 characters (into base.record, base.id, base.entry_offset).
// 19 when there is none.
cr_result pkbase_find_entry(cr_pkbase& base, const char* id);

// Reads the extra data (E bytes) of the entry found last.
cr_result pkbase_read_extra(cr_pkbase& base, std::uint8_t* extra);

}  // namespace core
