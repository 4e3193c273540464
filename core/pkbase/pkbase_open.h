// Opening a base: a file read in place, a writable work copy of a file (or
// of nothing, for a new base), or a private copy of a caller's buffer.
#pragma once

#include <string>

#include "core/cr_api.h"
#include "core/pkbase/pkbase_object.h"

namespace core {

// A file base of `context`. Read-only bases read the file itself; writable
// ones copy it, without its all-zero entries, into a new owner-only work
// copy "OPK.<n>" in the temporary folder and work on that, so the file
// changes only when the base is saved. Without a path (writable only) the
// base starts empty. 14 when the file or the work copy cannot be opened or
// created, 47 when the copy cannot be written, 3 when its length cannot be
// found, 1 without memory.
cr_result pkbase_open_file(cr_context* context, const std::wstring* path, int extra_size, bool writable,
                           cr_pkbase** out);

// A read-only base over a private copy of `length` bytes. 1 without memory.
cr_result pkbase_open_image(cr_context* context, const void* buffer, int length, int extra_size, cr_pkbase** out);

}  // namespace core
