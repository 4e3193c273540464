/*
 * Checks the files of a mask one after another and reduces each to a result code. For one file the
 * control value of the administrators' base comes first, then the administrator signature of the
 * selected base, then the signatures of the file itself; the settings decide which of these run,
 * and a failure in one ends the work on that file before the next starts. The steps share a
 * FileCheck, where they leave the report printed after them, and the tool's context, which is
 * opened when first needed. Log messages are written as the steps go.
 */
#include "tools/console/checking.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/error_texts.h"
#include "common/formatted_text.h"
#include "common/operation_log.h"
#include "core/binding/core_linked.h"
#include "core/cr_api.h"
#include "operations/files/core_text.h"
#include "operations/keys/stored_control_value.h"
#include "operations/signatures/own_checks.h"
#include "platform/file.h"
#include "tools/console/exit_codes.h"
#include "tools/console/pkcs7_checking.h"
#include "tools/console/signing.h"
#include "tools/console/terminal_prompter.h"
#include "tools/console/tool.h"

namespace console {
namespace {

using common::formatted;

// Bytes in a control value: both buffers of check_control_value have this size, and all of it is
// compared.
constexpr int control_size = 32;
constexpr int id_field = 33;

// Codes of the core that get a text of their own here; a code without one is reported by its
// number.
constexpr int result_no_signature = 11;
constexpr int result_key_unknown = 19;
constexpr int result_false = 2;
constexpr int result_base_missing = 12;

// Serves two cases: the value of the base cannot be computed, or the file with the stored value
// cannot be read.
const char control_unread_report[] =
    "\nОшибка! Контрольное значение справочника ключей администратора не прочитано\n\tили прочитано с ошибкой!";

// The texts are matched to the fields of StoredValueTexts by position alone, so they must keep
// this order.
const operations::StoredValueTexts stored_value_texts = {
    "\n\nВставьте в A: ключевую дискету для чтения Контрольного Значения\nи нажмите ENTER для продолжения",
    "\nОшибка открытия файла: a:\\hash.adm",
    "Ошибка открытия файла: a:\\hash.adm",
    "\nОшибка чтения ключевой дискеты!",
    "Ошибка чтения ключевой дискеты!!!\n{}",
    "Приложите таблетку для чтения Контрольного Значения (КЗ)",
    "\n",
    "\n\nОшибка! Таблетка имеет тип {}\nНужна таблетка с типом 4,6,12\n",
    "Ошибка! Таблетка имеет тип {}\nНужна таблетка с типом 4,6,12",
    "\nОшибка чтения таблетки!",
    "Ошибка чтения таблетки!",
};

// One file's check: its result, the report printed at its end, and whether
// the report is about a context that could not be opened.
struct FileCheck {
  // Stays 0 until a step fails.
  int result = 0;
  std::string report;
  // When set, verify_one_file prints the report and returns SIGN_EXIT_SETUP_ERROR whatever result
  // holds.
  bool setup_failure = false;
};

// The control value of the administrators' base (the shared operations'
// computation) with its texts: 0, or 121 with the report.
int computed_control_value(Tool& tool, unsigned char* value, std::string& log_text, FileCheck& check) {
  const std::string& publman = tool.settings.publman;
  const int result = operations::computed_control_value(binding::linked_core(), publman, value);
  // A missing base is named on the screen and in the log at once; the general report below is then
  // set as for any other failure.
  if (result == result_base_missing) {
    const std::string text = "Ошибка открытия файла:\n" + publman;
    tool.print("%s\n", text.c_str());
    common::log_message("%s", text.c_str());
  }
  if (result != 0) {
    check.report = control_unread_report;
    return SIGN_EXIT_BASE_UNAVAILABLE;
  }
  // The dump is collected in log_text and not logged here: check_control_value hands it on to the
  // read of the stored value.
  log_text = "Хэш файла: " + publman + "\n";
  for (int i = 0; i < control_size; ++i) {
    log_text += formatted("%02X ", value[i]);
    // Breaks the dump after bytes 15 and 31, which gives two lines of 16 bytes.
    if (i == 15 || i == 31) log_text += "\n";
  }
  return 0;
}

// Compares the computed control value with the stored one, in a context of its own that is
// released before each return. Gives 0 when they are equal, SIGN_EXIT_BASE_CHECK_FAILED when they
// differ, SIGN_EXIT_BASE_UNAVAILABLE when the value cannot be computed or its file cannot be read,
// and SIGN_EXIT_CONTROL_VALUE_UNREADABLE when the context, the driver or the carrier fails.
int check_control_value(Tool& tool, FileCheck& check) {
  const ToolSettings& s = tool.settings;
  // 0: a tablet; 2: the token; otherwise the file on drive A:.
  const int carrier_mode = s.check_admin_use_tm == 0 ? 1 : s.check_admin_use_tm == 2 ? 2 : 0;
  int flags = 0;
  cr_handle check_context = 0;
  const int opened = cr_init(carrier_mode, "", "", "", nullptr, nullptr, &flags, &check_context);
  // A context may be open and still be of no use: for a tablet or a token its bit must also be set
  // in flags. Mode 0, the file on drive A:, needs no driver.
  const bool driver_missing = carrier_mode != 0 && check_context != 0 &&
                              (flags & (carrier_mode == 1 ? CR_INIT_FLAG_TOUCH_MEMORY : CR_INIT_FLAG_TOKEN)) == 0;
  if (check_context == 0 || driver_missing) {
    // A context that opened without its driver is released here, because the return below does not
    // reach the release at the end.
    if (check_context != 0) cr_uninit(check_context);
    if (opened == SIGN_EXIT_NO_DRIVER || driver_missing) {
      tool.print("Не найден драйвер таблетки Hollet!");
      common::log_message("Не найден драйвер таблетки Hollet");
    } else {
      tool.print("Ошибка %d вызова cr_init\n", opened);
      common::log_message("Ошибка %d вызова cr_init", opened);
    }
    return SIGN_EXIT_CONTROL_VALUE_UNREADABLE;
  }
  unsigned char computed[control_size] = {};
  unsigned char stored[control_size];
  // Filled with 2 while computed starts as zeros, so two buffers that nothing has written to do
  // not compare equal.
  std::memset(stored, 2, sizeof stored);
  std::string log_text;
  // Computed before the carrier is read, so the user is not asked for a carrier when the base
  // itself cannot be used.
  int result = computed_control_value(tool, computed, log_text, check);
  if (result == 0) {
    TerminalPrompter prompter(tool);
    switch (operations::read_stored_control_value(binding::linked_core(), check_context, prompter,
                                                  stored_value_texts, carrier_mode, "a:\\hash.adm", log_text,
                                                  stored)) {
      case operations::StoredValueEnd::read:
        break;
      case operations::StoredValueEnd::not_read:
        result = SIGN_EXIT_CONTROL_VALUE_UNREADABLE;
        break;
      case operations::StoredValueEnd::file_unreadable:
        check.report = control_unread_report;
        result = SIGN_EXIT_BASE_UNAVAILABLE;
        break;
    }
  }
  if (result == 0) {
    if (std::memcmp(computed, stored, control_size) != 0) {
      // Printed at once and not put in check.report, so verify_one_file does not print it a second
      // time.
      tool.print(
          "\nОшибка! Контрольное значение справочника ключей администратора\nне совпадает с ранее записанным!");
      common::log_message(
          "Ошибка! Контрольное значение справочника ключей администратора\n\t\"%s\"\n\tне совпадает с ранее "
          "записанным!",
          s.publman.c_str());
      result = SIGN_EXIT_BASE_CHECK_FAILED;
    } else {
      common::log_message("Проверено контрольное значение справочника открытых ключей администратора\n\t\"%s\"",
                          s.publman.c_str());
    }
  }
  cr_uninit(check_context);
  return result;
}

// The administrator signature of the selected base: 0 or 120/121. Bases
// are opened in the tool's context by name: the control value's context,
// made later and released, would leave none for an export that takes the
// latest.
int check_admin_signature(Tool& tool, const std::string& selected, FileCheck& check) {
  common::log_message("Справочник открытых ключей: \"%s\"", selected.c_str());
  cr_handle admin_base = 0;
  const std::string publman = tool.settings.publman;
  if (cr_pkbase_load(tool.context, operations::core_path(publman).c_str(), 0, 0, &admin_base) != 0) {
    common::log_message("-Ошибка! Не найден справочник открытых ключей менеджера:\n\t\t%s", publman.c_str());
    check.report = "Не найден справочник открытых ключей менеджера:\nФайл: " + publman;
    return SIGN_EXIT_BASE_UNAVAILABLE;
  }
  // Zeroed, so the id is an empty text if the check returns without filling it in.
  char raw_id[id_field] = {};
  int id_size = id_field;
  const int result =
      cr_check_fileW(tool.context, admin_base, operations::wide_path(selected).c_str(), 1, 0, raw_id, &id_size);
  // Closed before the result is looked at, so no case below has to do it; raw_id is a local buffer
  // and stays usable.
  cr_pkbase_close(admin_base);
  const std::string id = operations::id_from_core(raw_id);
  switch (result) {
    case 0:
      common::log_message("-Подпись менеджера \"%s\" истинная", id.c_str());
      return 0;
    // This case and those after it set a report and leave through the common return below; the
    // caller sees one code for them all, and only the texts tell them apart.
    case result_false:
      common::log_message("-Ошибка! Подпись менеджера ключей \"%s\" для справочника \"%s\" не верна!", id.c_str(),
                          selected.c_str());
      check.report = formatted("Подпись менеджера ключей %s\nдля справочника %s не верна\n", id.c_str(),
                               selected.c_str());
      break;
    case result_no_signature:
      common::log_message("-Ошибка! В справочнике открытых ключей \"%s\" нет подписи менеджера!", selected.c_str());
      check.report = formatted("в справочнике открытых ключей %s\nнет подписи менеджера\n", selected.c_str());
      break;
    case result_base_missing:
      common::log_message("-Ошибка! Cправочник открытых ключей %s не найден!", selected.c_str());
      check.report = formatted("Справочник открытых ключей не найден\nИмя файла: %s", selected.c_str());
      break;
    case result_key_unknown:
      common::log_message("-Ошибка! Идентификатор менеджера ключей \"%s\" не зарегистрирован!", id.c_str());
      check.report = formatted("идентификатор менеджера %s\nне зарегистрирован\n", id.c_str());
      break;
    default:
      common::log_message("-Неизвестная ошибка номер %d при проверке подписи менеджера в справочнике\n\t%s", result,
                          selected.c_str());
      check.report = formatted("неизвестная ошибка номер %d\nпри проверке подписи менеджера в справочнике\n%s\n",
                               result, selected.c_str());
      break;
  }
  return SIGN_EXIT_BASE_CHECK_FAILED;
}

// Checks the file's blocks against the selected base and prints a message for each one it goes
// through. A true block leaves the result alone, so a false block among true ones still fails the
// file; of several failures the last gives the code. Outcomes 0, 2, 0 end as
// SIGN_EXIT_SIGNATURE_FALSE, and 2 followed by 19 ends as SIGN_EXIT_KEY_NOT_REGISTERED.
int check_own_blocks(Tool& tool, const std::string& file, const std::string& detached, FileCheck& check) {
  const ToolSettings& s = tool.settings;
  const int slot = tool.line.base_slot;
  const std::string& selected = s.sys_key[static_cast<std::size_t>(slot)];
  // An unset slot is told apart from a base that cannot be loaded: the text names the registry
  // entry here and the file below. Slot 0 is the entry without a number, slot 2 is sys_key3.
  if (selected.empty()) {
    const std::string text = slot == 0 ? "-Не найден справочник открытых ключей, нет записи sys_key в реестре!"
                                       : formatted("-Не найден справочник открытых ключей, нет записи sys_key%d в реестре!",
                                                   slot + 1);
    common::log_message("%s", text.c_str());
    // The leading dash is for the log only; the report on the screen goes without it.
    check.report = text.substr(1);
    return SIGN_EXIT_BASE_UNAVAILABLE;
  }
  cr_handle base = 0;
  if (cr_pkbase_load(tool.context, operations::core_path(selected).c_str(), 0, 0, &base) != 0) {
    const std::string text = "-Не найден справочник открытых ключей, файл " + selected;
    common::log_message("%s", text.c_str());
    check.report = text.substr(1);
    return SIGN_EXIT_BASE_UNAVAILABLE;
  }
  // With all_sign set, numof_sign is the limit, but at least one block is asked for: 3 gives 3, 0
  // gives 1. Otherwise the number is in effect unlimited.
  const int limit = s.all_sign != 0 ? std::max(1, s.numof_sign) : INT_MAX;
  int result = 0;
  for (const operations::OwnVerdict& block : operations::check_own_blocks(
           binding::linked_core(), tool.context, base, file, detached, limit, s.extsgn_check != 0)) {
    const int outcome = block.result;
    const std::string id = operations::id_from_core(block.raw_id.c_str());
    if (outcome == 0) {
      common::log_message("-Подпись \"%s\" верна%s", id.c_str(), "");
      tool.print("подпись\n%s - истинная%s\n", id.c_str(), "");
    } else if (outcome == result_false) {
      common::log_message("-Ошибка! Подпись \"%s\" не верна%s !!!", id.c_str(), "");
      tool.print("подпись\n%s - ложная%s !!!\n", id.c_str(), "");
      result = SIGN_EXIT_SIGNATURE_FALSE;
    } else if (outcome == result_key_unknown) {
      common::log_message("-Ошибка! Идентификатор \"%s\" не зарегистрирован в справочнике открытых ключей!",
                          id.c_str());
      tool.print("подписи %s - нет в списке!\n", id.c_str());
      result = SIGN_EXIT_KEY_NOT_REGISTERED;
    } else if (outcome == result_no_signature) {
      common::log_message("-Ошибка! Подпись в файле отсутствует!");
      tool.print("подпись отсутствует\n");
      result = SIGN_EXIT_NO_SIGNATURE;
    } else {
      // An outcome that is none of the above becomes the file's result unchanged, and the blocks
      // after it are passed over. The loop is left by break, not return, so the base is still
      // closed.
      common::log_message("-Ошибка! Ошибка номер %d, %s", outcome, common::CrErrorText(outcome));
      tool.print("%s. Ошибка номер %d !!!\n", common::CrErrorText(outcome), outcome);
      result = outcome;
      break;
    }
  }
  cr_pkbase_close(base);
  return result;
}

// Opens the tool's context on the first call that finds none and keeps it for the files that
// follow. Success is judged by the handle alone.
bool ensure_context(Tool& tool) {
  if (tool.context != 0) return true;
  int flags = 0;
  cr_handle context = 0;
  cr_init(0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context);
  tool.context = context;
  return context != 0;
}

}  // namespace

// Runs the steps for one file, then turns what they left in check into output and a return code.
int verify_one_file(Tool& tool, const std::string& file) {
  const ToolSettings& s = tool.settings;
  std::string detached;
  make_detached_name(s, detached, file, false, true);
  FileCheck check;
  const std::string& selected = s.sys_key[static_cast<std::size_t>(tool.line.base_slot)];
  // A lambda called on the spot: a return inside it ends the steps early but still leads to the
  // printing below.
  [&] {
    if (s.check_signdat != 0) {
      if (s.check_admin != 0 && !tool.control_value_checked) {
        // Set before the check, so the check is made at most once for this tool, whatever its
        // result.
        tool.control_value_checked = true;
        if ((check.result = check_control_value(tool, check)) != 0) return;
      }
      // The administrator signature matters only when the file's own blocks are checked against
      // the base; with use_sertif_check set, check_cms_signatures does the work instead.
      if (s.use_sertif_check == 0) {
        if (!ensure_context(tool)) {
          check.report = "Не могу инициализировать библиотеку Торвекс";
          check.setup_failure = true;
          return;
        }
        if ((check.result = check_admin_signature(tool, selected, check)) != 0) return;
        common::log_message("+Файл: \"%s\"", file.c_str());
      }
    } else {
      common::log_message("Файл: \"%s\"", file.c_str());
    }
    // Needed again because the settings can skip the call above; with a context already open it
    // returns at once.
    if (!ensure_context(tool)) {
      check.report = "Не могу инициализировать библиотеку Торвекс";
      check.setup_failure = true;
      return;
    }
    if (s.use_sertif_check != 0)
      check.result = check_cms_signatures(tool, file, detached, check.report, check.setup_failure);
    else
      check.result = check_own_blocks(tool, file, detached, check);
  }();
  if (check.setup_failure) {
    tool.print("%s\n", check.report.c_str());
    return SIGN_EXIT_SETUP_ERROR;
  }
  // The report is empty when the steps succeed, and also when a step has printed its message
  // itself, as for a control value that differs.
  if (!check.report.empty()) tool.print("%s\n\n", check.report.c_str());
  return check.result;
}

// Failures below 120, such as a false signature, are remembered while the next files are still
// checked: results 2, 0, 1 return 1.
int verify_mask(Tool& tool) {
  tool.print("### проверяются файлы:\n");
  int remembered = 0;
  tool.walk_mask(tool.line.file, [&](const std::string& path) {
    // The walk is not broken off; the paths that remain are passed over without output, so the
    // code that stopped the work is the one returned.
    if (remembered >= SIGN_EXIT_BASE_CHECK_FAILED) return;
    tool.print("%s : ", path.c_str());
    const int result = verify_one_file(tool, path);
    if (result != 0) remembered = result;
    tool.print("\n");
  });
  return remembered;
}

}  // namespace console
