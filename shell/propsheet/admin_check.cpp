/*
 * Decides whether a base of public keys can be relied on before the page uses it.
 * CheckAdminSignature first has CheckAdminControlValue compare the administrators' base with its
 * stored control value, if the settings ask for that, and then has the core check the selected
 * base's signature against the administrators' base. Each of the two opens its own core context
 * and closes it before returning. Results are core codes or the two constants of the header, and a
 * filled text is what marks the signature check as failed.
 */
#include "shell/propsheet/admin_check.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/attach_tm.h"
#include "common/error_texts.h"
#include "common/file_sys_dialog.h"
#include "common/operation_log.h"
#include "common/shared_dialog_forms.h"
#include "operations/files/core_text.h"
#include "operations/keys/control_value.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace propsheet {
namespace {

constexpr const char error_caption[] = "Ошибка";
constexpr int number_size = 20;
// Room for 32 characters of an identifier and its terminator.
constexpr int id_field = 33;

// The numbers go to the core's init as its first argument, so they cannot be reordered. They
// differ from the values of check_admin_use_tm, which CheckAdminControlValue translates.
enum CarrierMode { files = 0, tablet = 1, token = 2 };

std::string formatted(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Text beyond check_text_limit bytes is cut off, the extra byte being the terminator. This keeps
// page texts with long paths within the limit that the header promises.
std::string formatted(const char* format, ...) {
  char text[check_text_limit + 1];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

int box(const CheckHost& host, const std::string& text, const char* caption = error_caption,
        platform::MessageIcon icon = platform::MessageIcon::error,
        platform::MessageButtons buttons = platform::MessageButtons::ok) {
  return platform::message_box({host.owner, text, caption, icon, buttons});
}

// The same text in a box and in the log.
void tell(const CheckHost& host, const std::string& text) {
  box(host, text);
  // The text goes in as an argument and not as the format, so a percent sign in a path is logged
  // as it stands.
  common::log_message("%s", text.c_str());
}

// The type is the first byte of the carrier's number. The refusal messages in read_from_carrier
// list the same types and must change with this test; they print the type found in decimal, so
// 0x8C would read as 140.
bool family_accepted(unsigned char family) {
  return family == 4 || family == 6 || family == 10 || family == 12 || family == 0x8C;
}

int run_dialog(const CheckHost& host, int dialog, common::DialogBehaviour& behaviour) {
  // A host without a runner counts as a cancelled dialog, so the tablet wait and the file choice
  // end in failure instead of an empty function being called.
  return host.run_dialog ? host.run_dialog(dialog, behaviour) : common::id_cancel;
}

// The stored value from the tablet or the token in `context`: 0, or the
// failing result.
int read_from_carrier(const CheckHost& host, const binding::CoreTable& core, cr_handle context, int mode,
                      unsigned char* stored) {
  unsigned char number[number_size];
  // Polls until a carrier answers or the user gives up. A token is asked for with a box and a
  // tablet with the wait dialog; OK in either leads to another poll, and a refusal returns the
  // last poll's code, which is non-zero here.
  for (;;) {
    // Reset on each pass, because the core receives the length by address and may have changed it.
    int length = number_size;
    const int polled = core.cr_get_tm_number(context, number, &length);
    if (polled == 0) break;
    if (mode == token) {
      if (box(host, "Вставьте FOBRIX для чтения КЗ", "Вставьте FOBRIX", platform::MessageIcon::question,
              platform::MessageButtons::ok_cancel) != platform::answer_ok)
        return polled;
    } else {
      common::CAttachTM wait(common::propsheet_attach_tm, {context, core.cr_get_tm_number});
      if (run_dialog(host, common::propsheet_attach_tm.dialog, wait) != common::id_ok) return polled;
    }
  }
  if (!family_accepted(number[0])) {
    tell(host, mode == token
                   ? formatted("FOBRIX имеет тип %d\nНужен FOBRIX с типом 4, 6, 10, 12, 0x8c", number[0])
                   : formatted("Таблетка имеет тип %d\nНужна таблетка с типом 4, 6, 10, 12, 0x8c", number[0]));
    return result_check_failed;
  }
  int length = operations::control_value_size;
  const int read = core.cr_read_tm(stored, &length);
  // A read that succeeds with another length is a failure too. It has no code of its own, so
  // result_check_failed stands in; returning the 0 would let check_value compare an incomplete
  // value.
  if (read != 0 || length != operations::control_value_size) {
    tell(host, mode == token ? "Ошибка чтения Fobrix" : "Ошибка чтения таблетки");
    return read != 0 ? read : result_check_failed;
  }
  return 0;
}

// The stored value from the "hash.adm" the user picks: 0, or the failing
// result.
int read_from_file(const CheckHost& host, const std::string& prepared, unsigned char* stored) {
  common::CFileSysDialog chooser(common::propsheet_file_sys);
  // Leaving the chooser without a file fails the check: there is then nothing to compare the
  // computed value with.
  if (run_dialog(host, common::propsheet_file_sys.dialog, chooser) != common::id_ok) return result_check_failed;
  const std::string path = platform::from_wide(chooser.path, platform::CodePage::utf8);
  std::FILE* file = platform::open_file(chooser.path, "rb");
  if (file == nullptr) {
    tell(host, "Ошибка открытия файла: " + path);
    return result_check_failed;
  }
  // Just the first control_value_size bytes count. A shorter file is refused, while anything after
  // them in a longer one is ignored.
  const std::size_t got = std::fread(stored, 1, operations::control_value_size, file);
  std::fclose(file);
  if (got != static_cast<std::size_t>(operations::control_value_size)) {
    box(host, "Ошибка чтения с файловой системы!");
    // The log also gets the value computed for the base, which the box leaves out.
    common::log_message("Ошибка чтения с файловой системы!!!\n%s", prepared.c_str());
    return result_check_failed;
  }
  return 0;
}

// The value computed from the base: 0, or the failing result after its box.
int compute(const CheckHost& host, const binding::CoreTable& core, const std::string& publman,
            operations::ControlValues& values) {
  const int result = operations::computed_control_values(core, publman, values);
  // The two codes with a known meaning get their own wording; the result goes back unchanged in
  // each case.
  if (result == 12) tell(host, "Ошибка открытия файла:\n" + publman);
  if (result == 1) box(host, "Memory error");
  return result;
}

std::string prepared_text(const std::string& publman, const unsigned char* value) {
  std::string text = "КЗ файла: " + publman + "\n\n";
  for (int i = 0; i < operations::control_value_size; ++i) {
    text += formatted("%02X ", value[i]);
    // Breaks the line after the 16th and the 32nd byte. Each byte takes two hex digits and a
    // space, so 10 becomes "0A ".
    if (i == 15 || i == 31) text += "\n";
  }
  return text;
}

int check_value(const CheckHost& host, const binding::CoreTable& core, const CheckSettings& s, cr_handle context,
                int mode) {
  operations::ControlValues values;
  // Computed before the user is asked for anything, so an unreadable base ends the check without a
  // request for a carrier or a file.
  int result = compute(host, core, s.publman, values);
  if (result != 0) return result;
  const std::string prepared = prepared_text(s.publman, values.first);
  unsigned char stored[operations::control_value_size] = {};
  result = mode == files ? read_from_file(host, prepared, stored) : read_from_carrier(host, core, context, mode, stored);
  if (result != 0) return result;
  // The prepared text shows values.first alone, but acceptance is left to matches(), so the logged
  // value need not be the one that agreed.
  if (!values.matches(stored)) {
    box(host,
        "Ошибка!\n\nКонтрольное значение базы открытых ключей администратора\nне совпадает с ранее записанным!\n\n"
        "Простановка подписи файла невозможна!");
    common::log_message(
        "Ошибка! Контрольное значение базы открытых ключей администратора\n\t\"%s\"\n\tне совпадает с ранее "
        "записанным! Простановка подписи файла невозможна!",
        s.publman.c_str());
    return result_mismatch;
  }
  common::log_message("Проверено контрольное значение базы открытых ключей администратора\n\t\"%s\"",
                      s.publman.c_str());
  return 0;
}

// The text and log line of cr_check_file's answer; 0 for a true signature.
int admin_signature_result(int result, const std::string& id, const std::string& base, std::string& text) {
  const char* b = base.c_str();
  const char* i = id.c_str();
  switch (result) {
    case 0:
      common::log_message("-Подпись администратора \"%s\" истинная", i);
      return 0;
    case 2:
      common::log_message("-Ошибка! Подпись администратора %s для базы открытых ключей %s ложная!", i, b);
      text = formatted("Подпись администратора ключей %s\nдля БОК %s - ложная!", i, b);
      break;
    case 11:
      common::log_message("-Ошибка! В базе открытых ключей %s нет подписи администратора!", b);
      text = formatted("В базе открытых ключей %s нет подписи администратора", b);
      break;
    case 12:
      common::log_message("-Ошибка! База открытых ключей %s не найдена!", b);
      text = formatted("База открытых ключей %s - не найдена", b);
      break;
    case 19:
      common::log_message("-Ошибка! Идентификатор администратора %s для базы открытых ключей %s - не зарегистрирован!",
                          i, b);
      text = formatted("Идентификатор администратора %s\nдля БОК %s - не зарегистрирован", i, b);
      break;
    // Codes without a wording of their own are shown by number along with the general error text
    // for them.
    default: {
      const std::string code_text = common::CrErrorText(result);
      common::log_message("-Ошибка номер %d (%s) при проверке подписи администратора в БОК %s", result,
                          code_text.c_str(), b);
      text = formatted("Ошибка номер %d\n%s\nпри проверке подписи администратора в БОК\n%s", result, code_text.c_str(),
                       b);
      break;
    }
  }
  return result;
}

}  // namespace

int CheckAdminControlValue(const CheckHost& host, const Libraries& libraries, const CheckSettings& s) {
  const binding::CoreTable& core = libraries.core;
  // The setting 0 means the tablet (mode 1), 2 the token (mode 2), and any other value a file
  // (mode 0).
  const int mode = s.check_admin_use_tm == 0 ? tablet : s.check_admin_use_tm == 2 ? token : files;
  int flags = 0;
  cr_handle context = 0;
  const int opened = core.init(mode, "", "", "", nullptr, nullptr, &flags, &context);
  const int driver_flag = mode == tablet ? CR_INIT_FLAG_TOUCH_MEMORY : CR_INIT_FLAG_TOKEN;
  int result = 0;
  // For a tablet or a token a context is not enough: the core must also report the matching driver
  // in `flags`. A file needs no driver, so that mode skips the flag test.
  if (mode != files && (context == 0 || (flags & driver_flag) == 0)) {
    tell(host, mode == tablet ? "Не найден драйвер таблетки Hollet" : "Не найден драйвер Fobrix");
    result = opened != 0 ? opened : result_check_failed;
  } else if (context == 0) {
    result = opened != 0 ? opened : result_check_failed;
  } else {
    result = check_value(host, core, s, context, mode);
  }
  // Reached from all branches, because the core may have given a context even though the driver
  // flag was missing.
  if (context != 0) core.cr_uninit(context);
  return result;
}

int CheckAdminSignature(const CheckHost& host, const Libraries& libraries, const CheckSettings& s,
                        const std::string& selected_base, std::string& text) {
  // Cleared first, since an empty text means success at the end and the caller's string may hold
  // an older message.
  text.clear();
  if (s.check_signdat == 0) return 0;
  // Runs ahead of the signature check, which takes the administrators' keys from this same base; a
  // true signature would prove little if that base had been replaced.
  if (s.check_admin != 0) {
    const int result = CheckAdminControlValue(host, libraries, s);
    if (result != 0) {
      text = "Ошибка проверки контрольного значения (КЗ) базы ключей администраторов";
      return result;
    }
  }
  // Placed after the control value check, so CMS mode skips just the signature part.
  if (s.cms_mode != 0) return 0;
  const binding::CoreTable& core = libraries.core;
  int flags = 0;
  cr_handle context = 0;
  core.init(0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context);
  // The context, not the code returned by init, decides whether the work can go on.
  if (context == 0) {
    text = "Не могу инициализировать библиотеку Торвекс";
    return result_check_failed;
  }
  common::log_message("Cправочник открытых ключей: \"%s\"", selected_base.c_str());
  cr_handle admin_base = 0;
  // The core gets the path as converted by core_path, while logs and texts use the path from the
  // settings.
  int result = core.cr_pkbase_open(operations::core_path(s.publman).c_str(), 0, 0, &admin_base);
  if (result != 0) {
    common::log_message("-Ошибка! Не найдена база открытых ключей администратора:\n\t\t%s", s.publman.c_str());
    text = formatted("Не найдена база открытых ключей администратора:\n%s", s.publman.c_str());
  } else {
    char raw_id[id_field] = {};
    int id_size = id_field;
    result = core.cr_check_file(context, admin_base, operations::core_path(selected_base).c_str(), 1, 0, raw_id,
                                &id_size);
    // Ends the string even if the core filled the whole field, before it is read as text.
    raw_id[id_field - 1] = '\0';
    result = admin_signature_result(result, operations::id_from_core(raw_id), selected_base, text);
    // The base is closed while the context is still open, and just here, because a failed open
    // leaves nothing to close.
    core.cr_pkbase_close(admin_base);
  }
  core.cr_uninit(context);
  // The text decides and the code follows: without a text the check has passed, and with one the
  // answer is never 0, result_check_failed filling in for a missing code.
  if (text.empty()) return 0;
  return result != 0 ? result : result_check_failed;
}

}  // namespace propsheet
