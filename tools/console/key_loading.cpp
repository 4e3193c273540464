#include "tools/console/key_loading.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/error_texts.h"
#include "common/operation_log.h"
#include "core/binding/core_linked.h"
#include "operations/files/core_text.h"
#include "operations/files/file_checks.h"
#include "operations/keys/generator_key.h"
#include "operations/keys/master_key_record.h"
#include "operations/keys/prompter.h"
#include "operations/keys/secret_text.h"
#include "operations/keys/signature_key.h"
#include "platform/drives.h"
#include "platform/file.h"
#include "tools/console/cert_store.h"
#include "tools/console/exit_codes.h"
#include "tools/console/keyboard.h"
#include "tools/console/tool.h"

namespace console {
namespace {

constexpr unsigned poll_pause_ms = 10;
constexpr int main_key_password_max = 37;
constexpr int key_password_max = 6;
constexpr int password_tries = 3;
constexpr int tablet_attempts = 17;
constexpr int tablet_number_size = 30;
constexpr int sign_key_id_size = 40;
constexpr int file_key_id_size = 33;
constexpr int signer_id_size = 80;

constexpr int result_password_wrong = 23;
constexpr int result_password_needed = 24;
constexpr int result_no_tablet = 30;
constexpr int result_tablet_unreadable = 31;

// The terminal as the shared operations' prompter.
class TerminalPrompter : public operations::Prompter {
 public:
  explicit TerminalPrompter(Tool& tool) : tool_(tool) {}
  void tell(const std::string& text) override { tool_.print("%s", text.c_str()); }
  bool confirm(const std::string& text) override {
    tool_.print("%s", text.c_str());
    return confirm_key(tool_) != 0;
  }
  // ESC ends the run (input_line), as everywhere the console reads a line.
  bool ask_secret(const std::string& text, int max, operations::SecretText& answer) override {
    tool_.print("%s", text.c_str());
    input_line(tool_, answer, max, true);
    return true;
  }

