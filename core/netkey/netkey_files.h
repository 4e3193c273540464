// How the network key files are read and written: a file is read whole,
// up to a bound; the files of one operation are each written beside their
// targets (owner-only) and moved into place only when all are complete,
// so a failure leaves every earlier file as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/netkey/netkey_format.h"
#include "platform/file_commit.h"

namespace core::netkey {

enum class ReadOutcome { ok, not_opened, no_length, not_read };

// Reads the file's first `limit` bytes, or all of it when shorter;
// *length becomes the file's length.
ReadOutcome file_read_bounded(const std::wstring& path, std::uint64_t limit, Bytes* out, std::int64_t* length);

class FilesOut {
 public:
  enum class Added { ok, not_created, not_written };
  // Creates the new file beside `target` and writes the bytes.
  Added add(const std::wstring& target, const Bytes& data);
  // Moves the files into place in the order they were added; false when
  // one does not get there, and those moved before it are removed again.
  bool commit();

 private:
  struct Pending {
    std::unique_ptr<platform::FileCommit> file;
    std::wstring target;
  };
  std::vector<Pending> files_;
};

}  // namespace core::netkey
