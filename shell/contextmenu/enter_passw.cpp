/*
 * Runs one password dialog in three modes, chosen at construction and told apart in on_init,
 * on_command and finish. A click on OK takes the password from the edit and either loads a key
 * into the session's shared state or hands the password out. A wrong password leaves the dialog
 * open through try_again until the tries counted in that state run out. Main key loading ends the
 * dialog itself, while the other two modes end through finish, which also keys the generator for a
 * signature key.
 */
#include "shell/contextmenu/enter_passw.h"

#include "common/error_texts.h"
#include "common/operation_log.h"
#include "operations/files/core_text.h"
#include "operations/files/file_checks.h"
#include "operations/keys/password_entry.h"
#include "platform/codepage.h"
#include "shell/contextmenu/formatted.h"
#include "shell/contextmenu/key_password_rule.h"

namespace contextmenu {
namespace {

constexpr int identifier_buffer = 33;
const char* const error_caption = "Ошибка";

// A failure both logged and shown.
void log_and_tell(common::DialogView& view, const std::string& text) {
  common::log_message("%s", text.c_str());
  show_box(view, text, error_caption);
}

}  // namespace

void CEnterPassw::on_init(common::DialogView& view) {
  view.limit_text(IDC_PASSW_EDIT, password_length);
  if (mode_ == key_file) {
    view.set_caption(platform::to_wide(session_.state().keys.signature_key, platform::CodePage::utf8));
    view.enable(common::id_ok, false);
    return;
  }
  view.set_caption(product_caption);
  view.enable(common::id_ok, true);
  if (mode_ == main_key_files) {
    view.set_text(IDC_PASSW_PROMPT, L"Вставьте носитель с Главным Ключом, введите пароль:");
    // The try without a password: a main key that has none loads with no
    // typing, and three typed tries are still left when it has one.
    --session_.state().password_tries;
    // Goes through the same OK path as a click, so load_main_key runs with the edit still empty.
    view.post_command(common::id_ok);
  } else {
    view.set_text(IDC_PASSW_PROMPT, L"Введите пароль для Главного Ключа, прижмите таблетку:");
  }
}

void CEnterPassw::on_command(common::DialogView& view, int control, common::Notice notice) {
  if (control == IDC_PASSW_EDIT && notice == common::Notice::text_changed) {
    on_change_password(view);
    return;
  }
  if (notice != common::Notice::clicked) return;
  if (control == common::id_cancel) {
    // Cancel empties the edit but leaves the handles in the state as they are; the caller still
    // has them.
    view.set_text(IDC_PASSW_EDIT, std::wstring());
    view.end(common::id_cancel);
  } else if (control == common::id_ok && mode_ == key_file) {
    load_signature_key(view);
  } else if (control == common::id_ok && mode_ == main_key_files) {
    load_main_key(view);
  } else if (control == common::id_ok) {
    if (handed_out_ != nullptr) operations::take_password(view, IDC_PASSW_EDIT, password_length, *handed_out_);
    finish(view);
  }
}

void CEnterPassw::on_change_password(common::DialogView& view) {
  // Modes 1 and 2 ask only for a non-empty edit, and only once the text changes: on_init leaves OK
  // enabled for an empty password.
  if (mode_ != key_file) {
    view.enable(common::id_ok, !view.text(IDC_PASSW_EDIT).empty());
    return;
  }
  operations::SecretText typed;
  std::wstring wide = view.text(IDC_PASSW_EDIT);
  typed.text() = platform::from_wide(wide, platform::CodePage::cp1251);
  // The wide copy is an ordinary string that would leave the password in freed memory, so it is
  // overwritten here by its size in bytes.
  operations::wipe_bytes(&wide[0], wide.size() * sizeof(wchar_t));
  view.enable(common::id_ok, CheckPasswordChar(typed.text()) == 0);
}

void CEnterPassw::try_again(common::DialogView& view) {
  view.set_text(IDC_PASSW_EDIT, std::wstring());
  view.enable(common::id_ok, false);
  view.focus(IDC_PASSW_EDIT);
}

void CEnterPassw::load_signature_key(common::DialogView& view) {
  CommandState& state = session_.state();
  operations::SecretText password;
  operations::take_password(view, IDC_PASSW_EDIT, password_length, password);
  // cr_read_skey writes a new handle into state.private_key, so a key left from an earlier load is
  // released first.
  state.release_key();
  const std::string& key_file_path = state.keys.signature_key;
  if (operations::file_openable(key_file_path) != 0) {
    common::log_message("Ошибка загрузки файла ключей \"%s\"", key_file_path.c_str());
    show_box(view, formatted("Файл ключей %s не найден", key_file_path.c_str()), "Ошибка загрузки файла ключей");
    // Ends through finish and not as a cancel, so the dialog can return id_ok with no key loaded.
    // The caller must look at state.private_key, as after the other failed loads below.
    finish(view);
    return;
  }
  // The core is told 33 bytes while the array has 40, and the zero fill keeps the text terminated.
  char identifier[identifier_buffer + 7] = {};
  int identifier_size = identifier_buffer;
  int result =
      state.core.cr_read_skey(state.context, password.text().c_str(), static_cast<int>(password.text().size()),
                              operations::core_path(key_file_path).c_str(), identifier, &identifier_size,
                              &state.private_key);
  // Cleared before any box is shown or the user is asked again.
  password.clear();
  if (result == 0) {
    // A refused certificate has told its reason and closed the key.
    session_.check_key_certificate(view);
  } else if (result == 9) {
    // From a counter of 0, the first and second wrong passwords make it 1 and 2 and keep the
    // dialog open; the third makes it 3 and ends the dialog. The counter lives in the state, so it
    // outlasts this dialog object.
    if (++state.password_tries < password_tries) {
      try_again(view);
      return;
    }
    common::log_message("Попытка подписи файла без знания пароля!");
    show_box(view, "Ошибка ввода пароля!", error_caption);
    state.release_key();
  } else {
    log_and_tell(view, formatted("Ошибка загрузки ключа ЭЦП номер %d (%s)", result, common::CrErrorText(result)));
    state.release_key();
  }
  finish(view);
}

void CEnterPassw::load_main_key(common::DialogView& view) {
  CommandState& state = session_.state();
  const int carrier = state.keys.carrier_mode;
  const std::string gk = operations::core_path(state.keys.gk);
  const std::string uz = operations::core_path(state.keys.uz);
  operations::SecretText password;
  operations::take_password(view, IDC_PASSW_EDIT, password_length, password);
  // Only an OK to the diskette question starts another round. The password was taken from the edit
  // once, before the loop, and is used again for each round.
  for (;;) {
    // Each round opens a new context, so the one from the round before, or from an earlier try,
    // must go first.
    state.release_handles();
    int flags = 0;
    int result = state.core.init(carrier, gk.c_str(), uz.c_str(), password.text().c_str(), nullptr, nullptr, &flags,
                                 &state.context);
    state.init_flags = flags;
    // The context, not the result, is tested here and below, because init can leave a context open
    // along with an error code that is judged later.
    if (carrier == 1 && state.context != 0 && (flags & flag_tablet_mode) == 0) {
      state.release_handles();
      show_box(view, "Не найден драйвер таблетки Hollet", error_caption);
      break;
    }
    if (carrier == 2 && state.context != 0 && (flags & flag_token) == 0) {
      state.release_handles();
      show_box(view, "Не найден драйвер FOBRIX", error_caption);
      break;
    }
    // The generator is keyed before the result of init is looked at; if that fails, the dialog is
    // cancelled without a further message from here.
    if (state.context != 0 && session_.init_prnd_key(view, 1) != 0) break;
    // With key files, 21 and 22 mean a main key or replacement table that was not found, and go on
    // to the diskette question or the box with both paths. The other outcomes are settled in this
    // block.
    if (carrier != 0 || (result != 21 && result != 22)) {
      if (result == 0 && (flags & flag_main_key_loaded) != 0) {
        view.end(common::id_ok);
        return;
      }
      // Success without the loaded flag still means no main key, so it is reported as error 21.
      if (result == 0) result = 21;
      if (result == 23 || result == 24) {
        // on_init took the counter from 0 to -1, so the try without a password brings it to 0, two
        // wrong typed ones to 1 and 2, and the third to 3, which ends the dialog.
        if (++state.password_tries < password_tries) {
          state.release_handles();
          try_again(view);
          return;
        }
        log_and_tell(view, "Попытка загрузки ГК без знания пароля!");
      } else {
        log_and_tell(view, formatted("Ошибка загрузки Главного ключа номер %d (%s)", result, common::CrErrorText(result)));
      }
      break;
    }
    if (operations::on_diskette(state.keys.gk)) {
      if (view.message_box(L"Вставьте носитель для чтения Главного Ключа и нажмите OK", product_caption,
                           platform::MessageIcon::none, platform::MessageButtons::ok_cancel) == common::id_ok)
        continue;
      break;
    }
    show_box(view,
             formatted("Не найден Главный Ключ или Узлы Замены!\nИмя файла: %s\nУзел замены: %s\n\nКод ошибки: %d\n%s",
                       state.keys.gk.c_str(), state.keys.uz.c_str(), result, common::CrErrorText(result)),
             "Ошибка Quillmark 5.7.5");
    break;
  }
  // Each break arrives here, so a cancelled main key load leaves no open context behind.
  state.release_handles();
  view.end(common::id_cancel);
}

void CEnterPassw::finish(common::DialogView& view) {
  // Mode 2 hands its password out before the main key is loaded: the
  // generator is keyed by the tablet dialog once the main key is in.
  if (mode_ == main_key_password || session_.init_prnd_key(view, 0) == 0) {
    view.end(common::id_ok);
    return;
  }
  session_.state().release_handles();
  view.end(common::id_cancel);
}

}  // namespace contextmenu
