/*
 * Loads the core library, opens a context on the key files of the chosen folder and has the core
 * write the main key's image to a tablet or the token, retrying while the user agrees. CopySession
 * owns the library and closes the context, whose handle is kept in the shared TollendState. The
 * order is fixed: the functions are looked up and checked, the context is opened, its flags are
 * tested, and only then is the key file read and copied.
 */
#include "apps/settings/gkuz_copy.h"

#include <cstdio>

#include "apps/settings/settings_page.h"
#include "common/attach_tm.h"
#include "common/dialog_paths.h"
#include "common/error_texts.h"
#include "operations/files/core_text.h"
#include "platform/file.h"
#include "platform/file_read.h"
#include "platform/secure_wipe.h"

namespace settings {
namespace {

constexpr int main_key_needs_password = 24;
constexpr int main_key_not_kept = 7;
constexpr std::size_t image_read_limit = 1000;
constexpr std::size_t image_limit = 262;
constexpr char program_closes[] = "\n\nДальнейшая работа невозможна, приложение будет закрыто";

// The core loaded for the copy alone, freed with its context at the end.
class CopySession {
 public:
  explicit CopySession(TollendState& state) : state_(state) {}
  ~CopySession() {
    // The context goes first, because cr_uninit is code inside the library freed next. The pointer
    // is tested since the session also ends when the lookup did not find it.
    if (state_.tablet_context != 0 && core.cr_uninit != nullptr) core.cr_uninit(state_.tablet_context);
    state_.tablet_context = 0;
    if (module != nullptr) platform::free_library(module);
  }
  CopySession(const CopySession&) = delete;
  CopySession& operator=(const CopySession&) = delete;

  // Returns the core's own result and hands back its flags. cr_uninit is called without a test, so
  // the caller must have checked that it was found.
  int open(int mode, const common::GkUzPaths& paths, const std::string& password, int& flags) {
    // The second open, made once the password is known, has to close the first context before its
    // handle is overwritten.
    if (state_.tablet_context != 0) core.cr_uninit(state_.tablet_context);
    state_.tablet_context = 0;
    flags = 0;
    const std::string gk = operations::core_path(utf8(paths.gk));
    const std::string uz = operations::core_path(utf8(paths.uz));
    return core.init(mode, gk.c_str(), uz.c_str(), password.c_str(), nullptr, nullptr, &flags,
                     &state_.tablet_context);
  }

  platform::LibraryHandle module = nullptr;
  binding::CoreTable core;

