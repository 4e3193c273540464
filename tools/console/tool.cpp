/*
 * Carries one run of the console tool from the banner to the exit code. The settings, the core
 * probe and the command line come first, then a check that each queued mode has a handler, and
 * only then the context, the keys and the queue itself. Handlers get the Tool and share state
 * through its public fields. A step ends the run by throwing ToolExit, usually through
 * exit_with_code, which releases the key and context first; Tool::run catches it and returns the
 * code.
 */
#include "tools/console/tool.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "common/operation_log.h"
#include "core/cr_api.h"
#include "platform/codepage.h"
#include "platform/file_search.h"
#include "tools/console/checking.h"
#include "tools/console/counting.h"
#include "tools/console/encryption.h"
#include "tools/console/exit_codes.h"
#include "tools/console/key_loading.h"
#include "tools/console/registration.h"
#include "tools/console/signing.h"

namespace console {
namespace {

constexpr int countdown_seconds = 10;
constexpr unsigned countdown_poll_ms = 50;

const char banner[] =
    "QUILLMARK V5.7.5\n"
    "Консольная программа подписи и шифрования файлов. (c) Korvane\n\n";

// The tool keeps its text in UTF-8, while the core is given ANSI text.
std::string core_text(const std::string& utf8) {
  return platform::wide_to_ansi(platform::to_wide(utf8, platform::CodePage::utf8));
}

}  // namespace

// Formats twice: the first pass only measures, and needs its own copy because vsnprintf uses up a
// va_list. The extra byte holds the terminating zero, which is not written out. An empty result or
// a format error prints nothing.
void Tool::print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list copy;
  va_copy(copy, arguments);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed > 0) {
    std::vector<char> text(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    io_.write(std::string(text.data(), static_cast<std::size_t>(needed)));
  }
  va_end(arguments);
}

// The key is closed before the context it was opened in, and the handles are zeroed so that
// nothing uses them afterwards. It throws for code 0 too, so a successful run ends the same way.
void Tool::exit_with_code(int code) {
  if (sign_key != 0) cr_elgkey_close(context, sign_key);
  if (context != 0) cr_uninit(context);
  sign_key = 0;
  net_key = 0;
  context = 0;
  if (code != 0) print("\nКод возврата = %d", code);
  throw ToolExit{code};
}

void Tool::walk_mask(const std::string& mask, const std::function<void(const std::string& path)>& each,
                     const std::string& heading) {
  const std::wstring wide_mask = platform::to_wide(mask, platform::CodePage::utf8);
  const std::vector<std::wstring> names = platform::matching_files(wide_mask);
  if (names.empty()) {
    print("Файл \"%s\" не найден", mask.c_str());
    exit_with_code(SIGN_EXIT_NO_FILES);
  }
  const std::string folder = platform::from_wide(platform::mask_folder(wide_mask), platform::CodePage::utf8);
  io_.write(heading);
  // The matches are bare names, so the mask's folder is put in front of each.
  for (const std::wstring& name : names) each(folder + platform::from_wide(name, platform::CodePage::utf8));
}

// Opens a context with the configured library folder and closes it at once, so the settings must
// have been read. The result is not examined: a failed probe does not end the run.
void Tool::probe_core() {
  int flags = 0;
  cr_handle probe = 0;
  const std::string folder = core_text(settings.dll_folder);
  cr_init_zarn4(folder.c_str(), 0, nullptr, nullptr, "", nullptr, nullptr, &flags, &probe, nullptr, 0, nullptr);
  cr_uninit(probe);
}

// Counts by the clock, not by loop passes, and prints only when the number changes: 3 seconds in,
// it shows 7. The blank after the number wipes the second digit when 10 becomes 9.
void Tool::count_down() {
  const std::int64_t start = io_.now_seconds();
  int shown = -1;
  for (;;) {
    const std::int64_t elapsed = io_.now_seconds() - start;
    if (elapsed >= countdown_seconds) break;
    const int left = countdown_seconds - static_cast<int>(elapsed);
    if (left != shown) {
      print("\r%d ", left);
      shown = left;
    }
    // Keys other than ESC are read and dropped.
    if (io_.key_pressed() && io_.read_key() == key_escape) break;
    io_.pause_ms(countdown_poll_ms);
  }
  print("\r  \n");
}

