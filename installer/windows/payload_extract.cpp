/*
 * Walks a RAR archive entry by entry through the UnRAR library and stops at the first failure,
 * leaving what was already extracted in place.
 */
#include "installer/windows/payload_extract.h"

#include <windows.h>

#include <vector>

#include "dll.hpp"

namespace installer {
namespace {

int CALLBACK answer_nothing(UINT, LPARAM, LPARAM, LPARAM) { return 0; }

}  // namespace

int extract_payload(const std::wstring& archive, const std::wstring& folder) {
  std::vector<char> comment(16384);
  // The library's structure takes non-const pointers, so the name is copied into a writable
  // string.
  std::wstring archive_name = archive;
  RAROpenArchiveDataEx open{};
  open.ArcNameW = &archive_name[0];
  open.OpenMode = RAR_OM_EXTRACT;
  open.CmtBuf = comment.data();
  open.CmtBufSize = static_cast<unsigned>(comment.size());
  open.Callback = answer_nothing;
  HANDLE handle = RAROpenArchiveEx(&open);
  if (handle == nullptr || open.OpenResult != 0) {
    if (handle != nullptr) RARCloseArchive(handle);
    return 1;
  }
  std::wstring destination = folder;
  int result = 0;
  for (;;) {
    RARHeaderDataEx header{};
    const int read = RARReadHeaderEx(handle, &header);
    if (read != 0) {
      result = read == ERAR_END_ARCHIVE ? 0 : 1;
      break;
    }
    // Reading and processing must alternate: RARReadHeaderEx reaches the next entry only after
    // this call has dealt with the current one.
    if (RARProcessFileW(handle, RAR_EXTRACT, &destination[0], nullptr) != 0) {
      result = 2;
      break;
    }
  }
  RARCloseArchive(handle);
  return result;
}

}  // namespace installer
