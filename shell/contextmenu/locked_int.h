// An int that the waiting thread and a worker share, read and written only
// inside the module's lock.
#pragma once

#include "platform/lock.h"

namespace contextmenu {

// The module's one lock for the run's shared ints.
platform::Lock& module_lock();

class LockedInt {
 public:
  explicit LockedInt(int value = 0) : value_(value) {}
  void set(int value) {
    platform::LockGuard guard(module_lock());
    value_ = value;
  }
  // Sets `value` and gives the value it replaced.
  int exchange(int value) {
    platform::LockGuard guard(module_lock());
    const int old = value_;
    value_ = value;
    return old;
  }
  int get() const {
    platform::LockGuard guard(module_lock());
    return value_;
  }

 private:
  int value_;
};

}  // namespace contextmenu
