/*
 * Loads the network key into the tool, then passes each file of the mask to the shared encrypt or
 * decrypt operation, and turns its result into a log line, a console message and an exit code.
 * load_crypt_key needs an open context and has to run before either mode, because both read the
 * key from the tool. The first failed file ends the whole run, except that decryption notes a file
 * that was not encrypted and goes on to the next.
 */
#include "tools/console/encryption.h"

#include <cstdio>
#include <cstdlib>

#include "common/error_texts.h"
#include "common/operation_log.h"
#include "core/binding/core_linked.h"
#include "core/cr_api.h"
#include "operations/files/core_text.h"
#include "operations/files/crypt_names.h"
#include "operations/files/file_checks.h"
#include "operations/files/file_crypt.h"
#include "tools/console/exit_codes.h"
#include "tools/console/key_loading.h"
#include "tools/console/keyboard.h"
#include "tools/console/tool.h"

namespace console {
namespace {

constexpr int compress_always = 1;
// Five digits keep a typed number at 99999 or below, so the narrowing to int in prompted_recipient
// loses nothing.
constexpr int recipient_digits = 5;

// Results that get a message of their own; other failures are printed with their number and the
// core's error text.
constexpr int result_wrong_subscriber = 4;
constexpr int result_key_file_unreadable = 37;
constexpr int result_key_not_loaded = 40;
constexpr int result_net_key_wrong = 42;
constexpr int result_not_encrypted = 43;
constexpr int result_file_busy = 46;

// Does not return, so load_crypt_key stores a key only after a load that worked.
[[noreturn]] void netkey_error(Tool& tool, int code, const std::string& key_file) {
  switch (code) {
    case result_key_file_unreadable:
      tool.print("Не могу открыть файл ключей\n%s", key_file.c_str());
      break;
    case result_key_not_loaded:
      tool.print("Ошибка загрузки файла ключей,\n%s\n\n(также проблема может быть в Главном ключе)\n",
                 key_file.c_str());
      break;
    case result_net_key_wrong:
      tool.print("Файл ключей имеет неверный формат\n%s", key_file.c_str());
      break;
    default:
      tool.print("Ошибка номер %d шифрования,%s", code, common::CrErrorText(code));
  }
  tool.exit_with_code(code);
}

// A decimal number from the start of the text (after blanks, with a sign);
// false when none is there.
bool parse_number(const std::string& text, long long* number) {
  const char* start = text.c_str();
  char* end = nullptr;
  *number = std::strtoll(start, &end, 10);
  // strtoll leaves the end at the start when it finds no digits. Text after the number is ignored:
  // "12ab" gives 12.
  return end != start;
}

// Asks again after an empty line, a text without a leading number or a negative one; ESC ends the
// run inside input_line.
int prompted_recipient(Tool& tool) {
  for (;;) {
    tool.print("Введите номер абонента получателя: ");
    operations::SecretText line;
    input_line(tool, line, recipient_digits, false);
    long long number = -1;
    if (parse_number(line.text(), &number) && number >= 0) return static_cast<int>(number);
  }
}

void encrypt_one_file(Tool& tool, int recipient, const std::string& input) {
  const int result = operations::encrypt_one_file(binding::linked_core(), tool.net_key, recipient, input,
                                                  encrypted_name(tool.settings, input));
  if (result == 0) {
    common::log_message("Зашифрован файл: \"%s\"\n\t\tВ адрес абонента номер \"%d\" - OK", input.c_str(), recipient);
    return;
  }
  if (result == result_wrong_subscriber) {
    common::log_message("Файл: \"%s\"\n\t\tНе зашифрован! Ошибка в номере ключа!", input.c_str());
    tool.print("Файл: %s\nНе зашифрован! Ошибка в номере ключа!", input.c_str());
  } else if (result == result_file_busy) {
    common::log_message("Файл: \"%s\"\n\t\tНе зашифрован! Используется другим приложением", input.c_str());
    tool.print("Файл: %s\nНе зашифрован!\nИспользуется другим приложением", input.c_str());
  } else {
    common::log_message("Файл: \"%s\"\n\t\tНе зашифрован! Ошибка номер %d, %s", input.c_str(), result,
                        common::CrErrorText(result));
    tool.print("Файл: %s\nНе зашифрован!\nОшибка номер %d, %s", input.c_str(), result, common::CrErrorText(result));
  }
  // Reached by every failure, so the files after this one are not encrypted, while those done
  // earlier stay encrypted.
  tool.exit_with_code(result);
}

void decrypt_one_file(Tool& tool, const std::string& input) {
  const int result = operations::decrypt_one_file(binding::linked_core(), tool.context, tool.net_key,
                                                  tool.settings.skey, input, decrypted_name(tool.settings, input));
  if (result == 0) {
    common::log_message("Расшифрован файл: \"%s\" - OK", input.c_str());
    return;
  }
  // Counts each failure, but only result 43 returns to the walk; the other cases leave the switch
  // and end the run below. What decrypt_mask finds in the counter is therefore the number of files
  // that were not encrypted.
  ++tool.not_encrypted;
  switch (result) {
    case result_not_encrypted:
      common::log_message("Файл: \"%s\"\n\t\tФайл на зашифрован", input.c_str());
      tool.print("Ошибка! Файл: %s - не зашифрован\n", input.c_str());
      return;
    case result_wrong_subscriber:
      common::log_message(
          "Файл: \"%s\"\n\t\tНе могу расшифровать файл! Мой собственный криптономер не совпадает с криптономером "
          "внутри файла",
          input.c_str());
      tool.print(
          "Файл: %s\n\nНе могу расшифровать файл!\nМой собственный криптономер не совпадает\nс криптономером "
          "внутри файла",
          input.c_str());
      break;
    case result_net_key_wrong:
      common::log_message("Файл: \"%s\"\n\t\tНе могу расшифровать файл! Ошибка загрузки ключа", input.c_str());
      tool.print("Файл: %s\n\nНе могу расшифровать файл!\nОшибка загрузки ключа", input.c_str());
      break;
    case result_file_busy:
      common::log_message("Файл: \"%s\"\n\t\tНе могу расшифровать файл! Используется другим приложением",
                          input.c_str());
      tool.print("Файл: %s\nНе могу расшифровать файл!\nИспользуется другим приложением", input.c_str());
      break;
    default:
      common::log_message("Файл: \"%s\"\n\t\tНе расшифрован! Ошибка номер %d, %s", input.c_str(), result,
                          common::CrErrorText(result));
      tool.print("Файл: %s\n\nНе расшифрован!\nОшибка номер %d, %s", input.c_str(), result,
                 common::CrErrorText(result));
  }
  tool.exit_with_code(result);
}

}  // namespace

void load_crypt_key(Tool& tool) {
  const ToolSettings& s = tool.settings;
  if (tool.context == 0) {
    tool.print("Ошибка! cr_init не вызвана");
    tool.exit_with_code(SIGN_EXIT_PARAM_ERROR);
  }
  // The place of the generator's key follows the main key when tm_gkuz is 0, else the signature
  // key when tm_use is 0, else it is empty. With tm_gkuz = 1 and tm_use = 0 it is dev_sys.
  const std::string prnd_beside = s.tm_gkuz == 0 ? s.gk_db3 : s.tm_use == 0 ? s.dev_sys : std::string();
  if (init_prnd_key(tool, true, s.tm_use, prnd_beside) != 0) {
    common::log_message("Ошибка инициализации ключа ДСЧ!");
    tool.print("Ошибка инициализации ключа ДСЧ!");
    tool.exit_with_code(SIGN_EXIT_KEY_FAILURE);
  }
  cr_handle key = 0;
  const int result = cr_netfile_load(tool.context, operations::core_path(s.skey).c_str(), compress_always, &key);
  // A load that reports success but gives no handle is treated as result 42, so the run cannot end
  // with code 0 here.
  if (result != 0 || key == 0) netkey_error(tool, result != 0 ? result : result_net_key_wrong, s.skey);
  tool.net_key = key;
}

std::string encrypted_name(const ToolSettings& settings, const std::string& input) {
  return operations::encrypted_name(operations::crypt_naming(settings), input);
}

std::string decrypted_name(const ToolSettings& settings, const std::string& input) {
  return operations::decrypted_name(operations::crypt_naming(settings), input);
}

int encrypt_mask(Tool& tool) {
  // A reference, so the number chosen here is stored in the command line's settings and a later
  // call does not choose again. A negative value means that none was given.
  int& recipient = tool.line.recipient;
  if (recipient < 0) {
    if (tool.settings.ask_number != 0) {
      recipient = prompted_recipient(tool);
      tool.settings.ask_number = 0;
    } else {
      recipient = tool.settings.cr_number;
    }
  }
  // In UTF-8 the fixed text takes 71 bytes and an int at most 11, so with the terminator 83 of the
  // 96 bytes are used.
  char heading[96];
  std::snprintf(heading, sizeof heading, "### зашифровываются файлы для абонента %d:\n", recipient);
  tool.walk_mask(tool.line.file, [&tool, recipient](const std::string& path) {
    tool.print("%s\n", path.c_str());
    encrypt_one_file(tool, recipient, path);
  }, heading);
  tool.print("\n");
  return 0;
}

int decrypt_mask(Tool& tool) {
  tool.not_encrypted = 0;
  tool.walk_mask(tool.line.file, [&tool](const std::string& path) {
    tool.print("%s\n", path.c_str());
    decrypt_one_file(tool, path);
  }, "### расшифровываются файлы:\n");
  tool.print("\n");
  // Other failures have already ended the run, so a nonzero counter can only mean files that were
  // not encrypted.
  return tool.not_encrypted != 0 ? SIGN_EXIT_NOT_ENCRYPTED : 0;
}

}  // namespace console
