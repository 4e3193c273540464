/*
 * Writes one output file, repeating while it cannot be opened and the user agrees to retry.
 * Attributes and folders are prepared anew each round, so a medium changed meanwhile is handled
 * too.
 */
#include "apps/keygen/output_file.h"

#include "apps/keygen/flow_boxes.h"
#include "apps/keygen/key_location.h"
#include "base/whole_file.h"
#include "platform/file_system.h"

namespace keygen {

OutputWrite write_output_file(common::DialogView& view, const std::wstring& path, const void* data, std::size_t size,
                              const std::string& retry_question, bool secret) {
  for (;;) {
    platform::clear_read_only(path);
    const std::size_t cut = path.find_last_of(L"\\/");
    if (cut != std::wstring::npos) create_folders(path.substr(0, cut));
    const int written = secret ? write_whole_secret_file(path, data, size) : write_whole_file(path, data, size);
    if (written == 0) return OutputWrite::written;
    // Only an open failure is asked about here; other errors go back for the caller to decide.
    if (written != WHOLE_FILE_OPEN) return OutputWrite::failed;
    if (!ask_yes_no(view, retry_question, error_caption)) return OutputWrite::given_up;
  }
}

}  // namespace keygen
