// How a key step ended: done, or why not, with the crypto core's code where
// one answered. The steps never end the process; each program maps these
// to its exit codes or boxes.
#pragma once

namespace operations {

enum class KeyEnd {
  done,
  cancelled,  // the user stopped a wait or a prompt
  setup,      // the settings point at a file that is missing or not removable
  no_driver,  // the carrier's driver is not there
  refused,    // no right password, or the generator is not keyed
  failed,     // `code` says why (0 when the core gave no code)
};

struct KeyResult {
  KeyEnd end = KeyEnd::done;
  int code = 0;
  bool done() const { return end == KeyEnd::done; }
};

}  // namespace operations
