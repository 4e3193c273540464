/*
 * Appends entries to a log file, opening and closing it for each one. A call formats its text,
 * line_of converts it and picks the line's form, and write_v puts the result in the file. Nothing
 * is written until configure enables the log, and a file that cannot be opened drops the entry
 * silently.
 */
#include "common/operation_log.h"

#include "common/formatted_text.h"

#include <cstdio>
#include <vector>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace common {
namespace {

constexpr int open_attempts = 3;

std::tm local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
#ifdef _WIN32
  localtime_s(&parts, &now);
#else
  localtime_r(&now, &parts);
#endif
  return parts;
}


}  // namespace

std::string ctime_text(const std::tm& time) {
  static const char days[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // An out-of-range weekday or month falls back to the first name, so the tables are not read past
  // their ends.
  const int day = time.tm_wday >= 0 && time.tm_wday < 7 ? time.tm_wday : 0;
  const int month = time.tm_mon >= 0 && time.tm_mon < 12 ? time.tm_mon : 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days[day], months[month], time.tm_mday,
                time.tm_hour, time.tm_min, time.tm_sec, time.tm_year + 1900);
  return text;
}

void OperationLog::configure(bool enabled, const std::string& path, std::size_t entry_cut, LogLineForm lines) {
  enabled_ = enabled;
  path_ = path;
  entry_cut_ = entry_cut;
  lines_ = lines;
}

std::string OperationLog::line_of(const std::string& text) const {
  std::string ansi = platform::from_wide(platform::to_wide(text, platform::CodePage::utf8), platform::CodePage::cp1251);
  // The cut comes after the conversion, so it counts 1251 bytes, one per Cyrillic letter, and the
  // leading marker is included. The indent, heading and newline are added on top.
  if (ansi.size() > entry_cut_) ansi.resize(entry_cut_);
  if (!ansi.empty() && ansi[0] == '-') return lines_.detail_indent + ansi.substr(1) + "\n";
  if (!ansi.empty() && ansi[0] == '+' && lines_.summary_lines) return "\t" + ansi.substr(1) + "\n";
  // The clock is read only for headed entries; detail and summary lines have already returned.
  const std::tm now = time_source_ ? time_source_() : local_now();
  return "\n" + ctime_text(now) + "\t" + ansi + "\n";
}

void OperationLog::write(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  write_v(format, arguments);
  va_end(arguments);
}

void OperationLog::write_v(const char* format, std::va_list arguments) {
  if (!enabled_ || format == nullptr) return;
  const std::string line = line_of(formatted_v(format, arguments));
  const std::wstring path = platform::to_wide(path_, platform::CodePage::utf8);
  // Done before opening, as a read-only file would refuse the append.
  platform::clear_read_only(path);
  std::FILE* file = nullptr;
  // The attempts follow each other without a pause. Binary append keeps "\n" as one byte and adds
  // at the file's end.
  for (int attempt = 0; attempt < open_attempts && file == nullptr; ++attempt) file = platform::open_file(path, "ab");
  if (file == nullptr) return;
  // One buffer big enough for the whole line: one write at the close.
  std::vector<char> buffer(line.size() + 64);
  // The buffer must be set before any output and must outlive fclose, which flushes it.
  std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
  std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
}

OperationLog& operation_log() {
  static OperationLog log;
  return log;
}

void log_message(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  operation_log().write_v(format, arguments);
  va_end(arguments);
}

}  // namespace common
