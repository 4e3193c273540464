// The crypto core's context, opened with the main key when the work needs
// it: the main key on a tablet or the token (the first wait, then up to
// three tries with the password), or on files (without a password first,
// then up to three tries with one).
#pragma once

#include <string>

#include "core/binding/core_table.h"
#include "operations/keys/key_result.h"
#include "operations/keys/prompter.h"
#include "operations/keys/removable.h"

namespace operations {

constexpr int main_key_password_max = 37;

// Where the keys are: the program's settings.
struct MainKeyPlace {
  int carrier = 0;            // 0 files, 1 tablet, 2 token (the core's mode)
  bool on_carrier = false;    // the main key on the tablet or token
  std::string gk_path;        // the main key's files (UTF-8), on a removable
  std::string uz_path;        // drive, when it is not on the carrier
};

struct MainKeyTexts {
  RemovableTexts removable;
  std::string attach_tablet;          // the first wait for the carrier
  std::string wait_cancelled;         // the user stopped that wait
  std::string attach_with_password;   // a later try: the password prompt
  std::string tablet_unreadable;
  std::string carrier_answered;       // after each try on the carrier
  std::string insert_with_password;   // files: the password prompt
  std::string wrong_password;
  std::string load_failed;            // {}: the core's code
  std::string tablet_driver_missing;
  std::string token_driver_missing;
  std::string init_failed;            // {}: cr_init's code
};

// Opens the context into `context`: with the main key when `with_main_key`,
// else without keys. Done, or why not; nothing stays open when it fails.
KeyResult open_context(const binding::CoreTable& core, Prompter& prompter, const MainKeyPlace& place,
                       const MainKeyTexts& texts, bool with_main_key, cr_handle* context);

}  // namespace operations
