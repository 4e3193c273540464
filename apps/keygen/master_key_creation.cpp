/*
 * Makes a master key on a second load of the crypto core and writes its installed record to the
 * file the request names. CreateMasterKey swaps the new load's function table into the shared
 * state, and a scope object puts the old table and context back on each way out. Within that scope
 * the main key is loaded first, since both the generation and the installation work on its
 * context; the record is written only after both succeed. Failures of the core are shown to the
 * user and end the flow, with nothing returned to the caller.
 */
#include "apps/keygen/master_key_creation.h"

#include "apps/keygen/carrier_dialogs.h"
#include "apps/keygen/carrier_drivers.h"
#include "apps/keygen/core_binding.h"
#include "apps/keygen/flow_boxes.h"
#include "apps/keygen/key_generation.h"
#include "apps/keygen/master_key_steps.h"
#include "apps/keygen/output_file.h"
#include "common/dialog_paths.h"
#include "common/resources/shared_dialogs.rh"
#include "operations/files/core_text.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/library.h"

namespace keygen {
namespace {

constexpr int record_room = 200;
constexpr int result_password_needed = 24;

std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

// The second load of the core, serving the program-wide table and context
// while it lives; both are given back, and the load freed, when it goes.
class SecondLoad {
 public:
  // Must be constructed before state.core is replaced, because the table saved here is the one
  // given back later. The context is zeroed so that the flow does not use or close the first
  // load's context through the second load's functions.
  SecondLoad(FerrowState& state, platform::LibraryHandle module)
      : state_(state), module_(module), saved_core_(state.core), saved_context_(state.context) {
    state_.context = 0;
  }
  ~SecondLoad() {
    // The order matters: the flow is closed while the table still points into this load, then the
    // old table and context return, and the library is freed last. Freeing it earlier would leave
    // the shared table pointing at unloaded code.
    state_.close_flow();
    state_.core = saved_core_;
    state_.context = saved_context_;
    platform::free_library(module_);
  }
  SecondLoad(const SecondLoad&) = delete;
  SecondLoad& operator=(const SecondLoad&) = delete;

 private:
  FerrowState& state_;
  platform::LibraryHandle module_;
  binding::CoreTable saved_core_;
  cr_handle saved_context_;
};

// The generation and installation entries are called directly through these pointers in run(), so
// a library lacking one has to be turned away before the flow starts.
bool functions_present(const binding::CoreTable& core) {
  return core.cr_init != nullptr && core.cr_gen_masterkey != nullptr && core.cr_install_masterkey != nullptr &&
         core.cr_uninit != nullptr && core.cr_init_prnd != nullptr && core.cr_write_prnd != nullptr;
}

class Creation {
 public:
  Creation(FerrowState& state, common::DialogView& view, const MasterKeyPlace& request)
      : state_(state), view_(view), request_(request) {}

  // Steps 3 to 9 on the bound table.
  void run();

 private:
  bool load_main_key();
  bool load_from_carrier(int& result);
  bool load_from_files(int& result);
  int open(const char* gk, const char* uz, const char* password, int& flags) {
    // The context is overwritten by the call below, so an earlier one has to be closed first. This
    // lets the callers open repeatedly without closing between attempts.
    state_.close_context();
    return state_.core.init(state_.carrier_mode, gk, uz, password, nullptr, nullptr, &flags, &state_.context);
  }
  bool write_record(const unsigned char* record, int length);

