#include "apps/keygen/one_component_keys.h"

#include <array>
#include <cstring>

#include "apps/keygen/carrier_dialogs.h"
#include "apps/keygen/carrier_drivers.h"
#include "apps/keygen/flow_boxes.h"
#include "apps/keygen/key_location.h"
#include "apps/keygen/key_outputs.h"
#include "apps/keygen/key_pages.h"
#include "apps/keygen/key_serial.h"
#include "apps/keygen/new_password_dialog.h"
#include "common/error_texts.h"
#include "common/operation_log.h"
#include "common/resources/shared_dialogs.rh"
#include "operations/files/core_text.h"
#include "operations/keys/generator_key.h"
#include "operations/keys/secret_text.h"
#include "platform/codepage.h"
#include "platform/file_system.h"

namespace keygen {
namespace {

constexpr int result_no_driver = 29;
constexpr int result_no_carrier = 30;
constexpr int result_write_error = 35;
constexpr int result_not_for_generator = 8;
constexpr int carrier_tries = 5;
constexpr char keys_not_made[] = "Внимание! Ключи ЭП не созданы!";
constexpr char additional[] = "дополнительный ";

std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

const char* driver_message(int mode) {
  return mode == 1 ? "Не найден драйвер таблетки Hollet" : "Не найден драйвер Fobrix";
}

// The password the core draws for a key file, wiped however the flow ends.
struct DrawnPassword {
  std::array<char, 100> text{};
  int length = 0;
  ~DrawnPassword() { wipe(); }
  void wipe() { operations::wipe_bytes(text.data(), text.size()); }
};

class Generation {
 public:
  Generation(FerrowState& state, common::DialogView& view, const OneComponentRequest& request)
      : state_(state), core_(state.core), view_(view), request_(request) {}
  ~Generation() {
    close_public_key();
    state_.close_flow();
  }

  void run();

 private:
  bool open_context();
  bool make_key_file();
  bool make_carrier_key();
  bool check_existing_key();
  void finish();
  void close_public_key() {
    if (public_key_ != 0) core_.cr_pkey_close(public_key_);
    public_key_ = 0;
  }
  bool tablet() const { return request_.carrier_mode == 1; }

