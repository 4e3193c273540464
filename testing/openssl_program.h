// The openssl program with OpenSSL's GOST engine for every algorithm
// (POSIX only). `openssl cms` and `crl` take no -engine, so the engine is
// loaded by a configuration file, as testing/gost_pki/engine_conf.sh writes
// it for the fixture scripts.
#pragma once

#include <string>
#include <vector>

#include "testing/program_run.h"

namespace testing_support {

// Writes the configuration that loads the engine to `path`.
void write_gost_engine_configuration(const std::string& path);

// Runs openssl with `arguments` under the configuration written to
// `configuration` first; its standard error is in the output.
ProgramRun run_openssl_with_engine(const std::string& configuration, const std::vector<std::string>& arguments);

}  // namespace testing_support
