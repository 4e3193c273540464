/*
 * Builds a base object and hands it over ready to scan. Both openers fill in the object and its
 * byte source, then go through finish(), which measures the length and the end of the entries or,
 * after an error, releases the half-built base. A writable base first gets a work copy; the source
 * file is then closed and the base works on the copy alone.
 */
#include "core/pkbase/pkbase_open.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/files/file_helpers.h"
#include "core/pkbase/pkbase_trailer.h"
#include "core/result_codes.h"
#include "platform/file.h"
#include "platform/file_commit.h"
#include "platform/file_system.h"

namespace core {
namespace {

bool all_zero(const std::uint8_t* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// Copies the base file entry by entry, leaving out entries that are all
// zeros (removed keys). Bytes after the last whole entry go along as they are.
cr_result copy_without_free_entries(std::FILE* in, platform::FileCommit& out, std::int64_t entry_size) {
  std::size_t size = static_cast<std::size_t>(entry_size);
  std::unique_ptr<std::uint8_t[]> piece(new (std::nothrow) std::uint8_t[size]);
  if (piece == nullptr) return CR_ERR_NO_MEMORY;
  for (;;) {
    std::size_t got = std::fread(piece.get(), 1, size, in);
    // Only a wholly zero piece is dropped: an entry with an empty identifier but bytes left in its
    // record is kept and stays a free entry.
    if (got > 0 && !all_zero(piece.get(), got) && !out.write(piece.get(), got)) return CR_ERR_WRITE_FILE;
    // A short read ends the loop: a file of 964 bytes with 288-byte entries gives pieces of 288,
    // 288, 288 and 100.
    if (got < size) return std::ferror(in) == 0 ? CR_OK : CR_ERR_READ_FILE;
  }
}

// Makes the work copy of `source` (null: an empty base) and opens it for update.
cr_result make_work_copy(cr_pkbase& base, std::FILE* source) {
  platform::FileCommit copy(platform::Contents::plain);
  cr_result result = work_file_create(L"OPK", base.work_path, copy) == CR_OK ? CR_OK : CR_ERR_OPEN_BASE;
  if (result == CR_OK && source != nullptr) result = copy_without_free_entries(source, copy, base.entry_size());
  if (result == CR_OK && !copy.keep()) result = CR_ERR_WRITE_FILE;
  // With work_path cleared, release() does not try to delete a file that was never kept.
  if (result != CR_OK) {
    // A work copy made in part goes with the commit that made it.
    base.work_path.clear();
    return result;
  }
  // If this open fails, work_path stays set, so release() deletes the kept copy.
  base.file = platform::open_file(base.work_path, "rb+");
  return base.file != nullptr ? CR_OK : CR_ERR_OPEN_BASE;
}

// Length and trailing signature blocks of an opened base.
cr_result measure(cr_pkbase& base) {
  if (base.kind != PkbaseKind::memory) {
    base.length = platform::file_length(base.file);
    if (base.length < 0) return CR_ERR_LENGTH;
  }
  // Needs base.length in place, since pkbase_read checks its reads against it.
  return pkbase_entries_end(base, &base.entries_end);
}

// Takes over the base: after an error it is gone, and *out keeps the null set by the opener.
cr_result finish(cr_pkbase* base, cr_result result, cr_pkbase** out) {
  if (result == CR_OK) result = measure(*base);
  if (result != CR_OK) {
    base->release();
    return result;
  }
  *out = base;
  return CR_OK;
}

}  // namespace

cr_result pkbase_open_file(cr_context* context, const std::wstring* path, int extra_size, bool writable,
                           cr_pkbase** out) {
  *out = nullptr;
  auto* base = new (std::nothrow) cr_pkbase;
  if (base == nullptr) return CR_ERR_NO_MEMORY;
  base->context = context;
  base->extra_size = extra_size;
  base->kind = writable ? PkbaseKind::work_copy : PkbaseKind::read_only_file;

  std::FILE* source = nullptr;
  if (path != nullptr) {
    base->base_path = *path;
    // A writable base's source is opened for update though it is only read, so a file that refuses
    // writing fails here and not at save.
    source = platform::open_file(*path, writable ? "rb+" : "rb");
    if (source == nullptr) return finish(base, CR_ERR_OPEN_BASE, out);
  }
  if (!writable) {
    base->file = source;
    return finish(base, CR_OK, out);
  }
  cr_result result = make_work_copy(*base, source);
  if (source != nullptr) std::fclose(source);
  return finish(base, result, out);
}

cr_result pkbase_open_image(cr_context* context, const void* buffer, int length, int extra_size, cr_pkbase** out) {
  *out = nullptr;
  auto* base = new (std::nothrow) cr_pkbase;
  if (base == nullptr) return CR_ERR_NO_MEMORY;
  base->context = context;
  base->extra_size = extra_size;
  base->kind = PkbaseKind::memory;
  base->length = length;
  base->image.reset(new (std::nothrow) std::uint8_t[length > 0 ? static_cast<std::size_t>(length) : 1]);
  if (base->image == nullptr) return finish(base, CR_ERR_NO_MEMORY, out);
  // An empty image does not touch buffer, which may then be null.
  if (length > 0) std::memcpy(base->image.get(), buffer, static_cast<std::size_t>(length));
  return finish(base, CR_OK, out);
}

}  // namespace core
