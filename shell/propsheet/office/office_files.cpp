/*
 * Copies documents, makes temporary paths for them, and measures and removes the signature blocks
 * at a document's end. Cutting first asks the crypto core for the length of the newest blocks and
 * then cuts that many bytes, so the core's functions must be bound before. Paths come in as UTF-8
 * and are widened for file access.
 */
#include "shell/propsheet/office/office_files.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "base/whole_file.h"
#include "common/dialog_paths.h"
#include "operations/files/core_text.h"
#include "operations/files/path_parts.h"
#include "operations/signatures/own_blocks.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_commit.h"
#include "platform/file_read.h"

namespace propsheet {
namespace {

constexpr std::size_t copy_piece = 32192;

}  // namespace

int CopyDocument(const std::string& source, const std::string& target) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(platform::open_file(operations::wide_path(source), "rb"),
                                                            &std::fclose);
  if (!in) return copy_not_opened;
  const std::wstring wide_target = operations::wide_path(target);
  platform::FileCommit out(platform::Contents::plain);
  // The copy is written to a separate file beside the target; the target is replaced only by the
  // commit at the end.
  if (!create_beside(out, wide_target)) return copy_not_opened;
  std::vector<unsigned char> piece(copy_piece);
  for (;;) {
    const std::size_t got = platform::read_some(in.get(), piece.data(), piece.size());
    if (got == 0) {
      // A read of nothing means either the end or an error; without this check a partly read
      // document would be committed as complete.
      if (std::ferror(in.get()) != 0) return copy_short;
      break;
    }
    if (!out.write(piece.data(), got)) return copy_short;
  }
  return out.commit(wide_target, platform::Placing::replace) == platform::CommitResult::ok ? copy_done : copy_short;
}

bool TempCopyPath(const std::string& document, std::string& out) {
  std::wstring path;
  // Only the document's name goes into the temporary path, not its folder.
  if (!common::MakePrivateTempPath(path, operations::wide_path(operations::name_of(document)))) return false;
  out = platform::from_wide(path, platform::CodePage::utf8);
  return true;
}

std::int64_t DocumentBlocksLength(const binding::CoreTable& core, const std::string& path, int limit) {
  int flags = 0;
  cr_handle context = 0;
  core.init(0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context);
  // A context that comes with a code (29) is a context all the same.
  if (context == 0) return 0;
  // Runs only with a context, which is released right after; without one the length is 0.
  const std::int64_t length = operations::last_blocks_length(core, context, path, limit);
  core.cr_uninit(context);
  return length;
}

bool CutSignatures(const binding::CoreTable& core, const std::string& path, int rows, bool cms_mode) {
  // CMS mode leaves the file as it is and reports success. In own mode a length of 0 means there
  // is nothing to cut, which counts as success too.
  if (cms_mode) return true;
  const std::int64_t length = DocumentBlocksLength(core, path, rows);
  return length == 0 || operations::cut_newest_blocks(path, length, true) == 0;
}

}  // namespace propsheet
