// The checks every export runs before its worker: the library is
// initialised, the handle is known and of the expected kind, and the
// context it belongs to is taken for the length of the call.
#pragma once

#include <cstdint>

#include "core/api/context.h"
#include "core/core_object.h"
#include "core/cr_api.h"

namespace core {

// What a worker needs of its context; missing ones give 11110, 11111, 11112.
struct ContextNeeds {
  bool carrier = false;
  bool generator = false;
  bool main_key = false;
};

// Finds a handle's object: 33 when the handle is unknown.
cr_result find_object(cr_handle handle, CoreObject** object, std::uint32_t* tag);

// 34 when the object is of another kind than `expected` or its marker is gone.
cr_result check_kind(const CoreObject* object, std::uint32_t tag, std::uint32_t expected);

// Finds a typed object in one step: 33 unknown, 34 another kind or invalid.
template <typename T>
cr_result find_typed(cr_handle handle, std::uint32_t expected, T** object) {
  CoreObject* found = nullptr;
  std::uint32_t tag = 0;
  cr_result result = find_object(handle, &found, &tag);
  if (result == 0) result = check_kind(found, tag, expected);
  *object = result == 0 ? static_cast<T*>(found) : nullptr;
  return result;
}

// Registers a new object under `tag`. When the table cannot take it, the
// object is released and the result is 1 with *out = 0: a handle of 0
// never comes back with a success.
cr_result register_object(CoreObject* object, std::uint32_t tag, cr_handle* out);

// Finds and unregisters an object of the expected kind in one step under
// the table lock: 33 unknown, 34 another kind or dead. The caller then owns
// (and releases) the object.
cr_result unregister_object(cr_handle handle, std::uint32_t expected, CoreObject** object);

// Holds a context's busy flag for one call and clears it when it ends.
class BusyContext {
 public:
  BusyContext() = default;
  ~BusyContext();
  BusyContext(const BusyContext&) = delete;
  BusyContext& operator=(const BusyContext&) = delete;

  // Takes the busy flag of the context behind `handle`: the context itself,
  // or the one that owns the key, network key or base. While another call
  // holds the flag it waits in 10 ms steps, or answers 10 when the
  // context's no-wait flag is set. The handle is looked up again on every
  // turn, so a context released meanwhile gives 34. A code of 11110, 11111
  // or 11112 still leaves the flag taken (and cleared by the destructor).
  cr_result take(cr_handle handle, std::uint32_t expected_tag, ContextNeeds needs);

  // The call released its own context (cr_uninit): nothing to clear.
  void context_released() {
    object_ = nullptr;
    context_ = nullptr;
  }

  CoreObject* object() const { return object_; }
  cr_context* context() const { return context_; }

 private:
  CoreObject* object_ = nullptr;
  cr_context* context_ = nullptr;
};

}  // namespace core
