#include "shell/contextmenu/attach_tm.h"

#include "common/operation_log.h"
#include "common/shared_dialog_forms.h"
#include "operations/files/core_text.h"
#include "operations/keys/master_key_record.h"
#include "platform/codepage.h"
#include "shell/contextmenu/enter_passw.h"
#include "shell/contextmenu/formatted.h"

namespace contextmenu {
namespace {

constexpr int carrier_buffer = 20;
constexpr int identifier_buffer = 33;

const char* const error_caption = "Ошибка";

}  // namespace

CAttachTM::CAttachTM(KeyDialogSession& session, int mode, const std::string& prompt)
    : common::CAttachTM(common::contextmenu_attach_tm, common::TabletPoll{},
                        platform::to_wide(prompt, platform::CodePage::utf8)),
      session_(session),
      mode_(mode) {}

void CAttachTM::on_timer(common::DialogView& view, int timer) {
  if (timer != poll_timer) return;
  CommandState& state = session_.state();
  const int carrier = state.keys.carrier_mode;
  cr_handle temporary = 0;
  cr_handle context = state.context;
  if (context == 0 || mode_ == main_key) {
    int flags = 0;
    const int opened = state.core.init(carrier, "", "", "", nullptr, nullptr, &flags, &temporary);
    const bool no_reader = carrier == 1 && (opened != 0 || (flags & flag_tablet_mode) == 0);
    const bool no_token = carrier == 2 && (opened != 0 || (flags & flag_token) == 0);
    if (no_reader || no_token) {
      view.kill_timer(poll_timer);
      if (temporary != 0) state.core.cr_uninit(temporary);
      show_box(view, no_reader ? "Не найден драйвер таблетки Hollet !" : "Не найден драйвер FOBRIX !",
               "Ошибка инициализации 1");
      view.post_command(common::id_cancel);
      return;
    }
    context = temporary;
  }
  unsigned char number[carrier_buffer];
  int length = sizeof number;
  const int result = state.core.cr_get_tm_number(context, number, &length);
  if (temporary != 0) state.core.cr_uninit(temporary);
  if (result == 0) view.post_command(common::id_ok);
}

void CAttachTM::on_command(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::clicked || control != common::id_ok) {
    common::CAttachTM::on_command(view, control, notice);
    return;
  }
  session_.state().password_tries = 0;
  view.kill_timer(poll_timer);
  if (mode_ == main_key)
    load_main_key(view);
  else
    load_signature_key(view);
}

bool CAttachTM::ask_main_key_password(operations::SecretText& password) {
  CEnterPassw dialog(session_, CEnterPassw::main_key_password, &password);
  return session_.run_dialog(IDD_ENTER_PASSW, dialog) == common::id_ok;
}

void CAttachTM::load_main_key(common::DialogView& view) {
  CommandState& state = session_.state();
  const std::string gk = state.keys.main_key_in_files ? operations::core_path(state.keys.gk) : std::string();
  const std::string uz = state.keys.main_key_in_files ? operations::core_path(state.keys.uz) : std::string();
  operations::SecretText password;  // the first try without one
  int result = 0;
  for (;;) {
    state.release_handles();
    int flags = 0;
    // No file names: the core reads the main key from the carrier.
    result = state.core.init(state.keys.carrier_mode, gk.empty() ? nullptr : gk.c_str(),
                             uz.empty() ? nullptr : uz.c_str(), password.text().c_str(), nullptr, nullptr, &flags,
                             &state.context);
    password.clear();
    state.init_flags = flags;
    if (result == 0 && (flags & flag_main_key_loaded) == 0) {
      result = 21;
    } else if (result == 0 && (flags & flag_generator_seeded) == 0 && session_.init_prnd_key(view, 1) != 0) {
      state.release_handles();
      view.end(common::id_ok);
      return;
    }
    if ((result == 23 || result == 24) && ++state.password_tries <= main_key_password_tries) {
      if (!ask_main_key_password(password)) break;
      continue;
    }
    break;
  }
  if (result != 0) state.release_handles();
  view.end(common::id_ok);
}

void CAttachTM::load_signature_key(common::DialogView& view) {
  CommandState& state = session_.state();
  operations::SecretText record;
  if (state.sign.use_mask != 0 &&
      (!state.core.current_forms() || operations::read_mk_record(state.sign.mask, record) != 0)) {
    common::log_message("Ошибка чтения мастер-ключа %s", state.sign.mask.c_str());
    show_box(view, "Ошибка чтения мастер-ключа", error_caption);
    state.private_key = 0;
    view.post_command(common::id_cancel);
    return;
  }
  bool cancelled = false;
  if (load_in_series(view, record, cancelled)) {
    view.end(common::id_ok);
  } else if (cancelled) {
    view.post_command(common::id_cancel);
  } else {
    view.end(common::id_ok);
  }
}

bool CAttachTM::load_in_series(common::DialogView& view, const operations::SecretText& record, bool& cancelled) {
  CommandState& state = session_.state();
  const bool token = state.keys.carrier_mode == 2;
  for (;;) {
    int result = 0;
    for (int attempt = 0; attempt < attempts_in_series; ++attempt) {
      state.release_key();
      unsigned char rom[carrier_buffer] = {};
      int rom_length = sizeof rom;
      char identifier[identifier_buffer + 7] = {};
      int identifier_size = identifier_buffer;
      if (state.sign.use_mask == 0)
        result = state.core.cr_load_elgkey(state.context, nullptr, 0, nullptr, 0, rom, &rom_length, identifier,
                                           &identifier_size, &state.private_key);
      else if (state.core.cr_load_elgkey_mk == nullptr)
        result = 39;
      else
        result = state.core.cr_load_elgkey_mk(state.context, record.text().data(), operations::mk_record_size, nullptr,
                                              0, rom, &rom_length, identifier, &identifier_size, &state.private_key);
      if (session_.init_prnd_key(view, 0) != 0) {
        cancelled = true;
        return false;
      }
      if (state.private_key == 0) continue;
      result = session_.check_key_certificate(view);
      if (result == 0) return true;  // a refused certificate counts as a failed attempt
    }
    const std::string why = result == 26 ? std::string("Ошибка контрольной суммы ключа") : formatted("Ошибка номер %d", result);
    const char* question = token ? "Ошибка чтения ключа ЭП из носителя FOBRIX, повторить?"
                                 : "Ошибка чтения ключа ЭП из таблетки, повторить?";
    if (show_box(view, question, why, platform::MessageIcon::question, platform::MessageButtons::yes_no) ==
        common::id_yes)
      continue;
    common::log_message("%s", token ? "Ошибка чтения ключа ЭП из носителя FOBRIX" : "Ошибка чтения ключа ЭП из таблетки");
    state.release_key();
    return false;
  }
}

}  // namespace contextmenu
