#include "testing/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_support {

namespace {

enum class StandardError { kInherited, kDiscarded, kInOutput };

ProgramRun run_with(const std::vector<std::string>& arguments, const std::string& input, StandardError errors) {
  ProgramRun run;
  if (arguments.empty()) return run;
  // The input goes through a file: a pipe could fill before the program reads.
  char input_path[] = "/tmp/zarn-input-XXXXXX";
  const int input_fd = mkstemp(input_path);
  if (input_fd < 0) return run;
  unlink(input_path);
  if (write(input_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()) ||
      lseek(input_fd, 0, SEEK_SET) != 0) {
    close(input_fd);
    return run;
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
  posix_spawn_file_actions_addclose(&actions, input_fd);
  if (errors == StandardError::kDiscarded)
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  else if (errors == StandardError::kInOutput)
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  close(input_fd);
  if (spawned == 0) {
    char buffer[4096];
    for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
      run.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipe_ends[0]);
  if (spawned != 0) return run;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.code = WEXITSTATUS(status);
  return run;
}

}  // namespace

ProgramRun run_program(const std::vector<std::string>& arguments, bool quiet) {
  return run_program_with_input(arguments, std::string(), quiet);
}

ProgramRun run_program_with_input(const std::vector<std::string>& arguments, const std::string& input, bool quiet) {
  return run_with(arguments, input, quiet ? StandardError::kDiscarded : StandardError::kInherited);
}

ProgramRun run_program_with_errors(const std::vector<std::string>& arguments) {
  return run_with(arguments, std::string(), StandardError::kInOutput);
}

int start_program(const std::vector<std::string>& arguments, const std::string& extra_environment) {
  if (arguments.empty()) return -1;
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
  envp.push_back(const_cast<char*>(extra_environment.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return static_cast<int>(pid);
}

void stop_program(int pid) {
  if (pid <= 0) return;
  kill(static_cast<pid_t>(pid), SIGTERM);
  int status = 0;
  waitpid(static_cast<pid_t>(pid), &status, 0);
}

int start_virtual_token(const std::string& token_program, int port, const std::string& carrier_folder,
                        const std::string& sim_folder) {
  const std::string ready = sim_folder + "/ready-" + std::to_string(port);
  std::filesystem::remove(ready);
  int pid = start_program({token_program, "--port", std::to_string(port), "--carrier", carrier_folder, "--ready",
                           ready, "--wait", "20"},
                          "ZARN_CARRIER_SIM=" + sim_folder);
  if (pid < 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (std::filesystem::exists(ready)) return pid;
  stop_program(pid);
  return -1;
}

std::vector<std::string> output_lines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace testing_support
