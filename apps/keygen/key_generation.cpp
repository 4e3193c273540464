#include "apps/keygen/key_generation.h"

#include <cstring>

#include "apps/keygen/carrier_drivers.h"
#include "apps/keygen/flow_boxes.h"
#include "apps/keygen/key_outputs.h"
#include "apps/keygen/key_serial.h"
#include "apps/keygen/new_password_dialog.h"
#include "apps/keygen/resources/ferrow.rh"
#include "common/operation_log.h"
#include "operations/files/core_text.h"
#include "operations/keys/generator_key.h"
#include "platform/codepage.h"
#include "platform/file_system.h"

namespace keygen {
namespace {

constexpr int result_no_driver = 29;
constexpr int result_no_carrier = 30;
constexpr int result_write_error = 35;
constexpr int result_not_for_generator = 8;
constexpr int result_bad_master_key = 6;
constexpr int result_no_main_key = 11112;
constexpr int carrier_tries = 5;
constexpr int identifier_room = 100;
constexpr char keys_not_made[] = "Внимание! Ключи ЭП не созданы!";
constexpr char additional[] = "дополнительный ";

std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

const char* driver_message(int mode) {
  return mode == 1 ? "Не найден драйвер таблетки Hollet" : "Не найден драйвер Fobrix";
}

}  // namespace

KeyGeneration::KeyGeneration(FerrowState& state, common::DialogView& view, const OneComponentRequest& request,
                             const MasterKeyRecord* record)
    : state_(state), core_(state.core), view_(view), request_(request), record_(record), mode_(request.carrier_mode) {}

KeyGeneration::~KeyGeneration() {
  close_public_key();
  state_.close_flow();
}

void KeyGeneration::close_public_key() {
  if (public_key_ != 0) core_.cr_pkey_close(public_key_);
  public_key_ = 0;
}

bool KeyGeneration::take_identifier() {
  if (request_.identifier.empty()) {
    view_.message_box(L"Не задан идентификатор пользователя!", L"Неправильный идентификтор",
                      platform::MessageIcon::warning);
    return false;
  }
  identifier_ = platform::from_wide(request_.identifier, platform::CodePage::cp866);
  return true;
}

bool KeyGeneration::open_context(bool context_needed) {
  int flags = 0;
  const int result = core_.init(mode_, "", "", "", nullptr, nullptr, &flags, &state_.context);
  if (!context_needed) {
    // Only the carrier's driver is looked at; the main key's dialog opens
    // the context it needs.
    if (mode_ != 0 && !driver_present(mode_, flags)) {
      state_.close_context();
      view_.message_box(wide(mode_ == 1 ? "Не найден драйвер таблетки Hollet !" : "Не найден драйвер Fobrix"),
                        L"Ошибка инициализации", platform::MessageIcon::error);
      return false;
    }
    return true;
  }
  if (state_.context == 0) {
    if (result == result_no_driver && mode_ != 0) {
      error_box(view_, driver_message(mode_));
    } else {
      const std::string text = formatted("Ошибка номер %d (%s) вызова cr_init", result);
      common::log_message("%s", text.c_str());
      error_box(view_, text);
    }
    return false;
  }
  if (mode_ != 0 && !driver_present(mode_, flags)) {
    state_.close_context();
    error_box(view_, driver_message(mode_));
    return false;
  }
  return true;
}

bool KeyGeneration::make_key_file() {
  const std::string key_path = utf8(request_.key_path);
  const std::string core_key = operations::core_path(key_path);
  const std::string prnd = operations::core_path(operations::prnd_path_beside(key_path));
  while (platform::path_exists(request_.key_path)) {
    if (!ask_yes_no(view_,
                    text_of("Файл с закрытым ключом уже существует!\nИмя файла: %s\n\nХотите перезаписать этот файл ?",
                            key_path.c_str()),
                    L"Файл уже существует"))
      return false;
    platform::delete_file(request_.key_path);
  }
  return two_component() ? make_key_file_under_record(core_key, prnd) : draw_key_file(core_key, prnd);
}

bool KeyGeneration::make_key_file_under_record(const std::string& core_key, const std::string& prnd) {
  int result = core_.cr_write_prnd(state_.context, prnd.c_str());
  if (result == 0)
    result = core_.cr_gen_keypair_mk(state_.context, record_->bytes.data(), operations::mk_record_size,
                                     core_key.c_str(), &public_key_, identifier_.c_str());
  if (result != 0) {
    const std::string text = result == result_no_main_key
                                 ? std::string("Ошибка генерации ключа ЭП - не загружен Главный Ключ")
                                 : formatted("Ошибка номер %d (%s) при генерации ключа", result);
    common::log_message("%s", text.c_str());
    error_box(view_, text);
    return false;
  }
  char read_identifier[identifier_room] = {};
  int read_length = sizeof read_identifier;
  result = core_.cr_read_skey_mk(state_.context, record_->bytes.data(), operations::mk_record_size, core_key.c_str(),
                                 read_identifier, &read_length, &state_.new_key);
  if (result != 0) {
    const std::string text = formatted("Ошибка номер %d (%s) загрузки ключа cr_load_elgkey", result);
    common::log_message("%s", text.c_str());
    error_box(view_, text);
    return false;
  }
  return true;
}

bool KeyGeneration::draw_key_file(const std::string& core_key, const std::string& prnd) {
  for (;;) {
    password_.wipe();
    password_.length = static_cast<int>(password_.text.size());
    int result = core_.cr_write_prnd(state_.context, prnd.c_str());
    if (result == 0)
      result = core_.cr_gen_keypair(state_.context, password_.text.data(), &password_.length, core_key.c_str(),
                                    &public_key_, identifier_.c_str());
    if (result != 0) {
      const std::string text = formatted("Ошибка номер %d (%s) генерации ключа cr_gen_keypair", result);
      common::log_message("%s", text.c_str());
      view_.message_box(wide(text), L"", platform::MessageIcon::none);
      return false;
    }
    char read_identifier[identifier_room] = {};
    int read_length = sizeof read_identifier;
    result = core_.cr_read_skey(state_.context, password_.text.data(), static_cast<int>(std::strlen(password_.text.data())),
                                core_key.c_str(), read_identifier, &read_length, &state_.new_key);
    if (result != 0) {
      const std::string text = formatted("Ошибка номер %d (%s) загрузки ключа cr_read_skey", result);
      common::log_message("%s", text.c_str());
      view_.message_box(wide(text), L"", platform::MessageIcon::none);
      return false;
    }
    CNewPassw dialog(password_.text.data());
    const int answer = state_.operations.run_dialog ? state_.operations.run_dialog(FERROW_NEW_PASSWORD, dialog)
                                                    : common::id_cancel;
    if (answer == common::id_ok && !dialog.another()) return true;
    close_public_key();
    // The key read back belongs to the pair given up.
    core_.cr_elgkey_close(state_.context, state_.new_key);
    state_.new_key = 0;
    if (answer != common::id_ok) {
      // The key file stays on its medium.
      error_box(view_, keys_not_made);
      return false;
    }
    platform::delete_file(request_.key_path);
  }
}

int KeyGeneration::load_from_carrier(int area, char* identifier, int identifier_size, cr_handle* key) {
  int length = number_length_;
  if (two_component())
    return core_.cr_load_elgkey_mk_ext(state_.context, record_->bytes.data(), operations::mk_record_size, nullptr, 0,
                                       number_, &length, identifier, &identifier_size, area, key);
  return core_.cr_load_elgkey_ext(state_.context, nullptr, 0, nullptr, 0, number_, &length, identifier,
                                  &identifier_size, area, key);
}

bool KeyGeneration::check_existing_key() {
  const bool reserve = request_.reserve_area;
  view_.set_wait_cursor(true);
  char found[identifier_room] = {};
  const int result = load_from_carrier(reserve ? 1 : 0, found, sizeof found, &state_.found_key);
  view_.set_wait_cursor(false);
  if (result != 0) return true;
  core_.cr_elgkey_close(state_.context, state_.found_key);
  state_.found_key = 0;
  const std::string shown = utf8(platform::to_wide(found, platform::CodePage::cp866));
  const char* format = tablet() ? "На таблетке обнаружен %sключ с идентификатором:\n\"%s\"\n\nВы хотите записать на его "
                                  "место новый ключ?\nСтарый ключ будет удален безвозвратно!"
                                : "На Fobrix обнаружен %sключ с идентификатором:\n\"%s\"\n\nВы хотите записать на его "
                                  "место новый ключ?\nСтарый ключ будет удален безвозвратно!";
  if (!ask_yes_no(view_, text_of(format, reserve ? additional : "", shown.c_str()), L"Ключ уже существует"))
    return false;
  number_length_ = sizeof number_;
  return wait_for_carrier(state_, tablet() ? L"Приложите таблетку для записи ключа ЭП" : L"Вставьте Fobrix для записи ключа ЭП",
                          number_, number_length_);
}

int KeyGeneration::generate_on_carrier(int area) {
  int result = 0;
  for (int attempt = 0; attempt < carrier_tries; ++attempt) {
    int length = number_length_;
    if (two_component()) {
      result = core_.cr_gen_elgkey_mk_ext(state_.context, identifier_.c_str(), record_->bytes.data(),
                                          operations::mk_record_size, nullptr, 0, area, &public_key_, number_,
                                          &length);
    } else {
      if (!tablet()) {
        // The generator's state goes to the token first; a token that
        // keeps none (8) is fine.
        result = core_.cr_write_prnd(state_.context, nullptr);
        if (result == result_not_for_generator) result = 0;
        if (result != 0) continue;
      }
      result = core_.cr_gen_elgkey_ext(state_.context, identifier_.c_str(), nullptr, nullptr, nullptr, 0, area,
                                       &public_key_, number_, &length);
    }
    if (result != result_no_carrier) break;
  }
  return result;
}

void KeyGeneration::report_carrier_failure(int result) {
  if (result == result_no_carrier || result == result_write_error) {
    error_box(view_, tablet() ? "Вы не плотно прижали таблетку к съемнику.\nПовторите генерацию ключей позже!"
                              : "Вы не вставили Fobrix в съемник.\nПовторите генерацию ключей позже!");
  } else {
    std::string text;
    if (two_component() && result == result_bad_master_key)
      text = "Файл с маской не найден или неправильно установлен";
    else if (two_component())
      text = formatted(tablet() ? "Ошибка номер %d (%s) при генерации ключа на таблетку TM"
                                : "Ошибка номер %d (%s) при генерации ключа на Fobrix",
                       result);
    else
      text = formatted(tablet() ? "Ошибка номер %d (%s) при генерации ключей на таблетку TM"
                                : "Ошибка номер %d (%s) генерации ключа на Fobrix",
                       result);
    common::log_message("%s", text.c_str());
    error_box(view_, text);
  }
  error_box(view_, keys_not_made);
}

bool KeyGeneration::make_carrier_key() {
  const int area = request_.reserve_area ? 1 : 0;
  if (!wait_for_carrier(state_, tablet() ? L"Приложите таблетку для записи ключа ЭП" : L"Вставьте Fobrix для записи ключа ЭП",
                        number_, number_length_) ||
      !check_existing_key()) {
    error_box(view_, keys_not_made);
    return false;
  }
  int result = generate_on_carrier(area);
  if (result == 0) {
    char read_identifier[identifier_room] = {};
    result = load_from_carrier(area, read_identifier, sizeof read_identifier, &state_.new_key);
  }
  if (result == 0) return true;
  report_carrier_failure(result);
  return false;
}

void KeyGeneration::finish() {
  const bool file = mode_ == 0;
  if (!WriteKeyOutputs(state_, view_, state_.new_key, public_key_, file ? nullptr : number_, request_.public_key_folder))
    return;
  char reported[identifier_room] = {};
  int reported_length = sizeof reported;
  unsigned char record[public_key_record_size];
  int record_length = sizeof record;
  core_.cr_pkey_getinfo(public_key_, reported, &reported_length, record, &record_length);
  close_public_key();
  const std::wstring identifier = platform::to_wide(reported, platform::CodePage::cp866);
  const std::string shown = utf8(identifier);
  const std::string folder = utf8(request_.public_key_folder);
  const char* reserve = request_.reserve_area ? additional : "";
  if (file)
    common::log_message("Созданы в \"%s\" закрытый и открытый ключи c идентификатором:\n\t\"%s\"", folder.c_str(),
                        shown.c_str());
  else if (tablet())
    common::log_message("Созданы закрытый %sключ на таблетке и открытый ключ в \"%s\" с идентификатором:\n\t\"%s\"",
                        reserve, folder.c_str(), shown.c_str());
  else
    common::log_message("Созданы закрытый %sключ в Fobrix и открытый ключ в \"%s\" с идентификатором:\n\t\"%s\"",
                        reserve, folder.c_str(), shown.c_str());
  const char* whose = request_.reserve_area ? "дополнительного " : "";
  std::string text;
  if (file && !two_component()) {
    text = text_of(
        "Ключи ЭП созданы успешно!\n\nИдентификатор %sключа:\n\"%s\"\n\nПароль:      %s\n\nСрок действия ключей: 1 "
        "год 3 месяца\n",
        whose, shown.c_str(), password_.text.data());
    password_.wipe();
  } else {
    text = text_of("Ключи ЭП созданы успешно!\n\nИдентификатор %sключа:\n\"%s\"\n\nСрок действия ключей: 1 год 3 "
                   "месяца\n",
                   whose, shown.c_str());
  }
  IncrementKeySerial(identifier, state_.page_code);
  view_.message_box(wide(text), L"Ключи ЭП созданы успешно!", platform::MessageIcon::information);
  operations::wipe_bytes(&text[0], text.size());
}

}  // namespace keygen
