// Stand-ins for the core's objects, for tests of the handle machinery.
#pragma once

#include "core/api/context.h"
#include "core/core_object.h"

namespace core_test {

// An object owned by a context (a key, network key or base) that records
// its release.
struct OwnedObject final : CoreObject {
  explicit OwnedObject(cr_context* context, int* released = nullptr) : context(context), released(released) {}
  cr_context* owner() const override { return context; }
  void release() override {
    if (released != nullptr) ++*released;
    marker = 0;
    delete this;
  }
  cr_context* context;
  int* released;
};

// An object of no context (a hash object or public key).
struct LooseObject final : CoreObject {
  void release() override {
    marker = 0;
    delete this;
  }
};

}  // namespace core_test
