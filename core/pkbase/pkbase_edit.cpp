/*
 * Adds, removes and saves the keys of a public-key base kept as a file of equal-sized entries.
 * Adding and removing both overwrite one whole entry in place and then measure the base's end
 * again; a removed entry becomes zeros and can be taken by a later key. Saving copies the file
 * without its all-zero entries to a new file, which replaces the target only once the copy is
 * complete.
 */
#include "core/pkbase/pkbase_edit.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/byte_writer.h"
#include "core/files/file_helpers.h"
#include "core/pkbase/pkbase_io.h"
#include "core/pkbase/pkbase_scan.h"
#include "core/pkbase/pkbase_trailer.h"
#include "core/result_codes.h"
#include "platform/file_commit.h"
#include "platform/file_system.h"

namespace core {
namespace {

std::unique_ptr<std::uint8_t[]> zeroed_entry(std::int64_t size) {
  std::size_t n = static_cast<std::size_t>(size);
  std::unique_ptr<std::uint8_t[]> entry(new (std::nothrow) std::uint8_t[n]);
  if (entry != nullptr) std::memset(entry.get(), 0, n);
  return entry;
}

// Where a key with `id` goes: its own entry, else the first free one, else
// after the last whole entry.
cr_result place_for(cr_pkbase& base, const char* id, std::int64_t* offset) {
  cr_result result = pkbase_find_entry(base, id);
  if (result == CR_OK) {
    *offset = base.entry_offset;
    return CR_OK;
  }
  // Only "not found" goes on to look for a free entry. A read error must not lead to a write at a
  // guessed place.
  if (result != CR_ERR_KEY_NOT_IN_BASE) return result;
  std::int64_t position = 0;
  while ((result = pkbase_next_entry(base, &position, PkbaseEntries::used_or_free)) == CR_OK) {
    if (base.id[0] == '\0' || std::strncmp(base.id, id, KEY_ID_FIELD_SIZE) == 0) {
      *offset = base.entry_offset;
      return CR_OK;
    }
  }
  // The division drops a part entry at the end: with entries of 300 bytes and an end at 950, the
  // offset is 900.
  if (result != CR_ERR_KEY_NOT_IN_BASE) return result;
  *offset = base.entries_end / base.entry_size() * base.entry_size();
  return CR_OK;
}

// After a write the end of the base (and so where its signature blocks
// start) may have moved.
cr_result write_entry(cr_pkbase& base, std::int64_t offset, const std::uint8_t* entry) {
  cr_result result = pkbase_write(base, offset, entry, static_cast<std::size_t>(base.entry_size()));
  // Measured even when the write failed, since part of it may have reached the file. The write's
  // own error is still the one returned.
  cr_result measured = pkbase_entries_end(base, &base.entries_end);
  return result != CR_OK ? result : measured;
}

bool holds_non_zero(const std::uint8_t* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return true;
  return false;
}

cr_result copy_used_entries(cr_pkbase& base, platform::FileCommit& out) {
  std::unique_ptr<std::uint8_t[]> piece = zeroed_entry(base.entry_size());
  if (piece == nullptr) return CR_ERR_NO_MEMORY;
  // Pending writes must reach the file, and C streams need a flush or seek between writing and
  // reading.
  if (std::fflush(base.file) != 0 || !platform::file_seek(base.file, 0, SEEK_SET)) return CR_ERR_READ_FILE;
  const std::size_t size = static_cast<std::size_t>(base.entry_size());
  for (;;) {
    std::size_t got = std::fread(piece.get(), 1, size, base.file);
    if (holds_non_zero(piece.get(), got) && !out.write(piece.get(), got)) return CR_ERR_WRITE_FILE;
    // A short read is either the end of the file or an error; only ferror tells them apart.
    if (got < size) return std::ferror(base.file) == 0 ? CR_OK : CR_ERR_READ_FILE;
  }
}

}  // namespace

cr_result pkbase_add(cr_pkbase& base, const cr_pubkey& key, const std::uint8_t* extra) {
  // An empty identifier marks a free entry, so such a key would be lost as soon as it was stored.
  if (key.id[0] == '\0') return CR_ERR_LENGTH;
  std::int64_t offset = 0;
  cr_result result = place_for(base, key.id, &offset);
  if (result != CR_OK) return result;
  std::unique_ptr<std::uint8_t[]> entry = zeroed_entry(base.entry_size());
  if (entry == nullptr) return CR_ERR_NO_MEMORY;
  std::uint8_t id_field[KEY_ID_FIELD_SIZE];
  key_id_field(id_field, key.id);
  ByteWriter writer(entry.get(), static_cast<std::size_t>(base.entry_size()));
  writer.put_bytes(key.record, PUBLIC_KEY_RECORD_SIZE);
  writer.put_bytes(id_field, KEY_ID_FIELD_SIZE);
  // Without `extra` these bytes stay zero, so replacing a key this way also wipes its old extra
  // data.
  if (extra != nullptr) writer.put_bytes(extra, static_cast<std::size_t>(base.extra_size));
  return write_entry(base, offset, entry.get());
}

cr_result pkbase_remove(cr_pkbase& base, const char* id) {
  cr_result result = pkbase_find_entry(base, id);
  if (result != CR_OK) return result;
  std::unique_ptr<std::uint8_t[]> zeros = zeroed_entry(base.entry_size());
  if (zeros == nullptr) return CR_ERR_NO_MEMORY;
  return write_entry(base, base.entry_offset, zeros.get());
}

cr_result pkbase_save(cr_pkbase& base, const std::wstring& target) {
  platform::FileCommit out(platform::Contents::plain);
  if (!file_create_beside(target, out, {1, 0})) return CR_ERR_OPEN_BASE;
  cr_result result = copy_used_entries(base, out);
  // The copy moved the file position by reading directly, so this is done before the result is
  // looked at, on failure too.
  pkbase_forget_window(base);
  if (result != CR_OK) return result;
  switch (out.commit(target, platform::Placing::replace)) {
    case platform::CommitResult::ok:
      return CR_OK;
    case platform::CommitResult::not_written:
      return CR_ERR_WRITE_FILE;
    default:
      return CR_ERR_OPEN_BASE;
  }
}

}  // namespace core
