#include "core/api/call_frame.h"

#include "core/api/handle_table.h"
#include "core/api/library_state.h"
#include "core/generator/generator_status.h"
#include "core/result_codes.h"
#include "platform/lock.h"

namespace core {

cr_result find_object(cr_handle handle, CoreObject** object, std::uint32_t* tag) {
  platform::LockGuard guard(table_lock());
  *object = handle_table().find(handle, tag);
  return *object != nullptr ? CR_OK : CR_ERR_HANDLE;
}

cr_result check_kind(const CoreObject* object, std::uint32_t tag, std::uint32_t expected) {
  if (tag != expected || !object->valid()) return CR_ERR_OBJECT;
  return CR_OK;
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

cr_result unregister_object(cr_handle handle, std::uint32_t expected, CoreObject** object) {
  *object = nullptr;
  platform::LockGuard guard(table_lock());
  std::uint32_t tag = 0;
  CoreObject* found = handle_table().find(handle, &tag);
  if (found == nullptr) return CR_ERR_HANDLE;
  cr_result result = check_kind(found, tag, expected);
  if (result != CR_OK) return result;
  handle_table().remove(handle);
  *object = found;
  return CR_OK;
}

BusyContext::~BusyContext() {
  if (context_ != nullptr) context_->busy.store(0, std::memory_order_release);
}

cr_result BusyContext::take(cr_handle handle, std::uint32_t expected_tag, ContextNeeds needs) {
  if (!library_initialised()) return CR_ERR_NOT_INIT;
  for (bool first_turn = true;; first_turn = false) {
    {
      // Under the table lock the context cannot be released: cr_uninit
      // removes it under this lock, and only while holding its busy flag.
      platform::LockGuard guard(table_lock());
      std::uint32_t tag = 0;
      CoreObject* object = handle_table().find(handle, &tag);
      if (object == nullptr) return first_turn ? CR_ERR_HANDLE : CR_ERR_OBJECT;
      if (check_kind(object, tag, expected_tag) != CR_OK) return CR_ERR_OBJECT;
      cr_context* context = tag == CR_HANDLE_CONTEXT ? static_cast<cr_context*>(object) : object->owner();
      if (context == nullptr) return CR_ERR_HANDLE;
      if (!context->valid()) return CR_ERR_OBJECT;
      context->generator_seeded.store(generator_seeded().load() ? 1 : 0);
      int free_flag = 0;
      if (context->busy.compare_exchange_strong(free_flag, 1, std::memory_order_acq_rel)) {
        object_ = object;
        context_ = context;
        if (needs.carrier && !context->touch_memory && !context->token) return CR_ERR_NO_CARRIER;
        if (needs.generator && !context->generator_seeded.load()) return CR_ERR_NO_RNG;
        if (needs.main_key && !context->main_key_loaded) return CR_ERR_NO_GKUZ;
        return CR_OK;
      }
      if (context->no_wait.load()) return CR_ERR_BUSY;
    }
    platform::sleep_ms(10);
  }
}

}  // namespace core