 private:
  Tool& tool_;
};

// Whether ESC waits; other waiting keys are taken and dropped.
bool escape_waiting(Tool& tool) {
  while (tool.io().key_pressed()) {
    if (tool.io().read_key() == key_escape) return true;
  }
  return false;
}

void release(cr_handle& context) {
  if (context != 0) cr_uninit(context);
  context = 0;
}

[[noreturn]] void driver_missing(Tool& tool, cr_handle& context) {
  tool.print(tool.settings.tm_use == 2 ? "Не найден драйвер FOBRIX" : "Не найден драйвер таблетки Hollet");
  release(context);
  tool.exit_with_code(SIGN_EXIT_NO_DRIVER);
}

bool driver_bit_missing(int tm_use, int flags) {
  return (tm_use == 1 && (flags & CR_INIT_FLAG_TOUCH_MEMORY) == 0) || (tm_use == 2 && (flags & CR_INIT_FLAG_TOKEN) == 0);
}

// The main key and its context; the result of the last cr_init.
int open_with_main_key(Tool& tool, int& flags, cr_handle& context) {
  const ToolSettings& s = tool.settings;
  if (s.tm_gkuz == 0 &&
      (check_removable(tool, s.gk_db3) != 0 || check_removable(tool, s.uz_db3) != 0))
    tool.exit_with_code(SIGN_EXIT_SETUP_ERROR);
  const std::string gk = operations::core_path(s.gk_db3), uz = operations::core_path(s.uz_db3);
  const bool on_carrier = s.tm_gkuz != 0 && s.tm_use != 0;
  bool attach_told = false;
  tool.tries = 0;
  for (;;) {
    operations::SecretText password;
    int result = 0;
    if (on_carrier) {
      if (tool.tries == 0) {
        if (!attach_told) tool.print("Приложите таблетку c Главным Ключом или нажмите ESC для выхода.");
        attach_told = true;
      } else {
        tool.print("Приложите таблетку c Главным Ключом, введите пароль для Главного Ключа.\nПароль:");
        input_line(tool, password, main_key_password_max, true);
      }
      result = cr_init(s.tm_use, nullptr, nullptr, password.text().c_str(), nullptr, nullptr, &flags, &context);
      if (result == result_no_tablet || result == result_tablet_unreadable) {
        release(context);
        if (tool.tries == 0) {
          if (escape_waiting(tool)) {
            tool.print("\n\n");
            tool.exit_with_code(SIGN_EXIT_PARAM_ERROR);
          }
          tool.io().pause_ms(poll_pause_ms);
          continue;
        }
        tool.print("\nОшибка чтения таблетки!\n\n");
        if (++tool.tries <= password_tries) continue;
        tool.exit_with_code(result);
      }
      tool.print("\n");
      if (result == result_password_needed) {
        release(context);
        if (++tool.tries <= password_tries) continue;
        tool.exit_with_code(result);
      }
    } else {
      if (tool.tries == 0) {
        result = cr_init(s.tm_use, gk.c_str(), uz.c_str(), "", nullptr, nullptr, &flags, &context);
      }
      if (tool.tries != 0 || result != 0) {
        release(context);
        tool.print(
            "Вставьте носитель с Главным Ключом, введите пароль для Главного Ключа.\nЕсли пароль пустой, нажмите "
            "Enter\nПароль:");
        input_line(tool, password, main_key_password_max, true);
        result = cr_init(s.tm_use, gk.c_str(), uz.c_str(), password.text().c_str(), nullptr, nullptr, &flags,
                         &context);
      }
    }
    if (result == result_password_wrong || result == result_password_needed) {
      release(context);
      tool.print("Неверный пароль для Главного ключа!\n\n");
      if (++tool.tries < password_tries) continue;
      tool.exit_with_code(result);
    }
    if (context != 0) {
      if (driver_bit_missing(s.tm_use, flags)) driver_missing(tool, context);
      if ((flags & CR_INIT_FLAG_MAIN_KEY) == 0) {
        release(context);
        tool.print("Ошибка номер %d загрузки Главного ключа\n", result);
        tool.exit_with_code(result != 0 ? result : SIGN_EXIT_PARAM_ERROR);
      }
    }
    return result;
  }
}

// The 17 attempts of a key on a tablet or token, with or without the
// master-key record.
void load_from_tablet(Tool& tool, const operations::SecretText* record, char* id) {
  int result = 0;
  for (int attempt = 0; attempt < tablet_attempts; ++attempt) {
    tool.print("Пpиложите к съемнику таблетку с ключом ЭП или нажмите ESC для выхода");
    unsigned char number[tablet_number_size];
    int length = wait_for_tablet(tool, number, tablet_number_size, tool.context);
    int id_size = sign_key_id_size;
    if (record != nullptr)
      result = cr_load_elgkey_mk(tool.context, record->text().data(), operations::mk_record_size, nullptr, 0, number,
                                 &length, id, &id_size, &tool.sign_key);
    else
      result = cr_load_elgkey(tool.context, nullptr, 0, nullptr, 0, number, &length, id, &id_size, &tool.sign_key);
    tool.print("\n");
    if (result == 0) return;
  }
  common::log_message("Ошибка чтения таблетки");
  tool.print("\nОшибка чтения таблетки!!!");
  tool.exit_with_code(result);
}

void load_under_master_key(Tool& tool, char* id) {
  const ToolSettings& s = tool.settings;
  operations::SecretText record;
  int result = operations::read_mk_record(s.mask, record);
  if (s.tm_use != 0) {
    if (result != 0) {
      common::log_message("Ошибка чтения файла \"%s\"", s.mask.c_str());
      tool.print("\nОшибка чтения файла \"%s\"!!!", s.mask.c_str());
      tool.exit_with_code(result);
    }
    load_from_tablet(tool, &record, id);
    return;
  }
  if (result == 0) {
    int id_size = sign_key_id_size;
    result = cr_read_skey_mk(tool.context, record.text().data(), operations::mk_record_size,
                             operations::core_path(s.dev_sys).c_str(), id, &id_size, &tool.sign_key);
  }
  if (result == 0) return;
  common::log_message("Ошибка загрузки закрытого ключа");
  tool.print("\nОшибка загрузки закрытого ключа подписи!!!");
  if (result == 13) tool.print("\nОшибка чтения файла с маской");
  if (result == 15) tool.print("\nОшибка чтения файла с закрытым ключом");
  if (result == 9) tool.print("\nОшибка расшифрования закрытого ключа на маске");
  tool.exit_with_code(result);
}

void load_with_password(Tool& tool, char* id) {
  const std::string& key_path = tool.settings.dev_sys;
  if (operations::file_openable(key_path) != 0) {
    common::log_message("Ошибка загрузки файла ключей \"%s\"", key_path.c_str());
    tool.print("Файл ключей \"%s\" не найден\n", key_path.c_str());
    tool.print("Ошибка номер %d загрузки ключа!", SIGN_EXIT_NO_FILES);
    tool.exit_with_code(SIGN_EXIT_NO_FILES);
  }
  TerminalPrompter prompter(tool);
  const operations::PasswordAsk ask = {"Пароль: ", key_password_max, password_tries};
  if (operations::load_key_with_password(binding::linked_core(), tool.context, prompter, ask, key_path, id,
                                         file_key_id_size, &tool.sign_key) == 0)
    return;
  common::log_message("Попытка подписи файла без знания пароля!");
  tool.print("Ошибка ввода пароля!");
  tool.exit_with_code(SIGN_EXIT_KEY_FAILURE);
}

const operations::GeneratorKeyTexts generator_key_texts = {
    "с Главным ключом",
    "с закрытым ключом ЭП",
    "Приложите таблетку {}",
    "Вставьте носитель Fobrix {}",
    "{}\nНажмите ENTER для продолжения, ESC - отмена",
    "\nКлюч ДСЧ успешно прочитан с носителя {}.\n\nДСЧ успешно инициализирован.\n\nНажмите \"ENTER\"",
    "\nВставьте флеш-накопитель {}\nНажмите ENTER для продолжения, ESC - отмена",
    "\nКлюч ДСЧ успешно прочитан с носителя {}.\n",
    "\nКлюч датчика случайных чисел (ДСЧ) не был прочитан с носителя {}.\nСейчас будет произведено создание "
    "ключа ДСЧ и его запись на носитель {}.\n\nВводите с клавиатуры цифры в квадратах, отображаемых в "
    "специальном окне, или нажимайте на них левой кнопкой мыши.\n\n",
    "\nГенерация ключа ДСЧ прервана пользователем.\n\nДСЧ не инициализирован.\n\nНажмите \"ОК\" для выхода",
    "Приложите таблетку {} для записи ключа ДСЧ",
    "Вставьте носитель Fobrix {} для записи ключа ДСЧ",
    "\n{}\nНажмите ENTER для продолжения",
    "\nТаблетка TM1992 не предназначена для хранения ключа ДСЧ!\n",
    "\nКлюч ДСЧ успешно сгенерирован и записан на носитель {}.\n\nДСЧ успешно инициализирован.\n\nНажмите "
    "\"ENTER\"",
    "\nОшибка записи на носитель {}\n\nНажмите ENTER для продолжения",
    "\nОшибка номер {} ({}) при попытке записи на носитель {}.\n\nПовторите позднее, нажмите ENTER",
    "\nВнимание! Ключи не созданы! Нажмите ENTER",
};

}  // namespace

int check_removable(Tool& tool, const std::string& path) {
  const bool drive_path = path.size() > 3 && path[1] == ':' && path[2] == '\\';
  if (operations::file_openable(path) != 0) {
    tool.print(
        "Ошибка!!! Файл %s не найден на съемном носителе!\n\nПроверьте наличие съемного носителя (дискета, "
        "флеш-накопитель) в компьютере\nи наличие файла %s на съемном носителе\n\n",
        path.c_str(), path.c_str());
    return 1;
  }
  if (!drive_path || platform::drive_type(static_cast<wchar_t>(static_cast<unsigned char>(path[0]))) !=
                         platform::DriveType::removable) {
    tool.print(
        "Ошибка!!! Файл %s должен лежать на съемном носителе!\n\nПеренесите файл на съемный носитель (дискета, "
        "флеш-накопитель) и измените настройки Quillmark\n\n",
        path.c_str());
    return 1;
  }
  return 0;
}

int wait_for_tablet(Tool& tool, unsigned char* buffer, int size, cr_handle context) {
  for (;;) {
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    int length = size;
    const int result = cr_get_tm_number(context, buffer, &length);
    if (result == 0) break;
    if (escape_waiting(tool)) {
      tool.print("\nВы нажали на ESC - ключ НЕ считан!");
      tool.exit_with_code(SIGN_EXIT_PARAM_ERROR);
    }
    if (result != result_no_tablet) {
      tool.print("Ошибка драйвера Hollet = %d!", result);
      tool.exit_with_code(result);
    }
    tool.io().pause_ms(poll_pause_ms);
  }
  tool.print("\n");
  return size;
}

int init_prnd_key(Tool& tool, bool for_main_key, int carrier, const std::string& key_path) {
  TerminalPrompter prompter(tool);
  return operations::init_prnd_key(binding::linked_core(), tool.context, prompter, generator_key_texts, for_main_key,
                                   carrier, key_path);
}

void open_context(Tool& tool) {
  const ToolSettings& s = tool.settings;
  const bool main_key = tool.line.encrypt || tool.line.decrypt || (tool.line.sign && s.use_mask != 0);
  int flags = 0;
  cr_handle context = 0;
  int result = 0;
  if (main_key)
    result = open_with_main_key(tool, flags, context);
  else
    result = cr_init(s.tm_use, "", "", "", nullptr, nullptr, &flags, &context);
  if (context == 0) {
    if (result == SIGN_EXIT_NO_DRIVER) {
      tool.print("Не найден драйвер таблетки Hollet");
      tool.exit_with_code(SIGN_EXIT_NO_DRIVER);
    }
    tool.print("Ошибка номер %d вызова cr_init\n", result);
    tool.exit_with_code(result != 0 ? result : SIGN_EXIT_PARAM_ERROR);
  }
  if (driver_bit_missing(s.tm_use, flags)) driver_missing(tool, context);
  tool.context = context;
  tool.sign_key = 0;
  tool.tries = 0;
}

void load_sign_key(Tool& tool) {
  const ToolSettings& s = tool.settings;
  if (s.tm_use == 0 && check_removable(tool, s.dev_sys) != 0) tool.exit_with_code(SIGN_EXIT_SETUP_ERROR);
  if (s.use_sertif != 0) {
    tool.cms_signing = true;
    load_cert_store(tool);
  }
  char id[signer_id_size] = {};
  tool.tries = 0;
  if (s.use_mask != 0)
    load_under_master_key(tool, id);
  else if (s.tm_use != 0)
    load_from_tablet(tool, nullptr, id);
  else
    load_with_password(tool, id);

  if (init_prnd_key(tool, false, s.tm_use, s.tm_use == 0 ? s.dev_sys : std::string()) != 0) {
    common::log_message("Ошибка инициализации ключа ДСЧ!");
    tool.print("Ошибка инициализации ключа ДСЧ!");
    tool.exit_with_code(SIGN_EXIT_KEY_FAILURE);
  }
  if (tool.sign_key != 0) {
    int size = signer_id_size;
    const int result = cr_elgkey_getid(tool.context, tool.sign_key, id, &size);
    if (result != 0) {
      tool.print("Ошибка номер %d загрузки ключа!", result);
      tool.exit_with_code(result);
    }
    tool.signer_id = operations::id_from_core(id);
  }
}

}  // namespace console
