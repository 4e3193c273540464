/*
 * Walks entries one slot at a time and leaves the one found in the base as record, id and
 * entry_offset. A search is a walk from offset 0 that compares identifiers. pkbase_read_extra
 * relies on entry_offset, so it must follow a successful search or walk with no other in between.
 */
#include "core/pkbase/pkbase_scan.h"

#include <cstring>

#include "base/byte_reader.h"
#include "core/pkbase/pkbase.h"
#include "core/pkbase/pkbase_io.h"
#include "core/result_codes.h"

namespace core {

cr_result pkbase_next_entry(cr_pkbase& base, std::int64_t* position, PkbaseEntries which) {
  const std::int64_t entry = base.entry_size();
  // With entries_end 964 and 288-byte entries the walk reads at 0, 288 and 576, and stops at 864,
  // where only 100 bytes are left.
  for (std::int64_t at = *position; at >= 0 && base.entries_end - at >= entry; at += entry) {
    std::uint8_t fixed[PKBASE_ENTRY_FIXED];
    PkbaseRead read = pkbase_read(base, at, fixed, sizeof fixed);
    if (read == PkbaseRead::failed) return CR_ERR_READ_FILE;
    if (read != PkbaseRead::ok) break;
    ByteReader fields(fixed, sizeof fixed);
    const std::uint8_t* record = nullptr;
    const std::uint8_t* id_field = nullptr;
    fields.get_span(PUBLIC_KEY_RECORD_SIZE, &record);
    fields.get_span(KEY_ID_FIELD_SIZE, &id_field);
    if (id_field[0] == 0 && which == PkbaseEntries::used) continue;
    std::memcpy(base.record, record, PUBLIC_KEY_RECORD_SIZE);
    std::memcpy(base.id, id_field, KEY_ID_FIELD_SIZE);
    base.id[KEY_ID_FIELD_SIZE] = '\0';
    base.entry_offset = at;
    *position = at + entry;
    return CR_OK;
  }
  *position = base.entries_end;
  // The position now rests at entries_end, so a repeated call ends at once unless the entries have
  // grown.
  return CR_ERR_KEY_NOT_IN_BASE;
}

cr_result pkbase_find_entry(cr_pkbase& base, const char* id) {
  // A position of its own keeps the search from moving base.position, where the caller's walk goes
  // on.
  std::int64_t position = 0;
  for (;;) {
    cr_result result = pkbase_next_entry(base, &position, PkbaseEntries::used);
    if (result != CR_OK) return result;
    // base.id is overwritten by each used entry passed, so after a failed search the base may hold
    // a different entry than before.
    if (std::strncmp(base.id, id, KEY_ID_FIELD_SIZE) == 0) return CR_OK;
  }
}

cr_result pkbase_read_extra(cr_pkbase& base, std::uint8_t* extra) {
  std::size_t size = static_cast<std::size_t>(base.extra_size);
  PkbaseRead read = pkbase_read(base, base.entry_offset + PKBASE_ENTRY_FIXED, extra, size);
  return read == PkbaseRead::ok ? CR_OK : CR_ERR_READ_FILE;
}

cr_result pkbase_find_record(cr_pkbase& base, const char* id, std::uint8_t record[PUBLIC_KEY_RECORD_SIZE],
                             std::uint8_t* extra) {
  if (id == nullptr) return CR_ERR_PARAM;
  cr_result result = pkbase_find_entry(base, id);
  if (result == CR_OK && extra != nullptr) result = pkbase_read_extra(base, extra);
  if (result == CR_OK) std::memcpy(record, base.record, PUBLIC_KEY_RECORD_SIZE);
  return result;
}

}  // namespace core
