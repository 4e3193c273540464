// The checker's run: the self-test, the command line, per-file or list
// mode, the exit code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/hashcheck/hash_engine.h"

namespace hashcheck {

// Exit codes.
enum ExitCode : int {
  exit_ok = 0,
  exit_mismatch = 1,     // a hash differs, or any error in per-file mode
  exit_not_found = 2,    // a file or the list could not be found, sized or opened
  exit_format = 3,       // a malformed hash, no stream-hash line, the outfile not created
  exit_usage = 100,      // usage, options, no files found, overwrite refused
  exit_self_test = 200,  // the engine failed its self-test
};

// The console: texts in UTF-8, whether it is a console or a terminal (the
// percentage is drawn only there), one typed character (-1 at the end).
class ConsoleOut {
 public:
  virtual ~ConsoleOut() = default;
  virtual void write(const std::string& utf8) = 0;
  virtual bool is_terminal() = 0;
  virtual int read_char() = 0;
};

ConsoleOut& system_console_out();

// `arguments` without the program's name; `raw_arguments` the command line
// after the program's name, as per-file mode reads it.
int run(const std::vector<std::wstring>& arguments, const std::wstring& raw_arguments, ConsoleOut& console,
        HashEngine& engine);

}  // namespace hashcheck
