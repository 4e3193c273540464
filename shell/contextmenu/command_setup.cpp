/*
 * Prepares a CommandState for the per-file operations, going from settings to log, library
 * binding, context and key, and stopping with 1 at the first step that fails. Signing ends with a
 * context and a private key, encryption and decryption with a context under the main key and a
 * network key, while extraction only binds libraries. The key dialogs work on the same state, so
 * after each one the handles in it are tested as well as the dialog's answer.
 */
#include "shell/contextmenu/command_setup.h"

#include <cstdio>

#include "common/error_texts.h"
#include "common/operation_log.h"
#include "operations/files/core_text.h"
#include "operations/files/file_checks.h"
#include "operations/keys/master_key_record.h"
#include "shell/contextmenu/commands.h"
#include "shell/contextmenu/extension_texts.h"
#include "shell/contextmenu/formatted.h"
#include "shell/contextmenu/library_binders.h"

namespace contextmenu {
namespace {

void tell(platform::WindowHandle owner, const std::string& text, const std::string& caption) {
  platform::message_box({owner, text, caption, platform::MessageIcon::error, platform::MessageButtons::ok});
}

const char* main_key_prompt(int carrier_mode) {
  if (carrier_mode == 1) return "Приложите таблетку с Главным ключом";
  if (carrier_mode == 2) return "Вставьте носитель FOBRIX с Главным ключом";
  return "";
}

// Where the main key is read from: 0 files, else the carrier's mode.
int main_key_carrier(const CommandState& state) {
  // The main key can be in files while the signature key is on a carrier: tm_use 1 with tm_gkuz 0
  // gives 0 here, and so an empty main key prompt.
  return state.keys.main_key_in_files ? 0 : state.keys.carrier_mode;
}

const char* signature_key_prompt(int carrier_mode) {
  // Any mode but 2 gets the tablet text; signing asks for this prompt only when the mode is not 0.
  return carrier_mode == 2 ? "Вставьте FOBRIX с ключом ЭП" : "Приложите таблетку с ключом ЭП";
}

// The context of a signature key that has its own password or lies on a
// carrier: the carrier's mode, no key files. False after the driver's text.
bool open_plain_context(platform::WindowHandle owner, CommandState& state) {
  int flags = 0;
  const int mode = state.keys.carrier_mode;
  const int result = state.core.init(mode, "", "", "", nullptr, nullptr, &flags, &state.context);
  state.init_flags = flags;
  // A missing driver shows in two ways: the core answers 29, or it opens a context without the
  // carrier's flag. In mode 1, flags of 2 fail because 2 & 4 is 0, while flags of 6 pass.
  const bool no_reader = mode == 1 && (result == 29 || (state.context != 0 && (flags & flag_tablet_mode) == 0));
  const bool no_token = mode == 2 && (result == 29 || (state.context != 0 && (flags & flag_token) == 0));
  // Other failures of init also leave here with true and a zero context; InitSignSession tests for
  // that and shows its own message.
  if (!no_reader && !no_token) return true;
  // A context opened without its carrier is closed before the message, so the state holds nothing
  // when the set-up fails.
  state.release_handles();
  tell(owner, no_reader ? "Не найден драйвер таблетки Hollet" : "Не найден драйвер Fobrix", "Error 9");
  return false;
}

// The signature key of a file under the master-key record. The record is
// wiped however this ends.
bool load_key_under_master_key(platform::WindowHandle owner, CommandState& state) {
  operations::SecretText record;
  const std::string& mask = state.sign.mask;
  // The order matters: the record is read only when the core has the current forms. Any of the
  // three failures gives the same message.
  if (!state.core.current_forms() || operations::read_mk_record(mask, record) != 0 ||
      state.core.cr_load_elgkey_mk == nullptr) {
    common::log_message("Ошибка чтения мастер-ключа %s", mask.c_str());
    tell(owner, "Ошибка чтения мастер-ключа", error_caption);
    return false;
  }
  // Stands when the key file cannot be opened, so that case shares the text of the core's own
  // answer 15.
  int result = 15;
  if (operations::file_openable(state.keys.signature_key) == 0) {
    char id[40] = {};
    int id_size = sizeof id;
    result = state.core.cr_read_skey_mk(state.context, record.text().data(), operations::mk_record_size,
                                        operations::core_path(state.keys.signature_key).c_str(), id, &id_size,
                                        &state.private_key);
  }
  // Wiped right after its one use, before a message box can keep it in memory for as long as the
  // user leaves the box open.
  record.clear();
  if (result == 0) return true;
  common::log_message("Ошибка загрузки закрытого ключа с маской");
  switch (result) {
    case 13: tell(owner, "Ошибка чтения файла с маской", error_caption); break;
    case 15: tell(owner, "Ошибка чтения файла с закрытым ключом", error_caption); break;
    case 9: tell(owner, "Ошибка расшифрования закрытого ключа на маске", error_caption); break;
    // Here the number goes into the caption: for 20 the box is titled "Ошибка номер 20".
    default: tell(owner, "Ошибка загрузки закрытого ключа", formatted("Ошибка номер %d", result)); break;
  }
  // Zeroed so that a later release_key does not try to close a handle from a failed read.
  state.private_key = 0;
  return false;
}

// Gives 1 so that a failing set-up can close its handles and return in one statement.
int fail_releasing(CommandState& state) {
  state.release_handles();
  return 1;
}

}  // namespace

int InitSignSession(const SetupHost& host, CommandState& state) {
  state.files_done = 0;
  state.files_failed = 0;
  if (ReadSignSettings(host.owner, state, host.drive_type) != 0) return 1;
  common::operation_log().configure(state.sign.log_use != 0, state.sign.log_file, common::OperationLog::console_entry_cut,
                                    extension_log_lines);
  if (BindCoreForSigning(host.owner, state) != 0) return 1;
  // Stays false until the CMS libraries are bound, so a failed binding does not leave the state
  // claiming certificates.
  state.with_certificates = false;
  if (state.sign.use_sertif != 0) {
    if (BindCmsLibraries(host.owner, state) != 0) return 1;
    state.with_certificates = true;
    if (host.dialogs->load_cert_stores(state) != 0) return 1;
  }
  // The mask decides how the context is opened: without it no main key is involved, with it the
  // context comes from the main key dialog. The core's support is tested first, so the user is not
  // asked for a key it could not use.
  const bool use_mask = state.sign.use_mask != 0;
  if (!use_mask) {
    if (!open_plain_context(host.owner, state)) return 1;
  } else {
    if (!state.core.current_forms()) {
      tell(host.owner, "zarn_adm.DLL не поддерживает работу с Мастер-Ключом", binder_caption);
      return 1;
    }
    state.password_tries = 0;
    const bool ok = host.dialogs->open_main_key(state, main_key_prompt(main_key_carrier(state)));
    // The dialog can end with OK although nothing was loaded, so the context is tested too.
    if (!ok || state.context == 0) return fail_releasing(state);
  }
  if (state.context == 0) {
    tell(host.owner, "Ошибка вызова cr_init", binder_caption);
    return 1;
  }
  state.private_key = 0;
  // Counted afresh, so that tries spent on the main key's password do not count against the
  // signature key.
  state.password_tries = 0;
  bool ok = false;
  // The carrier mode is decided before the mask: with a tablet and use_mask 1 the key still comes
  // from the tablet, in a context that holds the main key. The master-key record serves only keys
  // in files.
  if (state.keys.carrier_mode == 0 && !use_mask) {
    ok = host.dialogs->load_key_with_password(state);
  } else if (state.keys.carrier_mode == 0) {
    ok = load_key_under_master_key(host.owner, state);
    if (ok) host.dialogs->check_key_certificate(state);
  } else {
    ok = host.dialogs->load_key_from_carrier(state, signature_key_prompt(state.keys.carrier_mode));
  }
  // Both are needed, since an answer of true does not prove that a key was loaded.
  if (ok && state.private_key != 0) return 0;
  return fail_releasing(state);
}

int InitDecryptSession(const SetupHost& host, CommandState& state) {
  state.files_done = 0;
  state.files_failed = 0;
  if (ReadCryptSettings(host.owner, state) != 0) return 1;
  common::operation_log().configure(state.crypt.log_use != 0, state.crypt.log_file,
                                    common::OperationLog::console_entry_cut, extension_log_lines);
  if (BindCoreForEncryption(host.owner, state, host.encryption_support) != 0) return 1;
  state.password_tries = 0;
  // Unlike signing, this path needs the main key whatever the settings, because the network key
  // table is loaded in its context.
  const bool ok = host.dialogs->open_main_key(state, main_key_prompt(main_key_carrier(state)));
  if (!ok || state.context == 0) return 1;
  const int result =
      state.core.cr_netfile_load(state.context, operations::core_path(state.crypt.skey).c_str(), 1, &state.network_key);
  // Success is judged by the handle; the result code only picks the message.
  if (state.network_key != 0) return 0;
  ShowEncryptError(host.owner, result, state.crypt.skey);
  return 1;
}

// Takes the whole decryption set-up and adds the subscriber number, which then holds for every
// file of the run.
int InitEncryptSession(const SetupHost& host, CommandState& state) {
  const int result = InitDecryptSession(host, state);
  if (result != 0) return result;
  if (state.crypt.ask_number == 0) return 0;
  // A copy goes to the dialog, so Cancel leaves the number in the settings as it was read.
  int number = state.crypt.cr_number;
  if (!host.dialogs->ask_number(number)) return 1;
  state.crypt.cr_number = number;
  return 0;
}

// Opens no context and loads no key, so operations after it can rely only on the settings and the
// bound libraries.
int InitExtractSession(const SetupHost& host, CommandState& state) {
  if (ReadSignSettings(host.owner, state, host.drive_type) != 0) return 1;
  if (BindCoreForSigning(host.owner, state) != 0) return 1;
  return BindCmsLibraries(host.owner, state);
}

void ShowEncryptError(platform::WindowHandle owner, int code, const std::string& file) {
  char text[1024];
  switch (code) {
    case 37: std::snprintf(text, sizeof text, "Не могу открыть файл ключей\n%s\n", file.c_str()); break;
    case 40:
      std::snprintf(text, sizeof text,
                    "Ошибка загрузки файла ключей,\n%s\n\n(также проблема может быть в Главном ключе)\n", file.c_str());
      break;
    case 42: std::snprintf(text, sizeof text, "Файл ключей имеет неверный формат\n%s\n", file.c_str()); break;
    default:
      // Codes without a text of their own show the number and the core's description instead of
      // the file name.
      std::snprintf(text, sizeof text, "Ошибка шифрования номер %d\n%s", code, common::CrErrorText(code));
      break;
  }
  tell(owner, text, error_caption);
}

}  // namespace contextmenu
