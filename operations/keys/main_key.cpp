/*
 * Opens a core context, with the main key from files or a carrier or without keys, and turns each
 * failure into a message and a KeyResult. One MainKeyOpening carries the handle, the flags and the
 * last init code between the helpers. Failing paths release a context they hold, and the caller's
 * handle is written only on success.
 */
#include "operations/keys/main_key.h"

#include "core/result_codes.h"
#include "operations/files/core_text.h"
#include "operations/keys/tablet_wait.h"

namespace operations {
namespace {

constexpr int password_tries = 3;

// One attempt at the main key: keeps what the loop needs between tries.
struct MainKeyOpening {
  const binding::CoreTable& core;
  Prompter& prompter;
  const MainKeyPlace& place;
  const MainKeyTexts& texts;
  int flags = 0;
  cr_handle context = 0;
  int result = 0;

  void release() {
    if (context != 0) core.cr_uninit(context);
    context = 0;
  }
};

// Carrier 0 needs no driver, so the answer is false whatever the flags.
bool driver_bit_missing(int carrier, int flags) {
  return (carrier == 1 && (flags & CR_INIT_FLAG_TOUCH_MEMORY) == 0) ||
         (carrier == 2 && (flags & CR_INIT_FLAG_TOKEN) == 0);
}

KeyResult driver_missing(MainKeyOpening& open) {
  open.prompter.tell(open.place.carrier == 2 ? open.texts.token_driver_missing : open.texts.tablet_driver_missing);
  open.release();
  return {KeyEnd::no_driver, CR_ERR_NO_TM_DRIVER};
}

// The main key and its context; `open.result` is the last cr_init's.
KeyResult open_with_main_key(MainKeyOpening& open) {
  const MainKeyPlace& place = open.place;
  const MainKeyTexts& texts = open.texts;
  Prompter& prompter = open.prompter;
  if (!place.on_carrier && (!on_removable_drive(prompter, texts.removable, place.gk_path) ||
                            !on_removable_drive(prompter, texts.removable, place.uz_path)))
    return {KeyEnd::setup, 0};
  const std::string gk = core_path(place.gk_path), uz = core_path(place.uz_path);
  const bool on_carrier = place.on_carrier && place.carrier != 0;
  bool attach_told = false;
  int tries = 0;
  for (;;) {
    // Declared inside the loop so that each round, even one left by continue, wipes its password.
    SecretText password;
    int& result = open.result;
    result = 0;
    if (on_carrier) {
      // While tries is 0 the loop polls with an empty password; a carrier that answers but refuses
      // it moves tries to 1, which brings the prompt.
      if (tries == 0) {
        if (!attach_told) prompter.tell(texts.attach_tablet);
        attach_told = true;
      } else if (!prompter.ask_secret(texts.attach_with_password, main_key_password_max, password)) {
        return {KeyEnd::cancelled, 0};
      }
      result = open.core.init(place.carrier, nullptr, nullptr, password.text().c_str(), nullptr, nullptr, &open.flags,
                              &open.context);
      if (result == CR_ERR_NO_TM || result == CR_ERR_READ_TM) {
        open.release();
        // Before the first answer an absent or unreadable carrier costs no try, and the poll
        // repeats until the user cancels. Later it uses one up.
        if (tries == 0) {
          if (prompter.cancel_requested()) {
            prompter.tell(texts.wait_cancelled);
            return {KeyEnd::cancelled, 0};
          }
          prompter.pause(carrier_poll_ms);
          continue;
        }
        prompter.tell(texts.tablet_unreadable);
        if (++tries <= password_tries) continue;
        return {KeyEnd::failed, result};
      }
      prompter.tell(texts.carrier_answered);
      if (result == CR_ERR_PASSWORD) {
        open.release();
        // The empty-password round counts too, hence <=: it makes tries 1, three refused passwords
        // make it 2, 3 and 4, and 4 ends the loop.
        if (++tries <= password_tries) continue;
        return {KeyEnd::failed, result};
      }
    } else {
      if (tries == 0)
        result = open.core.init(place.carrier, gk.c_str(), uz.c_str(), "", nullptr, nullptr, &open.flags, &open.context);
      // Any code but 0 from the init without a password leads to the prompt in the same round. The
      // old context goes first, as the next init writes over the handle.
      if (tries != 0 || result != 0) {
        open.release();
        if (!prompter.ask_secret(texts.insert_with_password, main_key_password_max, password))
          return {KeyEnd::cancelled, 0};
        result = open.core.init(place.carrier, gk.c_str(), uz.c_str(), password.text().c_str(), nullptr, nullptr,
                                &open.flags, &open.context);
      }
    }
    if (result == CR_ERR_GK_CHECK || result == CR_ERR_PASSWORD) {
      open.release();
      prompter.tell(texts.wrong_password);
      // With files the first prompt comes while tries is still 0, so three wrong passwords count
      // 1, 2, 3 and the third ends the loop.
      if (++tries < password_tries) continue;
      return {KeyEnd::failed, result};
    }
    // The flags, not the result, decide here whether the main key is loaded. Without a context the
    // function still returns done, and open_context then reports the failure from open.result.
    if (open.context != 0) {
      if (driver_bit_missing(place.carrier, open.flags)) return driver_missing(open);
      if ((open.flags & CR_INIT_FLAG_MAIN_KEY) == 0) {
        open.release();
        prompter.tell(fill_text(texts.load_failed, {std::to_string(result)}));
        return {KeyEnd::failed, result};
      }
    }
    return {};
  }
}

}  // namespace

KeyResult open_context(const binding::CoreTable& core, Prompter& prompter, const MainKeyPlace& place,
                       const MainKeyTexts& texts, bool with_main_key, cr_handle* context) {
  MainKeyOpening open{core, prompter, place, texts};
  if (with_main_key) {
    const KeyResult opened = open_with_main_key(open);
    if (!opened.done()) return opened;
  } else {
    open.result = core.init(place.carrier, "", "", "", nullptr, nullptr, &open.flags, &open.context);
  }
  if (open.context == 0) {
    if (open.result == CR_ERR_NO_TM_DRIVER) {
      prompter.tell(texts.tablet_driver_missing);
      return {KeyEnd::no_driver, CR_ERR_NO_TM_DRIVER};
    }
    prompter.tell(fill_text(texts.init_failed, {std::to_string(open.result)}));
    return {KeyEnd::failed, open.result};
  }
  if (driver_bit_missing(place.carrier, open.flags)) return driver_missing(open);
  *context = open.context;
  return {};
}

}  // namespace operations
