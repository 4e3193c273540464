/*
 * Computes the control value of a file and writes it to another file or to a carrier.
 * ComputeControlValue leads the way: it binds the core named by the dll_path setting, opens a
 * context for the chosen place, makes sure the carrier's driver is present, computes the value and
 * passes it to write_to_file or write_to_carrier. Each step needs the one before it, and a failure
 * shows a box and ends the run. A writer that returns false leaves the not_written warning to its
 * caller.
 */
#include "apps/settings/control_value_write.h"

#include <cstdio>

#include "apps/settings/settings_page.h"
#include "apps/settings/tollend_core.h"
#include "base/whole_file.h"
#include "common/file_sys_dialog.h"
#include "operations/files/core_text.h"
#include "platform/file_system.h"

namespace settings {
namespace {

// Two result codes that get a message of their own: 29 is looked for in the result of init, 12 in
// that of computed_control_value.
constexpr int no_driver = 29;
constexpr int cannot_open = 12;
constexpr char not_written[] = "Внимание! Ключевое значение не записано!";

// The context of the computation, closed however it ends.
struct ValueContext {
  explicit ValueContext(const binding::CoreTable& table) : core(table) {}
  ~ValueContext() {
    // A zero handle means init opened nothing. ComputeControlValue returns from many places and
    // relies on this destructor to close the context in each of them.
    if (handle != 0) core.cr_uninit(handle);
  }
  const binding::CoreTable& core;
  cr_handle handle = 0;
};

void warn_not_written(common::DialogView& view) { show_error(view, not_written); }

std::string formatted(const char* format, const std::string& text) {
  char buffer[1024];
  // `format` must hold exactly one %s. A longer text is cut to the 1023 bytes that fit before the
  // terminator.
  std::snprintf(buffer, sizeof buffer, format, text.c_str());
  return buffer;
}

// Destination 0: "hash.adm" where the user chooses; false when nothing was
// written.
bool write_to_file(common::DialogView& view, TollendState& state,
                   const unsigned char (&value)[operations::control_value_size]) {
  common::CFileSysDialog chooser(common::settings_file_sys, state.drive_type);
  if (state.run_dialog(common::settings_file_sys.dialog, chooser) != common::id_ok) return false;
  const std::string path = utf8(chooser.path);
  if (chooser.path.size() > common::CFileSysDialog::path_limit) {
    show_error(view, "Слишком длинный путь к файлу КЗ:\n" + path);
    return false;
  }
  // The question comes only when the file exists; declining it counts as not written, and the
  // caller then warns.
  if (platform::path_exists(chooser.path) &&
      view.message_box(wide(formatted("Файл %s уже существует!\nПерезаписать файл?", path)), L"Перезаписать файл?",
                       platform::MessageIcon::question, platform::MessageButtons::ok_cancel) != common::id_ok)
    return false;
  const int written = write_whole_file(operations::wide_path(path), value, sizeof value);
  // Failure to open is told apart so that the box can name the path; other failures share one
  // text.
  if (written == WHOLE_FILE_OPEN) {
    show_error(view, formatted("Ошибка открытия файла: %s", path));
    return false;
  }
  if (written != WHOLE_FILE_OK) {
    show_error(view, "Ошибка записи КЗ на файловую систему!");
    return false;
  }
  view.message_box(L"КЗ записано на файловую систему!", L"КЗ записано", platform::MessageIcon::information);
  return true;
}

// Destinations 1 and 2: the carrier asked for until one answers; false
// when the user gave up.
bool write_to_carrier(common::DialogView& view, const binding::CoreTable& core, cr_handle context, bool tablet,
                      const unsigned char (&value)[operations::control_value_size], const std::string& text) {
  unsigned char number[100];
  for (;;) {
    // Set anew on each turn, because the call takes the size of the buffer here and puts the
    // length of the answer in its place.
    int length = sizeof number;
    // A success with length 0 still counts as no carrier, so number[0] below comes from a real
    // answer.
    if (core.cr_get_tm_number(context, number, &length) == 0 && length > 0) break;
    const int answer =
        tablet ? view.message_box(L"Приложите таблетку для записи КЗ", L"Приложите таблетку",
                                  platform::MessageIcon::information, platform::MessageButtons::ok_cancel)
               : view.message_box(L"Вставьте FOBRIX для записи КЗ", L"Вставьте FOBRIX",
                                  platform::MessageIcon::question, platform::MessageButtons::ok_cancel);
    if (answer != common::id_ok) return false;
  }
  common::WaitCursor cursor(view);
  if (!control_value_family(number[0])) {
    char message[256];
    std::snprintf(message, sizeof message,
                  tablet ? "Таблетка имеет тип %d\nНужна таблетка с типом 4, 6, 10, 12, 0x8c"
                         : "FOBRIX имеет тип %d\nНужен FOBRIX с типом 4, 6, 10, 12, 0x8c",
                  number[0]);
    show_error(view, message);
    // True although nothing was written: the box has already told the user why, and false would
    // add the caller's warning. A failed cr_write_tm ends the same way.
    return true;
  }
  unsigned char copy[operations::control_value_size];
  // The core is given a copy, so the caller's value cannot change through the call.
  std::copy(std::begin(value), std::end(value), copy);
  if (core.cr_write_tm(copy, operations::control_value_size) == 0)
    view.message_box(wide(text), tablet ? L"Таблетка записана успешно!" : L"Ключевое значение в FOBRIX записано успешно!",
                     platform::MessageIcon::information);
  else
    show_error(view, tablet ? "Ошибка записи Ключевого Значения на таблетку" : "Ошибка записи ключевого значения на FOBRIX");
  return true;
}

}  // namespace

std::string control_value_text(const std::string& path, const unsigned char (&value)[operations::control_value_size]) {
  std::string text = "КЗ файла: " + path + "\n";
  char hex[4];
  // Each byte takes two digits and a blank, which with the terminator fills hex[4]. Bytes 15 and
  // 31 end their lines, giving rows of sixteen.
  for (int i = 0; i < operations::control_value_size; ++i) {
    std::snprintf(hex, sizeof hex, "%02X ", value[i]);
    text += hex;
    if (i == 15 || i == 31) text += "\n";
  }
  return text;
}

bool control_value_family(int family) {
  // The wrong-type messages in write_to_carrier list the same types, so both change together. The
  // byte arrives unsigned: 0x8C is 140 here, not a negative number.
  return family == 4 || family == 6 || family == 10 || family == 12 || family == 0x8C;
}

void ComputeControlValue(common::DialogView& view, TollendState& state, const std::string& path, ValuePlace place) {
  std::string dll_path;
  {
    operations::SettingsReader reader([](const char*) {});
    // The result is ignored and nothing is reported; whether the path is usable shows when the
    // core is bound.
    reader.text("dll_path", dll_path, true);
  }
  if (BindCoreForSettings(nullptr, dll_path, state) != 0) {
    char text[512];
    std::snprintf(text, sizeof text, library_error_format, common::ReeParamName("dll_path", 1));
    show_error(view, text);
    // The program is asked to close, yet the function goes on to the not_written box.
    state.close_program();
    return warn_not_written(view);
  }
  if (path.size() > value_file_limit) {
    show_error(view, "Слишком длинный путь к файлу:\n" + path);
    return warn_not_written(view);
  }
  const binding::CoreTable& core = state.core;
  ValueContext context(core);
  // The number of the place is passed to init as its mode, so the values of ValuePlace must not be
  // renumbered.
  const int mode = static_cast<int>(place);
  int flags = 0;
  const int result = core.init(mode, nullptr, nullptr, "", nullptr, nullptr, &flags, &context.handle);
  const char* driver_missing = place == ValuePlace::tablet ? "Не найден драйвер таблетки Hollet!"
                                                           : "Не найден драйвер FOBRIX!";
  // The handle decides, not the result: a nonzero result with an open context goes on to the test
  // of the flags.
  if (context.handle == 0) {
    if (result == no_driver && place != ValuePlace::file) return show_error(view, driver_missing);
    char text[64];
    std::snprintf(text, sizeof text, "Ошибка %d вызова cr_init", result);
    return show_error(view, text);
  }
  // An open context does not yet mean that the carrier can be used; its flag must be set as well.
  // Writing to a file needs neither flag.
  if ((place == ValuePlace::tablet && (flags & CR_INIT_FLAG_TOUCH_MEMORY) == 0) ||
      (place == ValuePlace::token && (flags & CR_INIT_FLAG_TOKEN) == 0))
    return show_error(view, driver_missing);

  unsigned char value[operations::control_value_size];
  int computed;
  {
    // The block ends the wait cursor before any of the boxes below is shown.
    common::WaitCursor cursor(view);
    computed = operations::computed_control_value(core, path, value);
  }
  if (computed == cannot_open) return show_error(view, "Ошибка открытия файла:\n" + path);
  if (computed != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "Ошибка %d вычисления КЗ файла:\n", computed);
    // The path is added outside the buffer, so its length cannot cut the message.
    show_error(view, text + path);
    return warn_not_written(view);
  }
  const std::string text = control_value_text(path, value);
  const bool written = place == ValuePlace::file
                           ? write_to_file(view, state, value)
                           : write_to_carrier(view, core, context.handle, place == ValuePlace::tablet, value, text);
  if (!written) warn_not_written(view);
}

}  // namespace settings
