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

// The same, with `input` on its standard input (then closed).
ProgramRun run_program_with_input(const std::vector<std::string>& arguments, const std::string& input,
                                  bool quiet = false);

// The same with its standard error in the output too (for programs that
// report there, such as openssl's "verify OK").
ProgramRun run_program_with_errors(const std::vector<std::string>& arguments);

// Starts a program in the background with one more environment entry
// ("NAME=value"); its process id, or -1.
int start_program(const std::vector<std::string>& arguments, const std::string& extra_environment);

// Stops a program started in the background (SIGTERM) and reaps it.
void stop_program(int pid);

// Starts the virtual token `token_program` on vpcd's `port` with the
// carrier in `carrier_folder` (simulated carriers under `sim_folder`) and
// waits up to 20 s until it says it is connected; its process id, or -1.
int start_virtual_token(const std::string& token_program, int port, const std::string& carrier_folder,
                        const std::string& sim_folder);

// The output's lines, without their line ends.
std::vector<std::string> output_lines(const std::string& output);

}  // namespace testing_support
