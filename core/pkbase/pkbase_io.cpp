/*
 * Moves a base's bytes between callers and their store. A read is checked against the base's
 * length, then served from the memory image, from the window, or straight from the file when it is
 * larger than the window. A miss reloads the window from the wanted offset on, so a forward scan
 * reads the file in large pieces. A write goes to the file at once and empties the window, so
 * later reads see the new bytes.
 */
#include "core/pkbase/pkbase_io.h"

#include <cstring>
#include <new>

#include "core/result_codes.h"
#include "platform/file_system.h"

namespace core {
namespace {

// Entries of 288 bytes do not divide the window evenly: with a full window at 0, the entry at
// 24480 would end at 24768, past 24576, so it counts as a miss.
bool inside_window(const cr_pkbase& base, std::int64_t offset, std::size_t size) {
  return base.window != nullptr && offset >= base.window_start &&
         offset - base.window_start + static_cast<std::int64_t>(size) <= static_cast<std::int64_t>(base.window_length);
}

// Reads up to `size` bytes of the file at `offset` into `out`.
bool read_file_at(std::FILE* file, std::int64_t offset, std::uint8_t* out, std::size_t size, std::size_t* got) {
  *got = 0;
  if (!platform::file_seek(file, offset, SEEK_SET)) return false;
  *got = std::fread(out, 1, size, file);
  return *got == size || std::ferror(file) == 0;
}

bool reload_window(cr_pkbase& base, std::int64_t offset) {
  if (base.window == nullptr) {
    base.window.reset(new (std::nothrow) std::uint8_t[PKBASE_WINDOW_SIZE]);
    if (base.window == nullptr) return false;
  }
  std::int64_t left = base.length - offset;
  std::size_t wanted = left < PKBASE_WINDOW_SIZE ? static_cast<std::size_t>(left) : PKBASE_WINDOW_SIZE;
  base.window_start = offset;
  // Emptied before the read and then set to what arrived, so a failed or short read leaves no
  // stale bytes counted as valid.
  base.window_length = 0;
  std::size_t got = 0;
  bool read = read_file_at(base.file, offset, base.window.get(), wanted, &got);
  base.window_length = got;
  return read;
}

}  // namespace

PkbaseRead pkbase_read(cr_pkbase& base, std::int64_t offset, std::uint8_t* out, std::size_t size) {
  // Compares by subtraction so that offset plus size cannot overflow; at offset == length only an
  // empty read passes.
  if (offset < 0 || offset > base.length || static_cast<std::int64_t>(size) > base.length - offset)
    return PkbaseRead::short_read;
  if (size == 0) return PkbaseRead::ok;
  if (base.kind == PkbaseKind::memory) {
    std::memcpy(out, base.image.get() + offset, size);
    return PkbaseRead::ok;
  }
  if (size > PKBASE_WINDOW_SIZE) {
    // Entries with a large extra field do not fit the window: read them directly.
    std::size_t got = 0;
    if (!read_file_at(base.file, offset, out, size, &got)) return PkbaseRead::failed;
    return got == size ? PkbaseRead::ok : PkbaseRead::short_read;
  }
  if (!inside_window(base, offset, size)) {
    if (!reload_window(base, offset)) return PkbaseRead::failed;
    // The window now starts at offset, so a second miss means the file held fewer bytes than
    // base.length promised.
    if (!inside_window(base, offset, size)) return PkbaseRead::short_read;
  }
  std::memcpy(out, base.window.get() + (offset - base.window_start), size);
  return PkbaseRead::ok;
}

cr_result pkbase_write(cr_pkbase& base, std::int64_t offset, const std::uint8_t* data, std::size_t size) {
  pkbase_forget_window(base);
  if (!platform::file_seek(base.file, offset, SEEK_SET)) return CR_ERR_WRITE_FILE;
  std::size_t written = std::fwrite(data, 1, size, base.file);
  bool flushed = std::fflush(base.file) == 0;
  std::int64_t end = offset + static_cast<std::int64_t>(written);
  // Grows even after a short write, by what fwrite accepted. entries_end is not touched here, so
  // walks reach an appended entry only once that is moved too.
  if (end > base.length) base.length = end;
  return written == size && flushed ? CR_OK : CR_ERR_WRITE_FILE;
}

void pkbase_forget_window(cr_pkbase& base) {
  base.window_start = 0;
  base.window_length = 0;
}

}  // namespace core
