// One output file of the key generation written whole: its read-only
// attribute cleared, its missing folders made, the bytes through the file
// commit (a new file beside it, renamed over it), and a file that cannot be
// made offered again.
#pragma once

#include <cstddef>
#include <string>

#include "common/dialog_view.h"

namespace keygen {

enum class OutputWrite {
  written,
  failed,     // made but not written or not moved; the file there is as it was
  given_up,   // could not be made, and the user answered No to `retry_question`
};

// `secret`: key material (owner-only, wiped when it does not get there).
OutputWrite write_output_file(common::DialogView& view, const std::wstring& path, const void* data, std::size_t size,
                              const std::string& retry_question, bool secret = false);

}  // namespace keygen
