/*
 * Reads a file up to a bound, and replaces a group of files in two steps. add() puts each file's
 * bytes beside its target and queues it; commit() then moves the queue into place in order.
 */
#include "core/netkey/netkey_files.h"

#include <cstdio>

#include "core/files/file_helpers.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace core::netkey {

ReadOutcome file_read_bounded(const std::wstring& path, std::uint64_t limit, Bytes* out, std::int64_t* length) {
  std::FILE* file = platform::open_file(path, "rb");
  if (file == nullptr) return ReadOutcome::not_opened;
  *length = platform::file_length(file);
  if (*length < 0) {
    std::fclose(file);
    return ReadOutcome::no_length;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(*length);
  const std::uint64_t wanted = size < limit ? size : limit;
  // With a limit of 100, a 5000-byte file gives 100 bytes and *length 5000, so the caller can see
  // it was cut. An empty file is ok with no bytes.
  out->assign(static_cast<std::size_t>(wanted), 0);
  const std::size_t got = wanted == 0 ? 0 : std::fread(out->data(), 1, out->size(), file);
  std::fclose(file);
  return got == out->size() ? ReadOutcome::ok : ReadOutcome::not_read;
}

FilesOut::Added FilesOut::add(const std::wstring& target, const Bytes& data) {
  Pending pending;
  pending.file = std::make_unique<platform::FileCommit>(platform::Contents::secret);
  pending.target = target;
  if (!file_create_beside(target, *pending.file, {1, 0})) return Added::not_created;
  const bool written = pending.file->write(data.data(), data.size());
  // Queued even after a failed write; the return value is what tells the caller, as commit() does
  // not look at it.
  files_.push_back(std::move(pending));
  return written ? Added::ok : Added::not_written;
}

bool FilesOut::commit() {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (files_[i].file->commit(files_[i].target, platform::Placing::replace) == platform::CommitResult::ok) continue;
    for (std::size_t j = 0; j < i; ++j) file_wipe_delete(files_[j].target);
    return false;
  }
  return true;
}

}  // namespace core::netkey
