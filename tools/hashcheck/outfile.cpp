/*
 * Output is built in a new file beside the target, which takes the target's name only at commit,
 * so the target's old content is not written over in pieces. An OutFile keeps that file across
 * calls: create must succeed first, without it the writes do nothing and commit fails, and commit
 * lets go of it whatever the outcome. write_whole_file takes the same steps in one call.
 */
#include "tools/hashcheck/outfile.h"

#include "base/work_file_names.h"
#include "platform/codepage.h"
#include "platform/file_system.h"

namespace hashcheck {
namespace {

bool create_beside(platform::FileCommit& file, const std::wstring& target) {
  const std::uint32_t start = platform::time_stamp_low();
  // A failed create moves on to the next number, so a taken name costs one try; start + i may
  // wrap, which unsigned arithmetic allows.
  for (std::uint32_t i = 0; i < work_file_name_tries; ++i)
    if (file.create(name_beside(target, L"new", start + i))) return true;
  return false;
}

// Expects bare "\n" line ends: "\r\n" on input would come out as "\r\r\n".
std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

bool name_in_1251(const std::wstring& name, std::string& bytes) {
  bytes = platform::from_wide(name, platform::CodePage::cp1251);
  // A character that 1251 lacks does not survive the round trip, so the compare fails, while
  // `bytes` still holds the lossy form.
  return platform::to_wide(bytes, platform::CodePage::cp1251) == name;
}

bool OutFile::create(const std::wstring& target) {
  file_ = std::make_unique<platform::FileCommit>(platform::Contents::plain);
  target_ = target;
  if (create_beside(*file_, target) && file_->set_mode(0644)) return true;
  file_.reset();
  return false;
}

void OutFile::write_text(const std::string& utf8) {
  if (!file_) return;
  const std::string bytes =
      with_crlf(platform::from_wide(platform::to_wide(utf8, platform::CodePage::utf8), platform::CodePage::cp1251));
  file_->write(bytes.data(), bytes.size());
}

void OutFile::write_name(const std::wstring& name) {
  if (!file_) return;
  std::string bytes;
  // The result is not needed: a name outside 1251 is still written, in its lossy form.
  name_in_1251(name, bytes);
  file_->write(bytes.data(), bytes.size());
}

bool OutFile::commit() {
  if (!file_) return false;
  const bool ok = file_->commit(target_, platform::Placing::replace) == platform::CommitResult::ok;
  file_.reset();
  return ok;
}

bool write_whole_file(const std::wstring& target, const std::string& bytes) {
  platform::FileCommit file(platform::Contents::plain);
  if (!create_beside(file, target) || !file.set_mode(0644) || !file.write(bytes.data(), bytes.size())) return false;
  return file.commit(target, platform::Placing::replace) == platform::CommitResult::ok;
}

}  // namespace hashcheck
