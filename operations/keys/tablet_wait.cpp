/*
 * Polls the core for a carrier's number at short intervals and turns the outcome into one message
 * and a KeyResult. wait_for_tablet leaves the looping to poll_carrier and only translates its
 * code, with result_cancelled (-1) telling a stopped wait from a driver fault.
 */
#include "operations/keys/tablet_wait.h"

#include <cstring>

namespace operations {

int poll_carrier(const binding::CoreTable& core, cr_handle context, Prompter& prompter, unsigned char* number, int size,
                 bool unreadable_waits) {
  for (;;) {
    std::memset(number, 0, static_cast<std::size_t>(size));
    // The core gets a pointer to it and may change it, so each ask starts again from the full
    // size.
    int length = size;
    const int result = core.cr_get_tm_number(context, number, &length);
    if (result == 0) return 0;
    // Looked at only after a failed ask: a number that arrives wins over a cancel, and a cancel
    // wins over a driver fault from the same round.
    if (prompter.cancel_requested()) return result_cancelled;
    if (result != CR_ERR_NO_TM && !(unreadable_waits && result == CR_ERR_READ_TM)) return result;
    prompter.pause(carrier_poll_ms);
  }
}

KeyResult wait_for_tablet(const binding::CoreTable& core, cr_handle context, Prompter& prompter,
                          const TabletWaitTexts& texts, unsigned char* number, int size) {
  const int result = poll_carrier(core, context, prompter, number, size, false);
  if (result == result_cancelled) {
    prompter.tell(texts.cancelled);
    return {KeyEnd::cancelled, 0};
  }
  if (result != 0) {
    prompter.tell(fill_text(texts.driver_fault, {std::to_string(result)}));
    return {KeyEnd::failed, result};
  }
  prompter.tell(texts.attached);
  return {};
}

}  // namespace operations
