/*
 * Puts the additional key already stored on a tablet or token into force as its main key. One
 * Activation object carries the whole run: it picks the carrier, opens a context, loads the master
 * key for two-component keys, waits for the carrier and looks for the additional key. An existing
 * main key is replaced only after the user agrees. Before the change the carrier's key image is
 * saved, and it is written back after each failed try so that the next one starts from the same
 * state. The destructor closes the flow, whichever way the run ends.
 */
#include "apps/keygen/earlier_key.h"

#include <array>
#include <string>

#include "apps/keygen/carrier_drivers.h"
#include "apps/keygen/flow_boxes.h"
#include "apps/keygen/key_generation.h"
#include "apps/keygen/master_key_steps.h"
#include "apps/keygen/one_component_keys.h"
#include "common/operation_log.h"
#include "operations/keys/secret_text.h"
#include "platform/codepage.h"
#include "platform/lock.h"

namespace keygen {
namespace {

// Bounds the key loads, the image reads and the change itself.
constexpr int carrier_tries = 5;
constexpr int result_no_driver = 29;
constexpr char not_in_force[] = "Внимание! Ключ не введен в действие!";

// The core gives identifiers in code page 866, while the message texts are built in UTF-8.
std::string shown_identifier(const char* oem) {
  return platform::from_wide(platform::to_wide(oem, platform::CodePage::cp866), platform::CodePage::utf8);
}

// The carrier's key image, wiped when the flow ends.
struct KeyImage {
  std::array<unsigned char, 512> bytes{};
  int length = 0;
  // Wipes the whole array and not just `length` bytes, since a failed read may have left data
  // without a usable length.
  ~KeyImage() { operations::wipe_bytes(bytes.data(), bytes.size()); }
};

// Holds the caller's objects by reference or pointer, so it must not outlive the call that creates
// it.
class Activation {
 public:
  // `master_key` null: a one-component key; else the place of the
  // master-key file and its form.
  Activation(FerrowState& state, common::DialogView& view, const Pause& pause, const MasterKeyFile* master_key)
      : state_(state), core_(state.core), view_(view), pause_(pause), master_key_(master_key) {}
  // This lets run return from any step without its own clean-up.
  ~Activation() { state_.close_flow(); }

  void run();

 private:
  bool choose_carrier();
  bool open_context();
  // Two-component keys: the main key in the context, the record read.
  bool take_master_key();
  bool wait();
  // 0 with the key's identifier in `identifier`; the last result otherwise.
  int find_key(bool reserve, std::string& identifier);
  int change();
  bool restore();
  void fail(int result);
  bool tablet() const { return mode_ == 1; }

