// A progress callback for tests: it logs every (done, total) and cancels
// (28) at the call the test names.
#pragma once

#include <utility>
#include <vector>

#include "core/result_codes.h"

struct ProgressLog {
  std::vector<std::pair<int, int>> calls;
  int cancel_at = -1;  // the call (from 0) that answers 28
};

inline int log_progress(void* user, int done, int total) {
  auto* log = static_cast<ProgressLog*>(user);
  log->calls.emplace_back(done, total);
  return static_cast<int>(log->calls.size()) - 1 == log->cancel_at ? CR_ERR_CANCELLED : 0;
}
