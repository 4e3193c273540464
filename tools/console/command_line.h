// The tool's command line: switches of option letters ("/dpe", "-s",
// "/p=3"), and one file mask (two for key-base registration).
#pragma once

#include <string>
#include <vector>

#include "tools/console/settings.h"

namespace console {

constexpr std::size_t max_queued_modes = 100;
constexpr int default_deletion_limit = 10;

struct CommandLine {
  std::string queue;  // option letters in the order given
  bool sign = false, encrypt = false, decrypt = false, remove = false, count = false, check = false;
  int registration = 0;          // 0 none, 1 /a or /b, 2 /as or /bs
  bool certificates = false;     // set by /a, cleared by /b
  int deletion_limit = default_deletion_limit;  // N of /e=N
  int recipient = -1;            // N of /c=N; -1 when not given
  int base_slot = 0;             // 0-based slot of /p=N
  std::string file;              // the file mask every mode takes
  std::string key_mask;          // the earlier argument of registration
  bool help = false;             // /h, or no arguments at all
};

struct ParseOutcome {
  int code = 0;          // 0, or the code the run ends with
  std::string message;   // what to print before ending
};

// Reads the arguments (without the program's name). The settings give the
// default slot of /p; /a and /b clear use_sertif, extsgn and extsgn_check.
ParseOutcome parse_command_line(const std::vector<std::string>& arguments, ToolSettings& settings,
                                CommandLine& line);

// The help text with the default base number.
std::string help_text(const ToolSettings& settings);

// The plan printed when more than one letter is queued.
std::string plan_text(const CommandLine& line);

}  // namespace console
