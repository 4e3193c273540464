// The operation log: one entry per call, appended to the log file in
// Windows-1251 by opening, writing once and closing, so that the suite's
// other programs can append to the same file between entries. The first
// character of the format picks the line's kind:
//   '-'  a detail line:   "\t\t<text>\n" (without the '-')
//   '+'  a summary line:  "\t<text>\n"   (without the '+')
//   else a headed entry:  "\n<ctime heading>\t<text>\n"
// (the console's form; a program may give its own indent of detail lines
// and have no summary lines).
// The formatted text (UTF-8, as every text inside the programs) is cut to
// the bytes a program's entry buffer holds in 1251: 1023 for the console's
// 1024-byte buffer unless the program configures its own.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <ctime>
#include <functional>
#include <string>

namespace common {

// Local time now; tests give a fixed one.
using LocalTimeSource = std::function<std::tm()>;

// How a program writes the lines that follow an entry's heading.
struct LogLineForm {
  const char* detail_indent;  // before the text of a '-' line
  bool summary_lines;         // '+' starts a summary line; else such a text is a headed entry
};
inline constexpr LogLineForm console_log_lines{"\t\t", true};

class OperationLog {
 public:
  static constexpr std::size_t console_entry_cut = 1023;

  // Logging is off until configured with `enabled` set. `entry_cut`: the
  // most bytes of 1251 text one entry keeps.
  void configure(bool enabled, const std::string& path, std::size_t entry_cut = console_entry_cut,
                 LogLineForm lines = console_log_lines);
  void set_time_source(LocalTimeSource source) { time_source_ = std::move(source); }

  void write(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  void write_v(const char* format, std::va_list arguments);

  // The whole line an entry makes, in 1251, as it is appended.
  std::string line_of(const std::string& text) const;

 private:
  bool enabled_ = false;
  std::string path_;
  std::size_t entry_cut_ = console_entry_cut;
  LogLineForm lines_ = console_log_lines;
  LocalTimeSource time_source_;
};

// The run-time library's ctime form: "Thu Dec 17 10:12:06 2026\n".
std::string ctime_text(const std::tm& time);

// The program's own log, and the call its operations log through.
OperationLog& operation_log();
void log_message(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace common