  FerrowState& state_;
  const binding::CoreTable& core_;
  common::DialogView& view_;
  const Pause& pause_;
  const MasterKeyFile* master_key_;
  MasterKeyRecord record_;
  int mode_ = 1;
  unsigned char number_[100] = {};
  // Capacity before a wait, length of the carrier number after it.
  int number_length_ = sizeof number_;
  KeyImage image_;
};

bool Activation::choose_carrier() {
  const int drivers = DetectCarrierDrivers(core_);
  if (drivers < 0) {
    view_.message_box(L"Драйвер Hollet (или Fobrix) не найден", L"Драйвер не найден", platform::MessageIcon::error);
    return false;
  }
  if (drivers > 0) {
    // The detection result for a single driver, 1 or 2, is also the mode number, so it is used
    // directly. Only 0, both drivers, needs the question.
    mode_ = drivers;
    return true;
  }
  const int answer = view_.message_box(L"Вы используете таблетку (нажмите ДА) или Fobrix (нажмите НЕТ) ?",
                                       L"Расположение ключа", platform::MessageIcon::question,
                                       platform::MessageButtons::yes_no_cancel);
  // Cancelling here ends the run without the "not in force" message, as nothing has been started
  // yet.
  if (answer == common::id_cancel) return false;
  mode_ = answer == common::id_yes ? 1 : 2;
  return true;
}

bool Activation::open_context() {
  state_.carrier_mode = mode_;
  int flags = 0;
  const int result = core_.init(mode_, "", "", "", nullptr, nullptr, &flags, &state_.context);
  const char* driver = tablet() ? "Не найден драйвер таблетки Hollet" : "Не найден драйвер Fobrix";
  // Success is judged by the handle: a nonzero result with a context still goes on to the driver
  // test.
  if (state_.context == 0) {
    if (result == result_no_driver) {
      error_box(view_, driver);
    } else {
      const std::string text = text_of("Ошибка %d вызова cr_init", result);
      common::log_message("%s", text.c_str());
      error_box(view_, text);
    }
    return false;
  }
  // A context can open although the driver for its carrier is absent, so the flags are checked
  // before anyone is asked to present a carrier.
  if (!driver_present(mode_, flags)) {
    state_.close_context();
    error_box(view_, driver);
    return false;
  }
  return true;
}

bool Activation::take_master_key() {
  if (master_key_ == nullptr) return true;
  // The order matters: the main key must be in the context before the master-key record is read,
  // and a failed load skips the reading.
  return LoadMainKeyForFlow(state_) && ReadMasterKey(state_, view_, master_key_->path, master_key_->installed, record_);
}

bool Activation::wait() {
  // An earlier wait may have shortened the length, so the full capacity is offered again.
  number_length_ = sizeof number_;
  if (wait_for_carrier(state_,
                       tablet() ? L"Приложите таблетку для ввода в действие ключа ЭП"
                                : L"Вставьте Fobrix для ввода в действие ключа ЭП",
                       number_, number_length_))
    return true;
  error_box(view_, not_in_force);
  return false;
}

// `reserve` selects the additional key through the _ext calls with 1 as the key selector;
// otherwise the main key is loaded. A master key adds its record to the same call. Each nonzero
// result is tried again, up to five times, so brief contact problems need not end the flow.
int Activation::find_key(bool reserve, std::string& identifier) {
  int result = 0;
  for (int attempt = 0; attempt < carrier_tries; ++attempt) {
    char found[100] = {};
    int found_length = sizeof found;
    // Passed by pointer, so each try gets a copy and number_length_ keeps the value from the wait.
    int length = number_length_;
    const unsigned char* record = record_.bytes.data();
    const int size = operations::mk_record_size;
    if (master_key_ != nullptr)
      result = reserve ? core_.cr_load_elgkey_mk_ext(state_.context, record, size, nullptr, 0, number_, &length, found,
                                                     &found_length, 1, &state_.found_key)
                       : core_.cr_load_elgkey_mk(state_.context, record, size, nullptr, 0, number_, &length, found,
                                                 &found_length, &state_.found_key);
    else
      result = reserve ? core_.cr_load_elgkey_ext(state_.context, nullptr, 0, nullptr, 0, number_, &length, found,
                                                  &found_length, 1, &state_.found_key)
                       : core_.cr_load_elgkey(state_.context, nullptr, 0, nullptr, 0, number_, &length, found,
                                              &found_length, &state_.found_key);
    if (result == 0) {
      // Only the identifier is wanted. The key is closed at once and the handle zeroed, so that no
      // stale handle stays in the shared state.
      core_.cr_elgkey_close(state_.context, state_.found_key);
      state_.found_key = 0;
      identifier = shown_identifier(found);
      return 0;
    }
  }
  return result;
}

int Activation::change() {
  int length = number_length_;
  return core_.cr_change_elgkey(state_.context, number_, &length);
}

// Puts the saved image back, in rounds; false when the user gave up.
bool Activation::restore() {
  for (;;) {
    // Each round makes restore_round tries with a pause after each failure, then asks the user to
    // present the same tablet; OK starts another round. There is no limit on rounds, since the
    // saved image is what the carrier has to get back.
    for (int attempt = 0; attempt < restore_round; ++attempt) {
      if (core_.cr_write_tmkey(image_.bytes.data(), image_.length) == 0) return true;
      // A caller can supply its own pause; an empty one falls back to a real sleep.
      if (pause_) pause_(restore_pause_ms);
      else platform::sleep_ms(restore_pause_ms);
    }
    if (view_.message_box(L"Пожалуйста, приложите ту же самую таблетку и не убирайте ее несколько секунд",
                          L"Идет процесс смены ключей", platform::MessageIcon::warning,
                          platform::MessageButtons::ok_cancel) != common::id_ok)
      return false;
  }
}

void Activation::fail(int result) {
  // Explains the known codes in words and logs only the others. Both cases end with the message
  // that the key is not in force.
  if (result == 30) {
    error_box(view_, "Вы не плотно прижали таблетку к съемнику.\nПовторите процедуру позже!");
  } else if (result == 26 || result == 31) {
    error_box(view_, tablet() ? "Дополнительный ключ на таблетке не обнаружен"
                              : "Дополнительный ключ на носителе Fobrix не обнаружен");
  } else if (result == 35) {
    error_box(view_, tablet() ? "Ошибка записи ключа на таблетку" : "Ошибка записи ключа на носитель Fobrix");
  } else {
    const std::string text = formatted("Ошибка номер %d (%s) ввода в действие ключа ЭП", result);
    common::log_message("%s", text.c_str());
    error_box(view_, text);
  }
  error_box(view_, not_in_force);
}

void Activation::run() {
  if (!choose_carrier() || !open_context() || !take_master_key() || !wait()) return;
  view_.set_wait_cursor(true);
  std::string reserve_identifier;
  // The additional key is looked for first: without it there is nothing to put into force and the
  // user need not be asked about the main key.
  int result = find_key(true, reserve_identifier);
  view_.set_wait_cursor(false);
  if (result != 0) return fail(result);
  std::string main_identifier;
  // A main key that loads would be lost by the change, so both identifiers are shown and a refusal
  // ends the run with the carrier unchanged.
  if (find_key(false, main_identifier) == 0) {
    const char* format = tablet() ? "На таблетке обнаружен основной ключ с идентификатором:\n\"%s\"\n\nВы хотите вместо "
                                    "него ввести в действие дополнительный ключ\nс идентификатором \"%s\"?\n\nОсновной "
                                    "ключ будет удален безвозвратно!"
                                  : "На носителе Fobrix обнаружен основной ключ с идентификатором:\n\"%s\"\n\nВы хотите "
                                    "вместо него ввести в действие дополнительный ключ\nс идентификатором "
                                    "\"%s\"?\n\nОсновной ключ будет удален безвозвратно!";
    if (!ask_yes_no(view_, text_of(format, main_identifier.c_str(), reserve_identifier.c_str()),
                    L"Ключ уже существует")) {
      error_box(view_, not_in_force);
      return;
    }
    // The carrier may have been taken away while the question was open, so it is waited for again
    // before the image is read.
    if (!wait()) return;
  }
  for (int attempt = 0; attempt < carrier_tries; ++attempt) {
    // The length is passed by pointer and may be changed by a failed read, so each try starts from
    // the full 512 bytes.
    image_.length = static_cast<int>(image_.bytes.size());
    result = core_.cr_read_tmkey(image_.bytes.data(), &image_.length);
    if (result == 0) break;
  }
  if (result != 0) return fail(result);
  // An image of another size ends the run here, before anything on the carrier is changed, because
  // the steps below depend on being able to put it back.
  if (image_.length != key_image_size) {
    error_box(view_, "Нужна версия Торвекс R.45+");
    error_box(view_, not_in_force);
    return;
  }
  // The change and its check, with the image put back between tries; the
  // tries are bounded as the carrier's are.
  for (int attempt = 0; attempt < carrier_tries; ++attempt) {
    result = change();
    if (result == 0) {
      std::string new_main;
      // A successful change is not trusted until the new main key can be loaded; this also
      // supplies the identifier for the message. A failed check is treated like a failed change.
      result = find_key(false, new_main);
      if (result == 0) {
        view_.message_box(wide(text_of("Ключ с идентификатором:\n\"%s\"\n\nбыл успешно введен в действие в качестве "
                                       "основного ключа!",
                                       new_main.c_str())),
                          L"Ключ введен в действие", platform::MessageIcon::information);
        return;
      }
    }
    if (!restore()) {
      error_box(view_, not_in_force);
      return;
    }
  }
  // Reached after five failed tries, each followed by a successful restore, so the carrier holds
  // the saved image again. If the last change gave 35, the user sees the write error and then the
  // "not in force" message.
  fail(result);
}

}  // namespace

void ActivateEarlierKey(FerrowState& state, common::DialogView& view, const Pause& pause) {
  // The temporary is destroyed at the end of this statement, so the flow is closed before the
  // function returns.
  Activation(state, view, pause, nullptr).run();
}

void ActivateEarlierTwoComponentKey(FerrowState& state, common::DialogView& view, const MasterKeyFile& master_key,
                                    const Pause& pause) {
  // `master_key` is kept as a pointer for the length of the run only; being non-null, it switches
  // the loads to the two-component calls.
  Activation(state, view, pause, &master_key).run();
}

}  // namespace keygen
