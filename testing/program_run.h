// Runs a program for a test (POSIX only): started with an argument list,
// never through a shell, its standard output captured.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ProgramRun {
  int code = -1;       // the exit code; -1 when it could not start or did not exit
  std::string output;  // everything it wrote to standard output
};

// arguments[0] is the program (looked up on PATH when it has no '/').
// Standard error is discarded when `quiet`.
ProgramRun run_program(const std::vector<std::string>& arguments, bool quiet = false);

// The output's lines, without their line ends.
std::vector<std::string> output_lines(const std::string& output);

}  // namespace testing_support