// The first failing mode stops the queue, except /e and /n, whose codes let it go on. The result
// is that of the last mode run: if /n gives 5 and a following /s gives 0, the run ends with 0, but
// with /n last it ends with 5. The countdown appears only when modes are left undone.
int Tool::run_queue() {
  int result = 0;
  for (std::size_t i = 0; i < line.queue.size(); ++i) {
    const char letter = line.queue[i];
    result = handlers_.modes.at(letter)(*this);
    if (result == 0 || letter == 'e' || letter == 'n') continue;
    if (i + 1 < line.queue.size()) {
      print("В связи с возникновением ошибки номер %d обработка файла выполнена не полностью!\n", result);
      print("Нажмите ESC для выхода из программы или ждите 10 секунд...\n");
      count_down();
    }
    break;
  }
  return result;
}

int Tool::run(const std::vector<std::string>& arguments) {
  try {
    io_.write(banner);
    // Nothing is open yet, so this throws directly and no code line is printed.
    if (read_settings(settings, io_) != 0) throw ToolExit{SIGN_EXIT_SETUP_ERROR};
    common::operation_log().configure(settings.log_use != 0, settings.log_file);
    probe_core();
    const ParseOutcome parsed = parse_command_line(arguments, settings, line);
    if (parsed.code != 0) {
      io_.write(parsed.message);
      exit_with_code(parsed.code);
    }
    if (line.help) {
      io_.write(help_text(settings));
      throw ToolExit{SIGN_EXIT_HELP};
    }
    if (line.file.empty()) {
      print("Ошибка в параметрах. Не задано имя файла!");
      exit_with_code(SIGN_EXIT_PARAM_ERROR);
    }
    if (line.queue.empty()) {
      print("Ошибка в параметрах. Не задан режим обработки файла!");
      exit_with_code(SIGN_EXIT_PARAM_ERROR);
    }
    if (line.queue.size() > 1) io_.write(plan_text(line));
    // The whole queue is checked before any mode starts, so a missing handler cannot leave the
    // files half processed.
    for (char letter : line.queue) {
      auto handler = handlers_.modes.find(letter);
      if (handler == handlers_.modes.end() || !handler->second) {
        print("Режим /%c в этой сборке программы еще не работает\n", letter);
        exit_with_code(SIGN_EXIT_PARAM_ERROR);
      }
    }
    if (handlers_.open_context) handlers_.open_context(*this);
    if (line.sign && handlers_.load_sign_key) handlers_.load_sign_key(*this);
    if ((line.encrypt || line.decrypt) && handlers_.load_crypt_key) handlers_.load_crypt_key(*this);
    // Success goes through here as well, since this is what closes the key and the context.
    exit_with_code(run_queue());
  } catch (const ToolExit& end) {
    return end.code;
  }
}

ModeHandlers built_handlers() {
  ModeHandlers handlers;
  handlers.open_context = open_context;
  handlers.load_sign_key = load_sign_key;
  handlers.load_crypt_key = load_crypt_key;
  handlers.modes['a'] = register_certificates;
  handlers.modes['b'] = register_keys;
  handlers.modes['c'] = encrypt_mask;
  handlers.modes['d'] = decrypt_mask;
  handlers.modes['s'] = sign_mask;
  handlers.modes['p'] = verify_mask;
  handlers.modes['e'] = count_or_delete_signatures;
  handlers.modes['n'] = count_or_delete_signatures;
  return handlers;
}

int run(const std::vector<std::string>& arguments, ConsoleIo& io, const ModeHandlers& handlers) {
  // Tool keeps references to `io` and `handlers`; both outlive it here.
  Tool tool(io, handlers);
  return tool.run(arguments);
}

}  // namespace console