 private:
  TollendState& state_;
};

// The first bytes of "gk.db3" (at most 262 of the first 1000 read), or
// false when it does not open.
bool read_image(const std::wstring& path, unsigned char (&image)[image_read_limit], std::size_t& length) {
  std::FILE* file = platform::open_file(path, "rb");
  if (file == nullptr) return false;
  const std::size_t got = platform::read_some(file, image, image_read_limit);
  std::fclose(file);
  // A 300-byte file gives a length of 262 and a 100-byte file 100; an empty one gives 0 and still
  // returns true.
  length = got < image_limit ? got : image_limit;
  return true;
}

}  // namespace

void CopyGkUzToDevice(common::DialogView& view, TollendState& state, Carrier carrier, const std::string& folder) {
  const bool tablet = carrier == Carrier::tablet;
  // Declared ahead of the first return, so each way out closes the context and frees the library.
  CopySession session(state);
  session.module = common::LoadCryptoCore(wide(state.dll_path));
  if (session.module == nullptr) {
    show_error(view, std::string("Не могу найти библиотеку zarn_adm.dll\nПроверьте соответствующий параметр") +
                         program_closes);
    return;
  }
  binding::look_up_core(session.module, session.core);
  const binding::CoreTable& core = session.core;
  const char* missing = nullptr;
  // Either init function will do. The message names only the first thing found missing.
  if ((core.cr_init == nullptr && core.cr_init3 == nullptr) || core.cr_uninit == nullptr)
    missing = "Ошибка загрузки библиотеки zarn_adm.dll (нет функций cr_init/cr_uninit)";
  else if (core.cr_get_tm_number == nullptr)
    missing = "Ошибка загрузки библиотеки zarn_adm.dll (нет функции cr_get_tm_number)";
  else if (core.cr_gk_copy_tm == nullptr)
    missing = "Ошибка загрузки библиотеки zarn_adm.DLL (нет функции cr_gk_copy_tm)\nВозможно, текущая DLL - это "
              "экспортная версия библиотеки?";
  if (missing != nullptr) {
    show_error(view, std::string(missing) + program_closes);
    state.close_program();
    return;
  }

  common::GkUzPaths paths;
  if (!common::MakeGkUzPaths(wide(folder), paths)) {
    show_error(view, "Слишком длинный путь к файлам главного ключа:\n" + folder);
    return;
  }
  int flags = 0;
  // Mode 1 is the tablet and 2 the token. The first try passes an empty password; a key that needs
  // one is opened again below.
  int result = session.open(tablet ? 1 : 2, paths, "", flags);
  // The driver flag is tested before the result, so a missing driver is reported before a password
  // is asked for.
  if (tablet && (flags & CR_INIT_FLAG_TOUCH_MEMORY) == 0) {
    show_error(view, "Не найден драйвер Hollet!!!\nРабота с таблеткой невозможна");
    return;
  }
  if (!tablet && (flags & CR_INIT_FLAG_TOKEN) == 0) {
    show_error(view, "Не найден драйвер FOBRIX!!!");
    return;
  }
  if (result == main_key_needs_password) {
    // The core writes the S-box of the key it loaded last: the context must
    // hold the files' own main key, so its password is asked for.
    std::string password;
    if (!state.ask_main_key_password(password)) {
      platform::secure_wipe(password.data(), password.size());
      show_error(view, "Пароль главного ключа не введен.\nГК и УЗ не скопированы");
      return;
    }
    result = session.open(tablet ? 1 : 2, paths, password, flags);
    platform::secure_wipe(password.data(), password.size());
  }
  // The main-key flag decides here, after one open or two; result only chooses the text of the
  // message.
  if ((flags & CR_INIT_FLAG_MAIN_KEY) == 0) {
    char text[2048];
    const std::string gk = utf8(paths.gk), uz = utf8(paths.uz);
    if (result == main_key_not_kept)
      std::snprintf(text, sizeof text,
                    "Ошибка хранения главного ключа и узла замены!\n\nПроверьте файлы:\n%s\n%s\n\nДанные файлы "
                    "обязательно должны храниться на съемном носителе (дискета, флеш–накопитель)",
                    gk.c_str(), uz.c_str());
    else
      std::snprintf(text, sizeof text, "Ошибка чтения номер %d главного ключа и узла замены!\n\nПроверьте файлы:\n%s\n%s",
                    result, gk.c_str(), uz.c_str());
    show_error(view, text);
    return;
  }

  // Each round reads the file afresh, since the image is wiped after every attempt, and looks for
  // the carrier again.
  for (;;) {
    unsigned char image[image_read_limit];
    std::size_t length = 0;
    if (!read_image(paths.gk, image, length)) {
      platform::secure_wipe_object(image);
      show_error(view, "Ошибка открытия файла gk.db3 с главным ключом:\n" + utf8(paths.gk));
      return;
    }
    unsigned char number[100];
    int number_length = sizeof number;
    // The number itself is not used: a non-zero result brings up the attach dialog, which is given
    // the same call on the same context.
    if (core.cr_get_tm_number(state.tablet_context, number, &number_length) != 0) {
      common::CAttachTM wait(common::settings_attach_tm,
                             {static_cast<std::intptr_t>(state.tablet_context),
                              [&core](std::intptr_t context, void* buffer, int* size) {
                                return core.cr_get_tm_number(static_cast<cr_handle>(context), buffer, size);
                              }});
      if (state.run_dialog(common::settings_attach_tm.dialog, wait) != common::id_ok) {
        // Leaving the dialog ends the copy without a message, but the image already holds the key
        // and is wiped first.
        platform::secure_wipe_object(image);
        return;
      }
    }
    int copied;
    {
      // The inner block ends the wait cursor before a message box appears.
      common::WaitCursor cursor(view);
      copied = core.cr_gk_copy_tm(state.tablet_context, image, static_cast<int>(length), nullptr, nullptr);
    }
    // Wiped before the result is looked at, so neither the success return nor the wait in the
    // error box leaves the key in this buffer.
    platform::secure_wipe_object(image);
    if (copied == 0) {
      view.message_box(tablet ? L"ГК и УЗ записаны в таблетку" : L"ГК и УЗ записаны на носитель FOBRIX",
                       L"Запись произведена", platform::MessageIcon::information);
      return;
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  tablet ? "Ошибка записи ГК в таблетку, код ошибки %d\n%s\nПовторите еще раз"
                         : "Ошибка записи ГК на FOBRIX, код ошибки %d\n%s\nПовторите еще раз",
                  copied, common::CrErrorText(copied));
    // OK starts another round; any other answer ends the copy.
    if (view.message_box(wide(text), L"Ошибка", platform::MessageIcon::error, platform::MessageButtons::ok_cancel) !=
        common::id_ok)
      return;
  }
}

}  // namespace settings
