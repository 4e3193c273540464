/*
 * Keeps one process-wide atomic flag, unset until something stores to it.
 */
#include "core/generator/generator_status.h"

namespace core {

std::atomic<bool>& generator_seeded() {
  static std::atomic<bool> seeded{false};
  return seeded;
}

}  // namespace core
