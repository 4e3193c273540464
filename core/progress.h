// The progress reports of long file operations, through the context's
// callback.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/cr_api.h"
#include "core/result_codes.h"

namespace core {

struct Progress {
  cr_progress_callback callback = nullptr;
  void* argument = nullptr;

  // Reports `done` of `total` bytes; true when the callback cancelled (28).
  // Totals above 2,000,000,000 are reported in units of 10,000,000 bytes.
  bool cancelled(std::int64_t done, std::int64_t total) const {
    if (callback == nullptr) return false;
    if (total > 2000000000) {
      done /= 10000000;
      total /= 10000000;
    }
    const auto as_int = [](std::int64_t value) { return static_cast<int>(std::min<std::int64_t>(value, INT_MAX)); };
    return callback(argument, as_int(done), as_int(total)) == CR_ERR_CANCELLED;
  }
};

}  // namespace core
