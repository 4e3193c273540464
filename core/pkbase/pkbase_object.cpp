/*
 * Tears a base down; the file is closed first because Windows may refuse to delete an open one.
 */
#include "core/pkbase/pkbase_object.h"

#include "platform/file_system.h"

void cr_pkbase::release() {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  if (!work_path.empty()) platform::delete_file(work_path);
  marker = 0;
  context = nullptr;
  delete this;
}
