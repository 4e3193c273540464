// The copy of the administrators' control value kept on their carrier: 32
// bytes in a file on the diskette in A:, or on a tablet or the token (read
// in a context of its own), to compare with the value computed from the
// base (control_value.h).
#pragma once

#include <string>

#include "core/binding/core_table.h"
#include "operations/keys/control_value.h"
#include "operations/keys/prompter.h"

namespace operations {

struct StoredValueTexts {
  std::string insert_diskette;     // the file does not open: asks for it
  std::string open_failed;         // it still does not open
  std::string log_open_failed;
  std::string read_failed;         // fewer than 32 bytes
  std::string log_read_failed;     // {}: the computed value's log lines
  std::string attach_tablet;       // before the wait for the carrier
  std::string wait_over;           // after the wait, however it ended
  std::string wrong_family;        // {}: the carrier's family code
  std::string log_wrong_family;    // {}: likewise
  std::string tablet_unreadable;
  std::string log_tablet_unreadable;
};

enum class StoredValueEnd {
  read,
  not_read,         // the user cancelled, or the carrier gave no value
  file_unreadable,  // the file did not open after the ask, or was short
};

// Reads the stored copy into `value`: from the file at `file_path` (UTF-8)
// when `carrier` is 0, else from the tablet (1) or the token (2) of
// `context`. `computed_log` goes to the log when the file is short.
StoredValueEnd read_stored_control_value(const binding::CoreTable& core, cr_handle context, Prompter& prompter,
                                         const StoredValueTexts& texts, int carrier, const std::string& file_path,
                                         const std::string& computed_log, unsigned char value[control_value_size]);

}  // namespace operations
