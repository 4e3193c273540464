// The one outer check every export runs before its worker, step by step in
// the order the export answers them: the library is initialised, the
// caller's arguments are right, each handle is known and of the expected
// kind with its marker, and the context the work belongs to is taken for
// the length of the call.
//
// Each step runs only while every step before it passed; the first code
// other than CR_OK is the export's answer. Every object a step finds is
// held until the frame ends, so a close or cr_uninit on another thread
// never frees it under the call: the call either found the object first
// and works on it, or it answers CR_ERR_HANDLE / CR_ERR_OBJECT.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/api/context.h"
#include "core/core_object.h"
#include "core/cr_api.h"
#include "core/result_codes.h"

namespace core {

// What a worker needs of its context: CR_ERR_NO_CARRIER, CR_ERR_NO_RNG and
// CR_ERR_NO_GKUZ when it is missing (the busy flag then stays taken until
// the frame ends).
struct ContextNeeds {
  bool carrier = false;
  bool generator = false;
  bool main_key = false;
};

class CallFrame {
 public:
  // CR_ERR_NOT_INIT before the library's start-up.
  CallFrame();
  // Clears the busy flag this call took and lets go of the objects it found.
  ~CallFrame();
  CallFrame(const CallFrame&) = delete;
  CallFrame& operator=(const CallFrame&) = delete;

  // A check of the caller's arguments: `code` when they are not right.
  CallFrame& check(bool right, cr_result code = CR_ERR_PARAM);

  // A code of the export's own checks: the answer when it is not CR_OK.
  CallFrame& check_result(cr_result code) { return check(code == CR_OK, code); }

  // A caller's size that must reach `needed`: otherwise `needed` is
  // written into it and the answer is CR_ERR_BUFFER.
  CallFrame& room(int* size, int needed);

  // Looks the handle up under the table lock, reading the object's tag and
  // marker there, and holds the object: CR_ERR_HANDLE when unknown.
  CallFrame& find(cr_handle handle);

  // The object found last has the tag `kind` and its marker: otherwise
  // `wrong` (CR_ERR_OBJECT unless the export answers otherwise).
  CallFrame& expect(std::uint32_t kind, cr_result wrong = CR_ERR_OBJECT);

  // The object found last still has its marker, whatever its kind.
  CallFrame& alive(cr_result dead);

  CallFrame& find(cr_handle handle, std::uint32_t kind) { return find(handle).expect(kind); }

  // Takes the busy flag of the context the object found last belongs to
  // (the object itself when it is a context): CR_ERR_HANDLE for an object of
  // no context. While another call holds the flag it waits in 10 ms steps,
  // or answers CR_ERR_BUSY when the context's no-wait flag is set; an object
  // closed or released meanwhile gives CR_ERR_OBJECT. Then the needs.
  CallFrame& take(ContextNeeds needs = {});

  // find, expect a context, take.
  CallFrame& take_context(cr_handle context, ContextNeeds needs = {});

  // The same for the context of the most recent cr_init (exports without a
  // context argument).
  CallFrame& take_last_context(ContextNeeds needs = {});

  // Takes the object found last out of the handle table; it is freed when
  // this frame (and any other call that holds it) ends. CR_ERR_HANDLE when
  // another call closed it first.
  CallFrame& unregister();

  cr_result result() const { return result_; }
  bool ok() const { return result_ == CR_OK; }

  // The objects found, in the order the steps found them.
  template <typename T>
  T& object(std::size_t index = 0) const {
    return *static_cast<T*>(found_[index].object);
  }
  // The tag of the object found last, as read under the table lock.
  std::uint32_t tag() const { return found_count_ > 0 ? found_[found_count_ - 1].tag : 0; }

  // The context whose busy flag this call holds.
  cr_context& context() const { return *context_; }

 private:
  struct Found {
    cr_handle handle = 0;
    CoreObject* object = nullptr;
    std::uint32_t tag = 0;
    bool valid = false;
  };
  static constexpr std::size_t max_found = 3;

  const Found* last() const { return found_count_ > 0 ? &found_[found_count_ - 1] : nullptr; }
  // One turn of take() under the table lock: CR_OK with the flag taken,
  // CR_ERR_BUSY for a flag held by another call, or the code to answer.
  cr_result try_take(const Found& found, bool* no_wait);

  cr_result result_ = CR_OK;
  Found found_[max_found];
  std::size_t found_count_ = 0;
  cr_context* context_ = nullptr;
};

// Registers a new object under `tag`; the table takes over its maker's
// hold. When the table cannot take it, the object is released and the
// result is CR_ERR_NO_MEMORY with *out = 0: a handle of 0 never comes back
// with a success.
cr_result register_object(CoreObject* object, std::uint32_t tag, cr_handle* out);

}  // namespace core
