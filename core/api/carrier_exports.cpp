// Raw pages of a context's carrier: the three-page read, the ROM
// identifier, the control-value page and the key slots. The control-value
// and key-slot exports take no context: they work on the carrier of the
// most recent cr_init's context.
#include <cstdint>

#include "core/api/call_frame.h"
#include "core/api/carrier_arguments.h"
#include "core/api/context.h"
#include "core/carrier/context_carrier.h"
#include "core/carrier/raw_pages.h"
#include "core/cr_api.h"
#include "core/result_codes.h"

namespace {

using core::carrier_of;

core::ContextNeeds needs_carrier() {
  core::ContextNeeds needs;
  needs.carrier = true;
  return needs;
}

}  // namespace

extern "C" {

CR_EXPORT cr_result cr_read_three_tm_page(cr_handle context, void* buffer) {
  core::CallFrame frame;
  if (!frame.take_context(context, needs_carrier()).ok()) return frame.result();
  core::ContextCarrier carrier = carrier_of(frame.context());
  return core::read_three_tm_page(carrier, static_cast<std::uint8_t*>(buffer));
}

CR_EXPORT cr_result cr_get_tm_number(cr_handle context, void* buffer, int* length) {
  // Its own order: the caller's buffers before the library's state, and
  // CR_ERR_NOT_INIT for a handle that leads to no live context.
  if (buffer == nullptr || length == nullptr) return CR_ERR_PARAM;
  core::CallFrame frame;
  cr_result result = frame.take_context(context, needs_carrier()).result();
  if (result == CR_ERR_HANDLE || result == CR_ERR_OBJECT) result = CR_ERR_NOT_INIT;
  if (result != CR_OK) {
    *length = 0;
    return result;
  }
  core::ContextCarrier carrier = carrier_of(frame.context());
  return core::get_tm_number(carrier, static_cast<std::uint8_t*>(buffer), length);
}

CR_EXPORT cr_result cr_read_tm(void* buffer, int* size) {
  core::CallFrame frame;
  if (!frame.take_last_context(needs_carrier()).check(buffer != nullptr && size != nullptr).ok()) return frame.result();
  core::ContextCarrier carrier = carrier_of(frame.context());
  return core::read_tm(carrier, static_cast<std::uint8_t*>(buffer), size);
}

CR_EXPORT cr_result cr_write_tm(void* data, int size) {
  core::CallFrame frame;
  if (!frame.take_last_context(needs_carrier()).check(data != nullptr).ok()) return frame.result();
  core::ContextCarrier carrier = carrier_of(frame.context());
  return core::write_tm(carrier, static_cast<std::uint8_t*>(data), size);
}

CR_EXPORT cr_result cr_read_tmkey(void* buffer, int* size) {
  core::CallFrame frame;
  if (!frame.take_last_context(needs_carrier()).check(buffer != nullptr && size != nullptr).ok()) return frame.result();
  core::ContextCarrier carrier = carrier_of(frame.context());
  return core::read_tmkey(carrier, static_cast<std::uint8_t*>(buffer), size);
}

CR_EXPORT cr_result cr_write_tmkey(const void* record, int size) {
  core::CallFrame frame;
  if (!frame.take_last_context(needs_carrier()).check(record != nullptr).ok()) return frame.result();
  core::ContextCarrier carrier = carrier_of(frame.context());
  return core::write_tmkey(carrier, static_cast<const std::uint8_t*>(record), size);
}

}  // extern "C"
