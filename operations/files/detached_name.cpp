/*
 * Derives a signature file's name from the signed file's and, on request, makes sure that file
 * exists.
 */
#include "operations/files/detached_name.h"

#include <cstdio>

#include "operations/files/core_text.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace operations {
namespace {

constexpr int result_cannot_open = 12;

}  // namespace

int make_detached_name(DetachedForm form, std::string& result, const std::string& file, bool create, bool* created) {
  if (created != nullptr) *created = false;
  result = file;
  if (!form.detached && !form.certificates) return 0;
  // The ending is added after the existing one: "a.txt" gives "a.txt.p7s".
  result += form.certificates ? ".p7s" : ".sgn";
  // An existing file must not reach the open below, as "wb" would empty it.
  if (!create || platform::path_exists(wide_path(result))) return 0;
  std::FILE* made = platform::open_file(wide_path(result), "wb");
  if (made == nullptr) return result_cannot_open;
  std::fclose(made);
  if (created != nullptr) *created = true;
  return 0;
}

}  // namespace operations
