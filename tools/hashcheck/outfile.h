// The outfile of list mode, and the ".hsh" files: written beside their
// target and put in place whole by the file commit. Texts go in as UTF-8
// and are stored in code page 1251 with CRLF line ends, on every system.
#pragma once

#include <memory>
#include <string>

#include "platform/file_commit.h"

namespace hashcheck {

// A name as 1251 bytes; false when 1251 cannot hold it.
bool name_in_1251(const std::wstring& name, std::string& bytes);

class OutFile {
 public:
  // False when the new file cannot be created beside `target`.
  bool create(const std::wstring& target);
  bool is_open() const { return file_ != nullptr; }
  const std::wstring& target() const { return target_; }
  // The file being written, under its own name until the commit.
  std::wstring pending_path() const { return file_ ? file_->path() : std::wstring(); }

  void write_text(const std::string& utf8);
  void write_name(const std::wstring& name);
  // Puts the file in place; false when that failed.
  bool commit();

 private:
  std::unique_ptr<platform::FileCommit> file_;
  std::wstring target_;
};

// A ".hsh" file: exactly `text`, no line end.
bool write_whole_file(const std::wstring& target, const std::string& bytes);

}  // namespace hashcheck
