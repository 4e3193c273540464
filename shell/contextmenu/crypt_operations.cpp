/*
 * Encrypts or decrypts one file and reports the outcome. Each operation derives the output name
 * from the settings, calls the shared file routine with the handles the set-up left in the state,
 * and passes the result code to its report function. The report updates the counters, writes the
 * log and shows a box on failure. The network key must therefore be loaded before the first file,
 * and the context must stay open while files are decrypted.
 */
#include "shell/contextmenu/crypt_operations.h"

#include "common/error_texts.h"
#include "common/operation_log.h"
#include "operations/files/crypt_names.h"
#include "operations/files/file_crypt.h"
#include "operations/keys/composite_key.h"
#include "platform/message_box.h"
#include "shell/contextmenu/formatted.h"

namespace contextmenu {
namespace {

// The codes that have a text of their own. The same code can read differently by direction: 4 is a
// wrong key number when encrypting, but a mismatch with the number inside the file when
// decrypting.
constexpr int result_wrong_subscriber = 4;
constexpr int result_net_key_wrong = 42;
constexpr int result_not_encrypted = 43;
constexpr int result_file_fault = 46;
constexpr int result_cannot_write = 47;

void tell(platform::WindowHandle progress, const std::string& text, const char* caption) {
  platform::message_box({progress, text, caption, platform::MessageIcon::error, platform::MessageButtons::ok});
}

// Each call raises exactly one counter, so files_done plus files_failed is the number of files
// tried. Success is only logged, so a long run is not interrupted by boxes for files that went
// well.
void report_encryption(platform::WindowHandle progress, CommandState& state, int result, const std::string& path,
                       const std::string& output) {
  if (result == 0) {
    ++state.files_done;
    common::log_message("Зашифрован файл: \"%s\"\n\t\tВ адрес абонента номер \"%d\" - OK", path.c_str(),
                        state.crypt.cr_number);
    return;
  }
  ++state.files_failed;
  // Points into the caller's string, which outlives this call, so it stays valid for both the log
  // and the box.
  const char* p = path.c_str();
  std::string text;
  switch (result) {
    case result_wrong_subscriber:
      // Log and box are worded separately in each case: the log indents its second line with tabs,
      // the box breaks the text into short lines. A changed message has to be changed in both.
      common::log_message("Файл: \"%s\"\n\t\tНе зашифрован! Ошибка в номере ключа!", p);
      text = formatted("Файл: %s\nНе зашифрован! Ошибка в номере ключа!\n", p);
      break;
    case result_file_fault:
      common::log_message("Файл: \"%s\"\n\t\tНе зашифрован! Используется другим приложением", p);
      text = formatted("Файл: %s\nНе зашифрован!\nИспользуется другим приложением\n", p);
      break;
    case result_cannot_write:
      common::log_message("Файл: \"%s\"\n\t\tНе зашифрован! Не могу создать выходной файл: %s", p, output.c_str());
      text = formatted("Файл: %s\nНе зашифрован!\nНе могу создать выходной файл: %s\n", p, output.c_str());
      break;
    // Codes 42 and 43 have no case in this direction, so 42 appears here as "Ошибка номер 42" with
    // the core's description.
    default:
      common::log_message("Файл: \"%s\"\n\t\tНе зашифрован! Ошибка номер %d, %s", p, result,
                          common::CrErrorText(result));
      text = formatted("Файл: %s\nНе зашифрован!\n\nОшибка номер %d\n%s", p, result, common::CrErrorText(result));
      break;
  }
  tell(progress, text, "Файл не зашифрован!");
}

// Follows the same scheme as report_encryption, with two more cases that only decryption tells
// apart: a file that is not encrypted and a key that does not load.
void report_decryption(platform::WindowHandle progress, CommandState& state, int result, const std::string& path,
                       const std::string& output) {
  if (result == 0) {
    ++state.files_done;
    common::log_message("Расшифрован файл: \"%s\" - OK", path.c_str());
    return;
  }
  ++state.files_failed;
  const char* p = path.c_str();
  std::string text;
  switch (result) {
    // A plain file in the selection counts as a failure: with two encrypted files that succeed and
    // one plain file, files_done is 2 and files_failed is 1.
    case result_not_encrypted:
      common::log_message("Файл: \"%s\"\n\t\tНе зашифрован!", p);
      text = formatted("Файл: %s\n\nФайл не зашифрован", p);
      break;
    case result_wrong_subscriber:
      common::log_message(
          "Файл: \"%s\"\n\t\tНе могу расшифровать файл! Мой собственный криптономер не совпадает с криптономером "
          "внутри файла",
          p);
      text = formatted(
          "Файл: %s\n\nНе могу расшифровать файл!\nМой собственный криптономер не совпадает\nс криптономером внутри "
          "файла\n",
          p);
      break;
    case result_net_key_wrong:
      common::log_message("Файл: \"%s\"\n\t\tНе могу расшифровать файл! Ошибка загрузки ключа", p);
      text = formatted("Файл: %s\n\nНе могу расшифровать файл!\nОшибка загрузки ключа\n", p);
      break;
    case result_file_fault:
      common::log_message("Файл: \"%s\"\n\t\tНе могу расшифровать файл! Используется другим приложением", p);
      text = formatted("Файл: %s\n\nНе могу расшифровать файл!\nИспользуется другим приложением\n", p);
      break;
    // The only case that needs the output name; the others speak of the input file alone.
    case result_cannot_write:
      common::log_message("Файл: \"%s\"\n\t\tНе могу расшифровать файл! Не могу создать выходной файл: %s", p,
                          output.c_str());
      text = formatted("Файл: %s\n\nНе могу расшифровать файл!\nНе могу создать выходной файл: %s\n", p,
                       output.c_str());
      break;
    default:
      common::log_message("Файл: \"%s\"\n\t\tНе расшифрован! Ошибка номер %d, %s", p, result,
                          common::CrErrorText(result));
      text = formatted("Файл: %s\n\nНе расшифрован!\n\nОшибка номер %d\n%s", p, result, common::CrErrorText(result));
      break;
  }
  tell(progress, text, "Файл не расшифрован!");
}

}  // namespace

// Only reads the state: the key is returned through `net_key` and state.network_key is left alone.
// The context must already be open, since it is passed on.
int LoadCompositeKey(const CommandState& state, const std::string& key_table, const std::string& encrypted, int flag,
                     cr_handle* net_key) {
  return operations::load_composite_key(state.core, state.context, key_table, encrypted, flag, net_key);
}

// Takes the naming rules from the settings at each call, so it gives the name EncryptOneFile would
// use as long as the settings have not changed in between.
std::string EncryptedOutput(const CryptSettings& settings, const std::string& path) {
  return operations::encrypted_name(operations::crypt_naming(settings), path);
}

std::string DecryptedOutput(const CryptSettings& settings, const std::string& path) {
  return operations::decrypted_name(operations::crypt_naming(settings), path);
}

void EncryptOneFile(platform::WindowHandle progress, CommandState& state, const std::string& path) {
  // Worked out once, so that a message about an output that cannot be created names the very path
  // that was tried.
  const std::string output = EncryptedOutput(state.crypt, path);
  // The subscriber number is the one from the settings, or the user's answer when the set-up asked
  // for it.
  const int result = operations::encrypt_one_file(state.core, state.network_key, state.crypt.cr_number, path, output);
  report_encryption(progress, state, result, path, output);
}

void DecryptOneFile(platform::WindowHandle progress, CommandState& state, const std::string& path) {
  const std::string output = DecryptedOutput(state.crypt, path);
  // Needs more than encryption does: besides the network key it passes the context and the path of
  // the key table, so both must still be those of the set-up.
  const int result = operations::decrypt_one_file(state.core, state.context, state.network_key, state.crypt.skey, path,
                                                  output, operations::OffCentre::first_answer);
  report_decryption(progress, state, result, path, output);
}

}  // namespace contextmenu
