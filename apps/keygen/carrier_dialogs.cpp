/*
 * Runs the dialogs that wait for a carrier and load the main key into the context held in
 * FerrowState. The carrier wait polls for a carrier number, and an answer posts OK, which starts
 * the load. When the core asks for a password, the wait opens the password dialog nested, takes
 * what was typed through state_.carrier_password and polls again. On its own, the password dialog
 * performs the load itself and seeds the random generator. Both share the failure counter and the
 * context handle, and each load closes the old context before opening another.
 */
#include "apps/keygen/carrier_dialogs.h"

#include <cstdio>

#include "apps/keygen/carrier_drivers.h"
#include "apps/keygen/flow_boxes.h"
#include "common/error_texts.h"
#include "common/operation_log.h"
#include "common/shared_dialog_forms.h"
#include "operations/files/core_text.h"
#include "operations/keys/password_entry.h"
#include "platform/codepage.h"

namespace keygen {
namespace {

constexpr int carrier_buffer = 20;

}  // namespace

// The returned dialog keeps pointers into `state`, so `state` must outlive it.
std::unique_ptr<common::CAttachTM> CAttachTM2(FerrowState& state, const std::wstring& prompt) {
  common::TabletPoll poll;
  const binding::CoreTable* core = &state.core;
  FerrowState* shared = &state;
  // The program-wide context as it is at each tick.
  poll.get_tm_number = [core, shared](std::intptr_t, void* buffer, int* length) {
    return core->cr_get_tm_number(shared->context, buffer, length);
  };
  return std::make_unique<common::CAttachTM>(common::keygen_attach_tm, std::move(poll), prompt);
}

void CAttachKeyCarrier::on_init(common::DialogView& view) {
  // A password left from an earlier run would otherwise be used by the first open_context.
  state_.carrier_password.clear();
  // The wrong passwords are counted from here, through every nested
  // password dialog, so that the fourth one ends the wait.
  state_.main_key_failures = 0;
  view.set_text(SHARED_TM_PROMPT, state_.carrier_mode == 1 ? L"Приложите таблетку с Главным ключом"
                                                           : L"Вставьте Fobrix с Главным ключом");
  view.start_timer(poll_timer, poll_period_ms);
}

void CAttachKeyCarrier::on_timer(common::DialogView& view, int timer) {
  if (timer != poll_timer) return;
  unsigned char number[carrier_buffer];
  // The length is passed by pointer, so it is set to the buffer's capacity again on each tick.
  int length = sizeof number;
  if (state_.core.cr_get_tm_number(state_.context, number, &length) == 0) view.post_command(common::id_ok);
}

void CAttachKeyCarrier::on_command(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::clicked) return;
  if (control == common::id_ok) {
    // The timer stops before the load, because a message box or nested dialog opened there would
    // let further ticks post OK again and start a second load.
    view.kill_timer(poll_timer);
    load_main_key(view);
  } else if (control == common::id_cancel) {
    view.kill_timer(poll_timer);
    state_.carrier_password.clear();
    view.end(common::id_cancel);
  }
}

int CAttachKeyCarrier::open_context(int& flags) {
  // The handle is about to be overwritten by init, so the old context has to be closed first or it
  // could no longer be released.
  state_.close_context();
  char number[carrier_buffer] = {};
  int length = sizeof number;
  flags = 0;
  return state_.core.init(state_.carrier_mode, nullptr, nullptr, state_.carrier_password.text().c_str(), number,
                          &length, &flags, &state_.context);
}

bool CAttachKeyCarrier::ask_password() {
  // Without a dialog runner no password can be asked for; the caller treats this like a cancelled
  // dialog.
  if (!state_.operations.run_dialog) return false;
  CEnterPassw password(state_, CEnterPassw::carrier_mode);
  // While this is set, CEnterPassw::on_init leaves the failure count alone, so wrong passwords add
  // up across dialogs.
  state_.password_nested = true;
  const int result = state_.operations.run_dialog(FERROW_ENTER_PASSWORD, password);
  state_.password_nested = false;
  return result == common::id_ok;
}