  FerrowState& state_;
  common::DialogView& view_;
  const MasterKeyPlace& request_;
};

// A tablet gets one silent attempt and then the attach dialog, which finishes the loading itself.
// A token has no such dialog: the message box repeats until an attempt yields the main key or the
// user cancels.
bool Creation::load_from_carrier(int& result) {
  const bool tablet = state_.carrier_mode == 1;
  for (;;) {
    int flags = 0;
    result = open(nullptr, nullptr, "", flags);
    // An open context is not enough, as a carrier can be readable and still hold no main key; the
    // flag tells the two apart.
    if (state_.context != 0 && (flags & flag_main_key) != 0) return true;
    if (tablet) {
      state_.close_context();
      CAttachKeyCarrier carrier(state_);
      // Its OK leaves the main key in the program-wide context.
      return state_.operations.run_dialog &&
             state_.operations.run_dialog(KEYGEN_ATTACH_TM, carrier) == common::id_ok && state_.context != 0;
    }
    if (view_.message_box(L"Вставьте носитель Fobrix", L"Вставьте носитель Fobrix", platform::MessageIcon::none,
                          platform::MessageButtons::ok_cancel) != common::id_ok)
      return false;
  }
}

// Tries the files with an empty password first, so the user is asked only when the core answers
// that one is needed. There is a single password attempt: a wrong one ends in the error messages
// below.
bool Creation::load_from_files(int& result) {
  const std::string gk = operations::core_path(utf8(request_.main_key_path));
  const std::string uz = operations::core_path(utf8(request_.sbox_path));
  int flags = 0;
  result = open(gk.c_str(), uz.c_str(), "", flags);
  if (result == result_password_needed) {
    state_.close_context();
    CEnterPassw password(state_, CEnterPassw::carrier_mode);
    if (!state_.operations.run_dialog || state_.operations.run_dialog(FERROW_ENTER_PASSWORD, password) != common::id_ok)
      return false;
    result = open(gk.c_str(), uz.c_str(), state_.carrier_password.text().c_str(), flags);
    // Cleared before the result is examined, so the error returns below do not leave the password
    // in the shared state.
    state_.carrier_password.clear();
  }
  if (state_.context == 0) {
    error_box(view_, formatted("Ошибка номер %d (%s) инициализации библиотеки Торвекс", result));
    return false;
  }
  // The context opened but without the main key. It is closed here so that a false return does not
  // leave a context that looks ready for use.
  if ((flags & flag_main_key) == 0) {
    state_.close_context();
    error_box(view_, formatted("Ошибка номер %d (%s) загрузки Главного ключа", result));
    return false;
  }
  return true;
}

bool Creation::load_main_key() {
  int result = 0;
  return state_.main_key_on_carrier() ? load_from_carrier(result) : load_from_files(result);
}

bool Creation::write_record(const unsigned char* record, int length) {
  const std::string shown = utf8(request_.master_key_path);
  if (platform::path_exists(request_.master_key_path) &&
      !ask_yes_no(view_,
                  text_of("Файл с Мастер ключом уже существует!\nИмя файла: %s\n\nВы хотите записать на его место "
                          "новый ключ?\nСтарый Мастер ключ будет удален безвозвратно!",
                          shown.c_str()),
                  L"Файл Мастер ключа уже существует"))
    return false;
  const std::string retry =
      text_of("Ошибка создания файла с Мастер ключом!\nИмя файла: %s\n\nПовторить попытку записи?", shown.c_str());
  for (;;) {
    // An open failure is already asked about inside write_output_file, so given_up ends here
    // without a second question. Other failures come back unasked, and the question below covers
    // them.
    const OutputWrite written = write_output_file(view_, request_.master_key_path, record,
                                                  static_cast<std::size_t>(length), retry, true);
    if (written == OutputWrite::written) return true;
    // A file made but not put in place is offered again as well.
    if (written == OutputWrite::given_up || !ask_yes_no(view_, retry, error_caption)) return false;
  }
}

void Creation::run() {
  if (!load_main_key()) return;
  // Only a main key kept in files has a path to pass on; for a carrier the string stays empty.
  const std::string prnd_key = state_.main_key_on_carrier() ? std::string() : utf8(request_.main_key_path);
  if (state_.operations.init_prnd_key &&
      state_.operations.init_prnd_key(state_, 1, state_.carrier_mode, prnd_key) != 0)
    return;
  WipedBytes<raw_master_key_size> master_key;
  int length = raw_master_key_size;
  int result = state_.core.cr_gen_masterkey(state_.context, master_key.bytes.data(), &length);
  if (result != 0) return error_box(view_, formatted("Ошибка номер %d (%s) при генерации Мастер-ключа", result));
  WipedBytes<record_room> record;
  // Goes in as the room of 200 bytes and comes back as the record's real length, which is all that
  // write_record puts in the file.
  int record_length = record_room;
  result = state_.core.cr_install_masterkey(state_.context, master_key.bytes.data(), raw_master_key_size,
                                            record.bytes.data(), &record_length);
  if (result != 0) return error_box(view_, formatted("Ошибка номер %d (%s) при установке Мастер-ключа", result));
  // Nothing below needs the main key, so its context is closed before the file questions, which
  // can stay on screen for as long as the user likes.
  state_.close_context();
  if (!write_record(record.bytes.data(), record_length)) return;
  view_.message_box(L"Мастер ключ сгенерирован успешно", L"Мастер ключ сгенерирован",
                    platform::MessageIcon::information);
}

}  // namespace

void CreateMasterKey(FerrowState& state, common::DialogView& view, const MasterKeyPlace& request) {
  const platform::LibraryHandle module =
      common::LoadCryptoCore(platform::to_wide(request.library_path, platform::CodePage::utf8));
  if (module == nullptr) {
    error_box(view, text_of("Не могу найти zarn_adm.dll, имя файла:\n%s", request.library_path.c_str()));
    return;
  }
  // From here on, each return runs the destructor, including the one for missing functions, so no
  // path has to restore the table by hand.
  SecondLoad load(state, module);
  binding::CoreTable core;
  binding::look_up_core(module, core);
  state.core = core;
  ProbeCore(state.core, request.library_path);
  if (!functions_present(state.core)) {
    error_box(view, text_of("Ошибка загрузки функций Торвекс dll\nИмя файла: %s", request.library_path.c_str()));
    return;
  }
  Creation(state, view, request).run();
}

}  // namespace keygen
