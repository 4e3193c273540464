// Reading and writing a base's bytes at an offset. File bases read through
// a window of PKBASE_WINDOW_SIZE bytes, reloaded where a read falls outside
// it; memory bases read their image. Every read is bounded by the base's
// length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cr_api.h"
#include "core/pkbase/pkbase_object.h"

namespace core {

enum class PkbaseRead {
  ok,
  short_read,  // fewer bytes than asked lie in the base
  failed,      // the file could not be sought or read
};

PkbaseRead pkbase_read(cr_pkbase& base, std::int64_t offset, std::uint8_t* out, std::size_t size);

// Writes to a work copy (and forgets the window, which may now be stale);
// 47 on a failed seek or a short write. The base's length grows to cover it.
cr_result pkbase_write(cr_pkbase& base, std::int64_t offset, const std::uint8_t* data, std::size_t size);

void pkbase_forget_window(cr_pkbase& base);

}  // namespace core