  FerrowState& state_;
  const binding::CoreTable& core_;
  common::DialogView& view_;
  const OneComponentRequest& request_;
  std::string identifier_;  // code page 866
  cr_handle public_key_ = 0;
  DrawnPassword password_;
  unsigned char number_[100] = {};
  int number_length_ = sizeof number_;
};

bool Generation::open_context() {
  int flags = 0;
  const int result = core_.init(request_.carrier_mode, "", "", "", nullptr, nullptr, &flags, &state_.context);
  if (state_.context == 0) {
    if (result == result_no_driver && request_.carrier_mode != 0) {
      error_box(view_, driver_message(request_.carrier_mode));
    } else {
      const std::string text = formatted("Ошибка номер %d (%s) вызова cr_init", result);
      common::log_message("%s", text.c_str());
      error_box(view_, text);
    }
    return false;
  }
  if (request_.carrier_mode != 0 && !driver_present(request_.carrier_mode, flags)) {
    state_.close_context();
    error_box(view_, driver_message(request_.carrier_mode));
    return false;
  }
  return true;
}

bool Generation::make_key_file() {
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
    char read_identifier[100] = {};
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

bool Generation::check_existing_key() {
  const bool reserve = request_.reserve_area;
  view_.set_wait_cursor(true);
  char found[100] = {};
  int found_length = sizeof found;
  int length = number_length_;
  const int result = core_.cr_load_elgkey_ext(state_.context, nullptr, 0, nullptr, 0, number_, &length, found,
                                              &found_length, reserve ? 1 : 0, &state_.found_key);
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

bool Generation::make_carrier_key() {
  const int area = request_.reserve_area ? 1 : 0;
  if (!wait_for_carrier(state_, tablet() ? L"Приложите таблетку для записи ключа ЭП" : L"Вставьте Fobrix для записи ключа ЭП",
                        number_, number_length_) ||
      !check_existing_key()) {
    error_box(view_, keys_not_made);
    return false;
  }
  int result = 0;
  for (int attempt = 0; attempt < carrier_tries; ++attempt) {
    if (!tablet()) {
      // The generator's state goes to the token first; a token that keeps
      // none (8) is fine.
      result = core_.cr_write_prnd(state_.context, nullptr);
      if (result == result_not_for_generator) result = 0;
      if (result != 0) continue;
    }
    int length = number_length_;
    result = core_.cr_gen_elgkey_ext(state_.context, identifier_.c_str(), nullptr, nullptr, nullptr, 0, area,
                                     &public_key_, number_, &length);
    if (result != result_no_carrier) break;
  }
  if (result == 0) {
    char read_identifier[100] = {};
    int read_length = sizeof read_identifier;
    int length = number_length_;
    result = core_.cr_load_elgkey_ext(state_.context, nullptr, 0, nullptr, 0, number_, &length, read_identifier,
                                      &read_length, area, &state_.new_key);
  }
  if (result == 0) return true;
  if (result == result_no_carrier || result == result_write_error) {
    error_box(view_, tablet() ? "Вы не плотно прижали таблетку к съемнику.\nПовторите генерацию ключей позже!"
                              : "Вы не вставили Fobrix в съемник.\nПовторите генерацию ключей позже!");
  } else {
    const std::string text = formatted(tablet() ? "Ошибка номер %d (%s) при генерации ключей на таблетку TM"
                                                : "Ошибка номер %d (%s) генерации ключа на Fobrix",
                                       result);
    common::log_message("%s", text.c_str());
    error_box(view_, text);
  }
  error_box(view_, keys_not_made);
  return false;
}

void Generation::finish() {
  const bool file = request_.carrier_mode == 0;
  if (!WriteKeyOutputs(state_, view_, state_.new_key, public_key_, file ? nullptr : number_, request_.public_key_folder))
    return;
  char reported[100] = {};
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
  if (file) {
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

void Generation::run() {
  state_.carrier_mode = request_.carrier_mode;
  if (request_.identifier.empty()) {
    view_.message_box(L"Не задан идентификатор пользователя!", L"Неправильный идентификтор",
                      platform::MessageIcon::warning);
    return;
  }
  identifier_ = platform::from_wide(request_.identifier, platform::CodePage::cp866);
  if (!open_context()) return;
  const std::string prnd_key = request_.carrier_mode == 0 ? utf8(request_.key_path) : std::string();
  if (state_.operations.init_prnd_key &&
      state_.operations.init_prnd_key(state_, 0, request_.carrier_mode, prnd_key) != 0)
    return;
  if (request_.carrier_mode == 0 ? !make_key_file() : !make_carrier_key()) return;
  finish();
}

}  // namespace

bool wait_for_carrier(FerrowState& state, const std::wstring& prompt, unsigned char* number, int& length) {
  const int room = length;
  if (state.core.cr_get_tm_number(state.context, number, &length) == 0) return true;
  auto wait = CAttachTM2(state, prompt);
  if (!state.operations.run_dialog || state.operations.run_dialog(KEYGEN_ATTACH_TM, *wait) != common::id_ok)
    return false;
  length = room;
  state.core.cr_get_tm_number(state.context, number, &length);
  return true;
}

void GenerateOneComponentKeys(FerrowState& state, common::DialogView& view, const OneComponentRequest& request) {
  Generation(state, view, request).run();
}

void RunOneComponentPage(FerrowState& state, common::DialogView& page) {
  OneComponentRequest request;
  request.identifier = page.text(PAGE_IDENTIFIER);
  request.carrier_mode = page.checked(PAGE_CARRIER_TABLET) ? 1 : page.checked(PAGE_ONE_CARRIER_TOKEN) ? 2 : 0;
  request.reserve_area = request.carrier_mode != 0 && page.checked(PAGE_RESERVE);
  request.public_key_folder = page.text(PAGE_FOLDER);
  if (state.wizard.location_decided) {
    request.key_path = state.wizard.private_key_path;
  } else if (request.carrier_mode == 0) {
    const auto location = ReadKeyLocation(page, PAGE_DRIVES, request.identifier);
    if (!location) return;
    request.key_path = *location;
  }
  SaveLastDirectory(nullptr, state, request.public_key_folder);
  GenerateOneComponentKeys(state, page, request);
  if (state.settings.use_wizard != 0) page.end(common::id_cancel);
}

}  // namespace keygen