void CAttachKeyCarrier::load_main_key(common::DialogView& view) {
  const bool tablet = state_.carrier_mode == 1;
  for (;;) {
    int flags = 0;
    int result = open_context(flags);
    // A context that opens without the main key is turned into code 21, so it takes the same
    // branch as the core's own 21 below. This comes before the driver test, so a missing key wins
    // over a missing driver.
    if (result == 0 && (flags & flag_main_key) == 0) result = 21;
    if (result == 0 && !driver_present(state_.carrier_mode, flags)) result = 29;
    // From here on a nonzero handle means that the main key is loaded, which the final view.end
    // relies on.
    if (result != 0) state_.close_context();
    if (result == 23 || result == 24) {
      // Three failures lead to the password dialog; the fourth gives the message and cancels the
      // wait.
      if (++state_.main_key_failures > 3) {
        const char* text = tablet ? "Попытка загрузки ГК из таблетки без знания пароля!"
                                  : "Попытка загрузки ГК из Fobrix без знания пароля!";
        common::log_message("%s", text);
        error_box(view, text);
        break;
      }
      if (!ask_password()) break;
      // The password typed is tried at the carrier's next answer.
      view.start_timer(poll_timer, poll_period_ms);
      // The failed load closed the context, but on_timer needs one to poll with, so it is opened
      // again with the typed password. The result is ignored here: the next carrier answer posts
      // OK and load_main_key judges a fresh attempt.
      if (state_.context == 0) open_context(flags);
      return;
    }
    if (result == 30 || result == 31) {
      const wchar_t* ask = tablet ? L"Приложите таблетку для чтения Главного ключа и нажмите OK"
                                  : L"Вставьте носитель Fobrix для чтения Главного ключа и нажмите OK";
      if (view.message_box(ask, prompt_caption, platform::MessageIcon::none, platform::MessageButtons::ok_cancel) !=
          common::id_ok)
        break;
      // OK retries at once without going back to the timer, since the user has just been told to
      // present the carrier.
      continue;
    }
    if (result == 21 || result == 22) {
      view.message_box(tablet ? L"Приложенная таблетка не содержит Главный ключ" : L"Fobrix не содержит Главный ключ",
                       prompt_caption, platform::MessageIcon::none);
      continue;
    }
    state_.carrier_password.clear();
    // Reached with 0 or with a code not handled above, such as 29. The latter has no context left,
    // so the dialog ends as cancelled without a message.
    view.end(state_.context != 0 ? common::id_ok : common::id_cancel);
    return;
  }
  // Each break above leads here, so the password does not stay in the shared state after a
  // cancelled load.
  state_.carrier_password.clear();
  view.end(common::id_cancel);
}

void CEnterPassw::on_init(common::DialogView& view) {
  // Nested in the carrier dialog, the count goes on from the earlier tries.
  if (!state_.password_nested) state_.main_key_failures = 0;
  if (mode_ == files_mode) {
    view.set_text(PASSWORD_PROMPT, operations::on_diskette(state_.settings.gk_db3)
                                       ? L"Вставьте носитель с Главным Ключом, введите пароль:"
                                       : L"Введите пароль для Главного Ключа:");
    // The first load runs at once with the edit still empty, so a key without a password needs no
    // typing. If that try returns 23 or 24 it counts as the first failure, which leaves the user
    // three typed tries.
    view.post_command(common::id_ok);
  } else {
    view.set_text(PASSWORD_PROMPT, state_.carrier_mode == 1 ? L"Введите пароль для Главного Ключа, прижмите таблетку:"
                                                            : L"Введите пароль для Главного Ключа, вставьте Fobrix:");
  }
}

