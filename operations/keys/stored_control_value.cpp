/*
 * Reads the 32-byte stored control value from a file or a carrier into the caller's buffer. The
 * choice is made by `carrier` alone. A bad file or carrier is told to the user and logged, while a
 * cancelled ask is not. The buffer may be partly written on failure, so its bytes count only when
 * the answer is `read`.
 */
#include "operations/keys/stored_control_value.h"

#include <cstdio>

#include "operations/files/core_text.h"
#include "operations/keys/tablet_wait.h"
#include "platform/file.h"

namespace operations {
namespace {

constexpr int number_size = 100;

// Families 10 and 0x8C pass for carrier 2 only; with carrier 1 a 10 is refused.
bool family_accepted(int carrier, unsigned char family) {
  if (carrier == 2) return family == 4 || family == 6 || family == 10 || family == 12 || family == 0x8C;
  return family == 4 || family == 6 || family == 12;
}

StoredValueEnd from_file(Prompter& prompter, const StoredValueTexts& texts, const std::string& file_path,
                         const std::string& computed_log, unsigned char* value) {
  const std::wstring path = wide_path(file_path);
  std::FILE* file = platform::open_file(path, "rb");
  if (file == nullptr) {
    // One more open follows the ask, and a second failure is final.
    if (!prompter.await_medium(texts.insert_diskette)) return StoredValueEnd::not_read;
    file = platform::open_file(path, "rb");
    if (file == nullptr) {
      prompter.tell(texts.open_failed);
      prompter.log(texts.log_open_failed);
      return StoredValueEnd::file_unreadable;
    }
  }
  const std::size_t got = std::fread(value, 1, control_value_size, file);
  // Closed before the count is judged, so that a short read does not leave the file open; a failed
  // close counts as a bad read.
  const bool closed = std::fclose(file) == 0;
  if (got != static_cast<std::size_t>(control_value_size) || !closed) {
    prompter.tell(texts.read_failed);
    prompter.log(fill_text(texts.log_read_failed, {computed_log}));
    return StoredValueEnd::file_unreadable;
  }
  return StoredValueEnd::read;
}

StoredValueEnd from_carrier(const binding::CoreTable& core, cr_handle context, Prompter& prompter,
                            const StoredValueTexts& texts, int carrier, unsigned char* value) {
  prompter.tell(texts.attach_tablet);
  unsigned char number[number_size];
  const int polled = poll_carrier(core, context, prompter, number, number_size, true);
  // Told before `polled` is looked at, so it follows the attach message on every outcome.
  prompter.tell(texts.wait_over);
  if (polled != 0) return StoredValueEnd::not_read;
  if (!family_accepted(carrier, number[0])) {
    // The byte is shown in decimal: 0x8C on carrier 1 is reported as 140.
    const std::string family = std::to_string(number[0]);
    prompter.tell(fill_text(texts.wrong_family, {family}));
    prompter.log(fill_text(texts.log_wrong_family, {family}));
    return StoredValueEnd::not_read;
  }
  // Holds the room on the way in and the bytes read on the way out; anything but exactly 32 is
  // refused.
  int length = control_value_size;
  if (core.cr_read_tm(value, &length) != 0 || length != control_value_size) {
    prompter.tell(texts.tablet_unreadable);
    prompter.log(texts.log_tablet_unreadable);
    return StoredValueEnd::not_read;
  }
  return StoredValueEnd::read;
}

}  // namespace

StoredValueEnd read_stored_control_value(const binding::CoreTable& core, cr_handle context, Prompter& prompter,
                                         const StoredValueTexts& texts, int carrier, const std::string& file_path,
                                         const std::string& computed_log, unsigned char value[control_value_size]) {
  if (carrier == 0) return from_file(prompter, texts, file_path, computed_log, value);
  return from_carrier(core, context, prompter, texts, carrier, value);
}

}  // namespace operations
