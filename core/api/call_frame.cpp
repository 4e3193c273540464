/*
 * Turns handles into held objects under the table lock, then uses a context's busy flag to let one
 * call at a time work on it. find() appends to found_, and expect(), alive(), take() and
 * unregister() read its newest entry, so a find() has to come before them in the chain. take()
 * sleeps between tries with the table lock released, so the call that holds the flag can still
 * look up and close handles.
 */
#include "core/api/call_frame.h"

#include "core/api/handle_table.h"
#include "core/api/library_state.h"
#include "core/generator/generator_status.h"
#include "platform/lock.h"

namespace core {

CallFrame::CallFrame() : result_(library_initialised() ? CR_OK : CR_ERR_NOT_INIT) {}

CallFrame::~CallFrame() {
  // context_ is set only by the call that won the flag, so a frame that ended in CR_ERR_BUSY
  // leaves the other call's flag alone. The flag is cleared while this frame's holds are still in
  // place.
  if (context_ != nullptr) context_->busy.store(0, std::memory_order_release);
  // The latest finds go first: a key found after its context lets go before it.
  while (found_count_ > 0) found_[--found_count_].object->let_go();
}

CallFrame& CallFrame::check(bool right, cr_result code) {
  if (ok() && !right) result_ = code;
  return *this;
}

CallFrame& CallFrame::room(int* size, int needed) {
  // The size is read without a null test, so a check() of the pointer belongs earlier in the
  // chain; once that fails, ok() skips the read.
  if (ok() && *size < needed) {
    *size = needed;
    result_ = CR_ERR_BUFFER;
  }
  return *this;
}

CallFrame& CallFrame::find(cr_handle handle) {
  if (!ok()) return *this;
  Found found;
  found.handle = handle;
  {
    platform::LockGuard guard(table_lock());
    found.object = handle_table().find(handle, &found.tag);
    if (found.object != nullptr) {
      found.valid = found.object->valid();
      // The hold is taken before the lock is released; otherwise a close on another thread could
      // free the object between the lookup and its first use.
      found.object->hold();
    }
  }
  if (found.object == nullptr) {
    result_ = CR_ERR_HANDLE;
  } else {
    found_[found_count_++] = found;
  }
  return *this;
}

CallFrame& CallFrame::expect(std::uint32_t kind, cr_result wrong) {
  if (ok() && (last()->tag != kind || !last()->valid)) result_ = wrong;
  return *this;
}

CallFrame& CallFrame::alive(cr_result dead) {
  if (ok() && !last()->valid) result_ = dead;
  return *this;
}

cr_result CallFrame::try_take(const Found& found, bool* no_wait) {
  // Under the table lock an object still in the table cannot be released,
  // nor can the context it belongs to: cr_uninit and the closes take them
  // out under this lock, and only while holding the context's busy flag.
  platform::LockGuard guard(table_lock());
  // The handle is looked up again on each try because the object may have been closed during the
  // wait. Comparing pointers also catches a handle that now leads to another object.
  if (handle_table().find(found.handle) != found.object || !found.object->valid()) return CR_ERR_OBJECT;
  cr_context* context = found.tag == CR_HANDLE_CONTEXT ? static_cast<cr_context*>(found.object)
                                                       : found.object->owner();
  if (context == nullptr) return CR_ERR_HANDLE;
  if (!context->valid()) return CR_ERR_OBJECT;
  context->generator_seeded.store(generator_seeded().load() ? 1 : 0);
  int free_flag = 0;
  if (context->busy.compare_exchange_strong(free_flag, 1, std::memory_order_acq_rel)) {
    context_ = context;
    return CR_OK;
  }
  *no_wait = context->no_wait.load() != 0;
  return CR_ERR_BUSY;
}

CallFrame& CallFrame::take(ContextNeeds needs) {
  if (!ok()) return *this;
  for (;;) {
    bool no_wait = false;
    result_ = try_take(*last(), &no_wait);
    if (result_ != CR_ERR_BUSY || no_wait) break;
    platform::sleep_ms(10);
  }
  if (!ok()) return *this;
  const cr_context& context = *context_;
  // Either touch_memory or a token satisfies the carrier need. The first missing need decides the
  // code: a context without carrier and main key answers CR_ERR_NO_CARRIER when both are asked
  // for.
  if (needs.carrier && !context.touch_memory && !context.token) {
    result_ = CR_ERR_NO_CARRIER;
  } else if (needs.generator && !context.generator_seeded.load()) {
    result_ = CR_ERR_NO_RNG;
  } else if (needs.main_key && !context.main_key_loaded) {
    result_ = CR_ERR_NO_GKUZ;
  }
  return *this;
}

CallFrame& CallFrame::take_context(cr_handle context, ContextNeeds needs) {
  return find(context, CR_HANDLE_CONTEXT).take(needs);
}

CallFrame& CallFrame::take_last_context(ContextNeeds needs) { return take_context(last_context().load(), needs); }

CallFrame& CallFrame::unregister() {
  if (!ok()) return *this;
  const Found& found = *last();
  bool removed = false;
  {
    platform::LockGuard guard(table_lock());
    // Two calls may both have found the object before either closes it. The first removes the
    // entry; the second no longer finds it here, so the table's hold is let go only once.
    if (handle_table().find(found.handle) == found.object) removed = handle_table().remove(found.handle);
  }
  if (removed) {
    found.object->let_go();  // the table's hold; this frame's own goes at its end
  } else {
    result_ = CR_ERR_HANDLE;
  }
  return *this;
}

cr_result register_object(CoreObject* object, std::uint32_t tag, cr_handle* out) {
  cr_handle handle;
  {
    platform::LockGuard guard(table_lock());
    handle = handle_table().add(object, tag);
  }
  *out = handle;
  if (handle == 0) {
    if (object != nullptr) object->release();
    return CR_ERR_NO_MEMORY;
  }
  return CR_OK;
}

}  // namespace core
