// Waiting for a tablet or the token: the core is asked for the carrier's
// number until one answers or the user stops the wait through the
// program's prompter.
#pragma once

#include <string>

#include "core/binding/core_table.h"
#include "core/result_codes.h"
#include "operations/keys/key_result.h"
#include "operations/keys/prompter.h"

namespace operations {

constexpr int result_cancelled = -1;
constexpr unsigned carrier_poll_ms = 10;

// Asks for the number of the carrier in `context` until one answers: 0
// with it in `number` (zeroed before each ask), result_cancelled when the
// user stops the wait, or the first other answer than "no carrier"
// (CR_ERR_NO_TM; CR_ERR_READ_TM too when `unreadable_waits`).
int poll_carrier(const binding::CoreTable& core, cr_handle context, Prompter& prompter, unsigned char* number, int size,
                 bool unreadable_waits);

struct TabletWaitTexts {
  std::string cancelled;     // the user stopped the wait
  std::string driver_fault;  // {}: the driver's code
  std::string attached;      // the carrier answered
};

// poll_carrier for a key on the carrier, with its texts: done, cancelled,
// or failed with the driver's code.
KeyResult wait_for_tablet(const binding::CoreTable& core, cr_handle context, Prompter& prompter,
                          const TabletWaitTexts& texts, unsigned char* number, int size);

}  // namespace operations
