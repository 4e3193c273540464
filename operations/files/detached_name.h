// The name of a file's detached signature: ".sgn" for the suite's own
// signature blocks, ".p7s" for CMS signatures with certificates.
#pragma once

#include <string>

namespace operations {

struct DetachedForm {
  bool detached = false;      // signature blocks in a ".sgn" beside the file
  bool certificates = false;  // a CMS signature in a ".p7s" (wins over .sgn)
};

// The file itself, or its detached file when `form` asks for one. With
// `create` a detached file that does not exist is made empty, and
// `created` tells so. 0, or 12 when it cannot be made.
int make_detached_name(DetachedForm form, std::string& result, const std::string& file, bool create,
                       bool* created = nullptr);

}  // namespace operations
