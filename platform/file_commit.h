// A file put in place whole or not at all. The new file is created under a
// name of its own (exclusively, owner-only, no link followed), written,
// flushed and synced to the disk, and renamed over its target, after which
// the folder is synced too; until the rename the target is untouched, and
// a file that does not get there is removed (wiped first when it holds
// secrets). Work files use the first half only and stay under their name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

enum class Contents { plain, secret };

// Whether a commit may replace a file already at its target.
enum class Placing { replace, only_new };

enum class CommitResult {
  ok,
  not_written,  // a write, the flush or the sync failed
  not_moved,    // the rename failed, or (only_new) something is at the target
};

class FileCommit {
 public:
  explicit FileCommit(Contents contents) : contents_(contents) {}
  ~FileCommit() { abandon(); }
  FileCommit(const FileCommit&) = delete;
  FileCommit& operator=(const FileCommit&) = delete;

  // Creates the new file at `path`; false when anything is there already
  // or it cannot be created.
  bool create(const std::wstring& path);
  bool is_open() const { return file_ != nullptr; }
  const std::wstring& path() const { return path_; }

  // Where the system has permission bits, gives the new file `mode` in
  // place of owner-only (a file that others must read); true elsewhere.
  bool set_mode(unsigned mode);

  // Appends the bytes; false when any was not written (the commit then
  // gives not_written).
  bool write(const void* data, std::size_t size);

  // Writes the bytes over the file's own from `offset` on (a field filled
  // in once what follows it is known); later writes append again. False
  // when any was not written (the commit then gives not_written).
  bool write_at(std::int64_t offset, const void* data, std::size_t size);

  // Flushes, syncs and closes the file and renames it to `target`. On any
  // failure the file is abandoned and the target stays as it was.
  CommitResult commit(const std::wstring& target, Placing placing);

  // Flushes, syncs and closes the file, which stays where it is; false (and
  // the file abandoned) on a failure.
  bool keep();

  // Closes and deletes the file, after overwriting it with zeros when it
  // holds secrets. Nothing when no file is open or it was committed or kept.
  void abandon();

 private:
  bool finish();

  Contents contents_;
  std::FILE* file_ = nullptr;
  std::wstring path_;
  bool written_ = true;
  bool owned_ = false;  // a file of ours is at path_ and must go on failure
};

}  // namespace platform
