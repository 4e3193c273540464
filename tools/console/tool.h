// One run of the console tool: the banner, the settings, the probe of the
// crypto core, the command line, the plan, the context and keys, the queue
// of modes and the exit code. The modes and the key steps come from a table
// of handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/console/cert_store.h"
#include "tools/console/cms_chain.h"
#include "tools/console/command_line.h"
#include "tools/console/console_io.h"
#include "tools/console/settings.h"

namespace console {

class Tool;

// A mode returns its result code; it may also end the run (exit_with_code).
using ModeHandler = std::function<int(Tool&)>;
using StepHandler = std::function<void(Tool&)>;

struct ModeHandlers {
  StepHandler open_context;    // the context, with the main key when needed
  StepHandler load_sign_key;   // with /s
  StepHandler load_crypt_key;  // with /c or /d
  // By option letter: a b c d e n p s.
  std::map<char, ModeHandler> modes;
};

// The handlers of this build: modes that are not built yet have none, and a
// run that queues one of them ends with 100 before the context is opened.
ModeHandlers built_handlers();

// The end of a run: what exit_with_code and the early ends throw.
struct ToolExit {
  int code;
};

class Tool {
 public:
  Tool(ConsoleIo& io, const ModeHandlers& handlers) : io_(io), handlers_(handlers) {}

  // The whole run; the exit code.
  int run(const std::vector<std::string>& arguments);

  // printf-like output to the console.
  void print(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  void write(const std::string& text) { io_.write(text); }

  // Closes the key and the context, prints the code line unless the code
  // is 0 and ends the run.
  [[noreturn]] void exit_with_code(int code);

  // Runs `each` for every ordinary file matching `mask`, in name order, the
  // list taken before the first, printing `heading` once there is a match;
  // none: the "not found" line and code 12.
  void walk_mask(const std::string& mask, const std::function<void(const std::string& path)>& each,
                 const std::string& heading = std::string());

  ToolSettings settings;
  CommandLine line;
  std::intptr_t context = 0;     // crypto-core context, 0 when not open
  std::intptr_t sign_key = 0;    // signature key, 0 when not loaded
  std::intptr_t net_key = 0;     // network key, 0 when not loaded; goes with the context
  std::string signer_id;         // the signer's key identifier
  bool control_value_checked = false;  // once per run
  int count_delete_result = -1;  // /n and /e share one pass
  int not_encrypted = 0;         // files /d could not decrypt
  CertificateStore user_certificates;  // with use_sertif, from path_user_cert
  bool cms_signing = false;      // the key was loaded for CMS signatures
  CmsChain cms_chain;            // the signer's chain of the last CMS check

  ConsoleIo& io() { return io_; }

 private:
  void probe_core();
  int run_queue();
  void count_down();

  ConsoleIo& io_;
  const ModeHandlers& handlers_;
};

// In-process entry: the run with the given console and handlers.
int run(const std::vector<std::string>& arguments, ConsoleIo& io, const ModeHandlers& handlers);

}  // namespace console
