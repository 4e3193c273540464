#include "testing/openssl_program.h"

#include <fstream>

namespace testing_support {

void write_gost_engine_configuration(const std::string& path) {
  std::ofstream(path) << "openssl_conf = openssl_init\n[openssl_init]\nengines = engine_section\n"
                         "[engine_section]\ngost = gost_section\n[gost_section]\nengine_id = gost\n"
                         "default_algorithms = ALL\n";
}

ProgramRun run_openssl_with_engine(const std::string& configuration, const std::vector<std::string>& arguments) {
  write_gost_engine_configuration(configuration);
  std::vector<std::string> command = {"env", "OPENSSL_CONF=" + configuration, "openssl"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_program_with_errors(command);
}

}  // namespace testing_support
