#include "platform/file_faults.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<int> armed_step{-1};
std::atomic<int> calls_left{0};
std::atomic<bool> fired{false};

}  // namespace

void file_fault_arm(FileStep step, int nth) {
  armed_step = -1;
  fired = false;
  calls_left = nth;
  if (nth > 0) armed_step = static_cast<int>(step);
}

void file_fault_disarm() { file_fault_arm(FileStep::write, 0); }

bool file_fault_fired() { return fired; }

bool file_fault_due(FileStep step) {
  if (armed_step.load(std::memory_order_relaxed) != static_cast<int>(step)) return false;
  if (calls_left.fetch_sub(1) != 1) return false;
  armed_step = -1;
  fired = true;
  return true;
}

}  // namespace platform