void CEnterPassw::on_command(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::clicked) return;
  if (control == common::id_cancel) {
    view.set_text(PASSWORD_EDIT, std::wstring());
    view.end(common::id_cancel);
  } else if (control == common::id_ok && mode_ == carrier_mode) {
    // The password is only handed over; the carrier dialog makes the load after this dialog has
    // closed.
    operations::take_password(view, PASSWORD_EDIT, password_max, state_.carrier_password);
    view.end(common::id_ok);
  } else if (control == common::id_ok) {
    load_main_key(view);
  }
}

void CEnterPassw::load_main_key(common::DialogView& view) {
  const FerrowSettings& s = state_.settings;
  const bool on_carrier = state_.main_key_on_carrier();
  const std::string gk = operations::core_path(s.gk_db3);
  const std::string uz = operations::core_path(s.uz_db3);
  operations::SecretText password;
  operations::take_password(view, PASSWORD_EDIT, password_max, password);
  for (;;) {
    state_.close_context();
    int flags = 0;
    int result = on_carrier ? state_.core.init(state_.carrier_mode, nullptr, nullptr, password.text().c_str(), nullptr,
                                               nullptr, &flags, &state_.context)
                            : state_.core.init(state_.carrier_mode, gk.c_str(), uz.c_str(), password.text().c_str(),
                                               nullptr, nullptr, &flags, &state_.context);
    // Tested on the handle and not on `result`, so a missing driver is reported before any
    // password or key error.
    if (on_carrier && state_.context != 0 && !driver_present(state_.carrier_mode, flags)) {
      error_box(view, state_.carrier_mode == 1 ? "Не найден драйвер таблетки Hollet" : "Не найден драйвер Fobrix");
      break;
    }
    if (result == 0 && (flags & flag_main_key) != 0 && state_.context != 0) {
      finish_loaded(view);
      return;
    }
    // Success can get this far only without a main key or without a context; both are handled as
    // code 21.
    if (result == 0) result = 21;
    state_.close_context();
    // Codes 21 and 22 go on to the file handling below only when the key comes from files. On a
    // carrier they end in the numbered message.
    if (on_carrier || (result != 21 && result != 22)) {
      if (result == 23 || result == 24) {
        if (++state_.main_key_failures <= 3) return;  // the edit is empty: the user types again
        common::log_message("Попытка загрузки ГК без знания пароля!");
        error_box(view, "Попытка загрузки ГК без знания пароля!");
        break;
      }
      const std::string text = formatted("Ошибка номер %d (%s) загрузки Главного ключа", result);
      common::log_message("%s", text.c_str());
      error_box(view, text);
      break;
    }
    // The retry uses the password already taken, since only the medium has to be changed. Files
    // that are not on a diskette get the message with both paths instead.
    if (operations::on_diskette(s.gk_db3)) {
      if (view.message_box(L"Вставьте носитель для чтения Главного Ключа и нажмите OK", L"Quillmark",
                           platform::MessageIcon::none, platform::MessageButtons::ok_cancel) == common::id_ok)
        continue;
      break;
    }
    error_box(view, "Ошибка чтения Главного Ключа!\n\nПроверьте файлы:\n" + s.gk_db3 + "\n" + s.uz_db3);
    break;
  }
  state_.close_context();
  view.end(common::id_cancel);
}

void CEnterPassw::finish_loaded(common::DialogView& view) {
  // A nested dialog leaves seeding to the outer flow. An empty path stands for a main key on a
  // carrier.
  if (!state_.password_nested && state_.operations.init_prnd_key) {
    const std::string key_path = state_.main_key_on_carrier() ? std::string() : state_.settings.gk_db3;
    // If seeding fails the loaded key is given up too, so OK is never returned with a generator
    // that failed to initialise.
    if (state_.operations.init_prnd_key(state_, 1, state_.carrier_mode, key_path) != 0) {
      state_.close_context();
      view.end(common::id_cancel);
      return;
    }
  }
  view.end(common::id_ok);
}

}  // namespace keygen
