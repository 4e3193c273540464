/*
 * Lists one file's signatures with their check results and removes the newest ones when the sheet
 * is applied. A fill reads the settings, picks a base, checks the administrator's signature of it,
 * then lists either CMS signers or the suite's own blocks; an error at one of these steps replaces
 * the list with an error view. Deleting takes away list rows only: the row count kept at the end
 * of a fill tells OnApply how many signatures to take from the file. The settings are read again
 * for each fill and each apply, and chains kept by a CMS fill serve the selection and chain
 * handlers until the next one clears them.
 */
#include "shell/propsheet/prop_sheet_page.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common/chain_certif.h"
#include "common/error_texts.h"
#include "common/formatted_text.h"
#include "common/operation_log.h"
#include "common/shared_dialog_forms.h"
#include "operations/files/core_text.h"
#include "operations/files/file_checks.h"
#include "operations/signatures/chain_access.h"
#include "operations/signatures/cms_check.h"
#include "operations/signatures/cms_signer.h"
#include "operations/signatures/own_blocks.h"
#include "operations/signatures/own_checks.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "shell/propsheet/base_choice.h"
#include "shell/propsheet/error_view.h"
#include "shell/propsheet/page_controls.h"
#include "shell/propsheet/signed_file.h"

namespace propsheet {
namespace {

using common::DialogView;
using common::formatted;

constexpr int list = IDC_SIGNATURE_LIST;
// Upper bound for both listings, whatever count the settings ask for.
constexpr int most_signers = 99;
// Ends the listing of own blocks without a row of its own.
constexpr int result_no_block = 11;
constexpr int result_false = 2;
constexpr int result_false_cms = 324;
// Ends the CMS listing: the signer number asked for is past the last signer.
constexpr int result_no_signer = 315;
constexpr int result_cannot_open = 12;

// Compared as lower-case endings, so entries here must be lower case and keep their dot.
const char* const office_extensions[] = {".xls", ".docm", ".docx", ".xlsm", ".xlsx", ".xlsb", ".doc", ".txt", ".rtf"};

std::wstring wide(const std::string& utf8) { return platform::to_wide(utf8, platform::CodePage::utf8); }

bool ends_with_office_extension(const std::string& file) {
  std::string lower = file;
  // The unsigned char parameter keeps UTF-8 bytes above 127 in the range tolower accepts; a plain
  // char could pass a negative value.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* extension : office_extensions) {
    const std::string e = extension;
    // The length test comes first, as a name shorter than the extension would make the subtraction
    // wrap. "Report.DOCX" is lowered and matches ".docx"; ".doc" does not match it, because only
    // the end of the name is compared.
    if (lower.size() >= e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

// The verdict column of a check's result, as the console words it.
std::string verdict(int result) {
  if (result == 0) return "истинная";
  // Own blocks and CMS signers report a false signature with different codes, and both get the
  // same wording. A code other than these and 0 is shown with its number and text.
  if (result == result_false || result == result_false_cms) return "ложная!";
  return formatted("Ошибка %d: %s", result, common::CrErrorText(result));
}

// ", dd/mm/yyyy hh:mm\n", or nothing when the signer carries no time.
std::string signing_time(const Libraries& libs, int signer, const std::string& p7s) {
  // Either entry can be absent from the loaded libraries; the signature is then listed without a
  // time.
  if (libs.GetCmsSignatureTime == nullptr || libs.asn1.CreateLibraryTime == nullptr) return {};
  LibraryTime* time = nullptr;
  if (libs.asn1.CreateLibraryTime(&time) != 0 || time == nullptr) return {};
  std::string text;
  if (libs.GetCmsSignatureTime(static_cast<std::uint32_t>(signer), operations::core_path(p7s).c_str(), time) == 0) {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (libs.asn1.GetLibraryTime(time, &day, &month, &year, &hour, &minute, &second) == 0)
      text = formatted(", %02d/%02d/%04d %02d:%02d\n", day, month, year, hour, minute);
  }
  // Reached whether or not the time could be read, so the object created above is freed on both
  // paths.
  libs.asn1.FreeLibraryTime(time);
  return text;
}

// A context for one check, judged by its handle: a core may answer with a
// code and still give one.
cr_handle open_context(const binding::CoreTable& core) {
  // The caller must pass a nonzero handle to cr_uninit when done; 0 means that no context was
  // given.
  int flags = 0;
  cr_handle context = 0;
  core.init(0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context);
  return context;
}

}  // namespace

// The page keeps a reference to the libraries, so they must outlive it.
CPropSheetPage::CPropSheetPage(Libraries& libraries, PageSetup setup)
    : libraries_(libraries), setup_(std::move(setup)), chains_(libraries.cms) {}

void CPropSheetPage::on_init(DialogView& view) {
  view.set_text(IDC_PAGE_FILE, wide(setup_.file));
  // The combo's one empty item of the dialog's initial data.
  if (view.item_count(IDC_BASE_CHOICE) == 0) view.add_item(IDC_BASE_CHOICE, L"");
  FillSignatureList(view);
}

// Each control reacts to one kind of notice only: buttons to a click, the list and the combo to a
// changed selection. Other notices from the same controls are dropped.
void CPropSheetPage::on_command(DialogView& view, int control, common::Notice notice) {
  switch (control) {
    case IDC_DELETE_LAST:
      if (notice == common::Notice::clicked) OnDeleteLast(view);
      break;
    case IDC_APPLY:
      if (notice == common::Notice::clicked) OnApply(view);
      break;
    case IDC_OPEN_IN_OFFICE:
      if (notice == common::Notice::clicked && setup_.open_in_office) setup_.open_in_office(view);
      break;
    case IDC_SIGNATURE_LIST:
      if (notice == common::Notice::selection_changed) OnSelectSignature(view);
      break;
    case IDC_SHOW_CHAIN:
      if (notice == common::Notice::clicked) OnShowChain(view);
      break;
    case IDC_BASE_CHOICE:
      if (notice == common::Notice::selection_changed) OnBaseChanged(view);
      break;
    default:
      break;
  }
}

bool CPropSheetPage::on_apply(DialogView& view) { return OnApply(view); }

void CPropSheetPage::FillSignatureList(DialogView& view) {
  {
    // The inner block ends the wait cursor before a document is opened or a box is shown below.
    common::WaitCursor wait(view);
    std::string error;
    fill(view, error);
    if (!error.empty()) show_error(view, error);
  }
  if (setup_.office_mode) {
    // office_allowed_ is read only after the fill, because show_error and a failing own block
    // clear it: a document whose check ended in an error is not opened, even when its extension
    // fits.
    if (office_allowed_ && setup_.open_in_office)
      setup_.open_in_office(view);
    else if (!office_allowed_ && !setup_.two_path_mode)
      view.message_box(L"Файл не является документом MS-Office", L"Ошибка функции OpenInOffice",
                       platform::MessageIcon::error);
  }
  // The base line for OnApply. A refill sets it anew, so rows deleted but not applied before a
  // change of base are listed again and no longer count as deletions.
  rows_at_fill_ = view.row_count(list);
  view.set_text(IDC_CHAIN_INFO, wide(info_text_));
}

// The early returns leave the list without new rows; FillSignatureList turns a non-empty `error`
// into the error view. The buttons and the default chain text are set before the first return, so
// they are in place on each path.
void CPropSheetPage::fill(DialogView& view, std::string& error) {
  CheckSettings settings;
  std::string message;
  const bool read = ReadCheckSettings(settings, message) == 0;
  const bool cms = read && settings.cms_mode != 0;
  std::string signature_file;
  SignatureFileName(settings, setup_.file, false, signature_file);
  info_text_ = no_certificates_text;
  view.enable(IDC_DELETE_LAST, !cms);
  // The extension decides first; the optional callback is asked only when no known extension
  // matches.
  office_allowed_ = ends_with_office_extension(setup_.file) ||
                    (setup_.document_recognised && setup_.document_recognised(setup_.file));
  view.enable(IDC_OPEN_IN_OFFICE, office_allowed_);
  if (!read) {
    error = message;
    return;
  }

  // choose_base gives the index of the settings slot to check against. An empty slot ends the
  // fill, with a text that fits the mode.
  const int slot = choose_base(view, settings);
  const std::string& selected = settings.slots[static_cast<std::size_t>(slot)];
  if (selected.empty()) {
    error = cms ? "Не задана директория для сертификатов!" : "Нет подходящей базы открытых ключей!";
    return;
  }
  // Stops before a signature is checked: results against a base that failed the administrator's
  // check are not shown.
  if (CheckAdminSignature(setup_.host, libraries_, settings, selected, message) != 0) {
    error = message;
    return;
  }

  if (!cms) view.enable(IDC_SHOW_CHAIN, false);
  common::log_message("Файл: \"%s\"", setup_.file.c_str());
  const cr_handle context = open_context(libraries_.core);
  if (context == 0) {
    error = "Не могу инициализировать библиотеку Торвекс";
    return;
  }
  // Columns are made only when none are left. Whoever changes the layout must therefore delete the
  // old ones first, as OnBaseChanged does.
  if (view.column_count(list) == 0) create_columns(view, cms);
  if (cms)
    fill_cms(view, settings, signature_file, selected, error);
  else
    fill_own(view, settings, signature_file, selected, context);
  libraries_.core.cr_uninit(context);
}

// The CMS layout has three columns and the other has two; OnBaseChanged tells them apart by that
// count.
void CPropSheetPage::create_columns(DialogView& view, bool cms) {
  if (cms) {
    view.insert_column(list, 0, L"Идентификатор ЭП", 139);
    view.insert_column(list, 1, L"Результат проверки", 101);
    view.insert_column(list, 2, L"Дата подписания", 158);
  } else {
    view.insert_column(list, 0, L"Идентификатор ЭП", 188);
    view.insert_column(list, 1, L"Результат проверки", 380);
  }
}

void CPropSheetPage::fill_cms(DialogView& view, const CheckSettings& settings, const std::string& p7s,
                              const std::string& selected, std::string& error) {
  chains_.clear();
  // Cleared together with the chains it points into, so that it never refers to a chain already
  // given up.
  current_chain_ = nullptr;
  // While this is set, OnSelectSignature ignores the selection changes that filling the list may
  // cause. Each way out of this method has to reset it, or later selections would stay without
  // effect.
  filling_ = true;
  operations::CmsCheckPaths paths;
  paths.certificates = selected;
  if (settings.check_signdat != 0) paths.admin_base = settings.publman;
  if (settings.log_use != 0) paths.log_file = settings.log_file;
  if (settings.use_stop_list != 0) {
    // An unusable stop list ends the fill instead of checking without it, which could show a
    // signature as true although the list speaks against it.
    if (!operations::stop_list_usable(settings.stop_list)) {
      const std::string text = "Не могу открыть стоп-лист, файл: " + settings.stop_list;
      common::log_message("-%s", text.c_str());
      error = text;
      filling_ = false;
      return;
    }
    paths.stop_list = settings.stop_list;
    paths.stop_list_certificates = settings.stop_list_certs;
  }
  // Signers are numbered from 1, rows and kept chains from 0. If the signature file cannot be
  // opened, the first pass gives result 12 and no chain: one row with "Подписант не найден" and
  // the error 12 verdict, and the loop ends.
  for (int i = 1; i <= most_signers; ++i) {
    CrlChainNode* chain = nullptr;
    const int result = operations::file_openable(p7s) != 0
                           ? result_cannot_open
                           : operations::check_cms_signer(libraries_.cms, static_cast<std::uint32_t>(i), setup_.file,
                                                          p7s, paths, &chain);
    if (result == result_no_signer) {
      // This chain is not handed to chains_, so it is freed here.
      if (chain != nullptr) libraries_.cms.FreeCertificateChain(chain);
      break;
    }
    // Stored under the row's index, which is how OnSelectSignature finds the chain for a selected
    // row.
    chains_.keep(i - 1, chain);
    // The text and the button start with the first signer, in step with current_chain_ set after
    // the loop.
    if (i == 1) show_chain_count(view, chain);
    const std::string time = signing_time(libraries_, i, p7s);
    std::string name;
    // A chain whose signer name cannot be read gives an empty name, unlike a missing chain, which
    // has its own text.
    if (chain == nullptr || !operations::signer_name(libraries_.cms, libraries_.asn1, chain, name))
      name = chain == nullptr ? "Подписант не найден" : "";
    const int row = view.insert_row(list, i - 1, wide(name));
    view.set_cell(list, row, 1, wide(verdict(result)));
    // The log's time text without its leading ", " and its line end, which
    // a list cell would show as a mark.
    if (!time.empty()) view.set_cell(list, row, 2, wide(time.substr(2, time.size() - 3)));
    if (result == 0)
      common::log_message("-Подпись \"%s\" истинная%s", name.c_str(), time.c_str());
    else if (result == result_false || result == result_false_cms)
      common::log_message("-Ошибка! Подпись \"%s\" ложная!%s", name.c_str(), time.c_str());
    else
      common::log_message("-Ошибка! ЭП %s%s проверена с ошибкой %d: %s", name.c_str(), time.c_str(), result,
                          common::CrErrorText(result));
    // With all_sign set and numof_sign 2 the loop ends after the second signer; with all_sign
    // clear it runs until no signer is left or the bound is reached.
    if ((settings.all_sign != 0 && i >= settings.numof_sign) || (i == 1 && chain == nullptr)) break;
  }
  current_chain_ = chains_.at(0);
  filling_ = false;
}

void CPropSheetPage::fill_own(DialogView& view, const CheckSettings& settings, const std::string& signature_file,
                              const std::string& selected, cr_handle context) {
  const binding::CoreTable& core = libraries_.core;
  cr_handle base = 0;
  // A base that cannot be opened does not end the fill: the blocks are still checked, with base
  // handle 0.
  if (core.cr_pkbase_open(operations::core_path(selected).c_str(), 0, 0, &base) != 0) {
    base = 0;
    common::log_message("-Не найдена база открытых ключей, файл %s", selected.c_str());
  }
  // With all_sign set, numof_sign 3 gives 3 and 150 gives 99. A value below 1, or all_sign clear,
  // gives 99 as well.
  const int limit = settings.all_sign != 0 && settings.numof_sign >= 1 ? std::min(settings.numof_sign, most_signers)
                                                                        : most_signers;
  for (const operations::OwnVerdict& block : operations::check_own_blocks(
           core, context, base, setup_.file, signature_file, limit, settings.extsgn_check != 0)) {
    if (block.result == result_no_block) break;
    const std::string id = operations::id_from_core(block.raw_id.c_str());
    // Each block goes in at the top, so the first one returned ends up in the last row, the row
    // OnDeleteLast takes away.
    const int row = view.insert_row(list, 0, wide(id));
    if (block.result == 0) {
      view.set_cell(list, row, 1, wide(verdict(0)));
      common::log_message("-Подпись \"%s\" истинная%s", id.c_str(), "");
    } else if (block.result == result_false) {
      view.set_cell(list, row, 1, wide(verdict(result_false)));
      common::log_message("-Ошибка! Подпись \"%s\" ложная!%s", id.c_str(), "");
    } else if (block.result == operations::result_key_unknown) {
      view.set_cell(list, row, 1, L"идентификатор не зарегистрирован!");
      common::log_message("-Ошибка! Идентификатор \"%s\" не зарегистрирован в базе открытых ключей!%s", id.c_str(),
                          "");
    } else {
      // Any other code ends the listing. The identifier already in the row is replaced by the
      // error, and deleting and the Office opening are switched off.
      const char* text = common::CrErrorText(block.result);
      common::log_message("-Ошибка! Ошибка номер %d, %s", block.result, text);
      view.set_cell(list, row, 0, wide(formatted("%s. Ошибка номер %d !!!", text, block.result)));
      view.enable(IDC_DELETE_LAST, false);
      disable_office(view);
      break;
    }
  }
  // Closed only when it was opened; the context belongs to fill, which releases it after this
  // call.
  if (base != 0) core.cr_pkbase_close(base);
}

void CPropSheetPage::show_error(DialogView& view, const std::string& text) {
  view.delete_rows(list);
  // From the last to the first, because deleting a column shifts the indices of those after it.
  for (int i = view.column_count(list) - 1; i >= 0; --i) view.delete_column(list, i);
  view.insert_column(list, 0, L"Возникла ошибка в работе или настройках", 360);
  // Emptied so that FillSignatureList, which writes this text last, clears the chain line too.
  info_text_.clear();
  int row = 0;
  for (const std::wstring& piece : error_rows(wide(text))) view.insert_row(list, row++, piece);
  view.enable(IDC_DELETE_LAST, false);
  disable_office(view);
}

// Sets only the stored text and the button. The caller writes the text to the control:
// FillSignatureList after a fill, OnSelectSignature after a selection.
void CPropSheetPage::show_chain_count(DialogView& view, CrlChainNode* chain) {
  const int nodes = chains_.node_count(chain);
  info_text_ = nodes > 0 ? formatted("Сертификаты: %d шт.", nodes) : no_chain_text;
  view.enable(IDC_SHOW_CHAIN, nodes > 0);
}

void CPropSheetPage::disable_office(DialogView& view) {
  view.enable(IDC_OPEN_IN_OFFICE, false);
  office_allowed_ = false;
}

void CPropSheetPage::OnBaseChanged(DialogView& view) {
  view.delete_rows(list);
  // Three columns are the CMS layout, which can be reused. The two-column list and the one-column
  // error view are removed so that the refill can build its own.
  if (view.column_count(list) != 3)
    for (int i = view.column_count(list) - 1; i >= 0; --i) view.delete_column(list, i);
  FillSignatureList(view);
}

void CPropSheetPage::OnSelectSignature(DialogView& view) {
  if (filling_) return;
  current_chain_ = chains_.at(view.selected_row(list));
  show_chain_count(view, current_chain_);
  view.set_text(IDC_CHAIN_INFO, wide(info_text_));
}

void CPropSheetPage::OnShowChain(DialogView& view) {
  // No chain is set before a CMS fill has kept one, nor for a row without a chain.
  if (current_chain_ == nullptr) return;
  common::CChainCertif dialog(common::propsheet_chain_certif, operations::chain_access(libraries_.cms, libraries_.asn1, current_chain_));
  if (setup_.host.run_dialog) setup_.host.run_dialog(common::propsheet_chain_certif.dialog, dialog);
  view.focus(list);
}

void CPropSheetPage::OnDeleteLast(DialogView& view) {
  const int rows = view.row_count(list);
  if (rows > 0) {
    // Only the row goes here; the file stays untouched until OnApply. set_modified tells the sheet
    // that there is something to apply.
    view.delete_row(list, rows - 1);
    view.set_modified(true);
    deletion_pending_ = true;
    if (rows == 1) disable_office(view);
  } else {
    view.message_box(L"В файле нет подписей", L"Ошибка", platform::MessageIcon::error);
    view.enable(IDC_OPEN_IN_OFFICE, false);
  }
  view.focus(list);
}

bool CPropSheetPage::OnApply(DialogView& view) {
  const int rows = view.row_count(list);
  // Without a pending deletion this is a success that writes nothing, so the sheet can go on.
  if (!deletion_pending_ || rows >= rows_at_fill_) return true;
  // Five rows at the fill and three left give 2: the two newest signatures are to be removed.
  const int n = rows_at_fill_ - rows;
  CheckSettings settings;
  std::string message;
  if (ReadCheckSettings(settings, message) != 0) {
    view.message_box(wide(message), L"Ошибка", platform::MessageIcon::error);
    return false;
  }
  std::string signature_file;
  SignatureFileName(settings, setup_.file, false, signature_file);
  message.clear();
  // The mode comes from the settings just read, and signature_file was named by the same settings,
  // so the path and the removal routine match.
  const bool done = settings.cms_mode != 0 ? apply_cms(signature_file, n, message)
                                           : apply_own(settings, signature_file, n, message);
  rows_at_fill_ = rows;
  if (!done) {
    view.message_box(wide(message), L"Ошибка", platform::MessageIcon::error);
    return false;
  }
  deletion_pending_ = false;
  return true;
}

bool CPropSheetPage::apply_cms(const std::string& p7s, int n, std::string& message) {
  const std::string path = operations::core_path(p7s);
  std::uint32_t content_length = 0, signers = 0;
  // The null arguments ask for nothing but the content length and the number of signers.
  const int counted = libraries_.cms.GetCmsDataAndInformation(path.c_str(), nullptr, &content_length, nullptr,
                                                               nullptr, &signers, nullptr, nullptr);
  if (counted != 0) {
    common::log_message("Файл \"%s\"\n\t\tНе могу получить количество ЭП из файла, код ошибки %d!", p7s.c_str(),
                        counted);
    message = "Не могу получить количество ЭП из файла!";
    return false;
  }
  // Goes from the highest signer number down, so the numbers of the remaining signers stay valid.
  // With 2 signers and n = 2, signer 2 is taken out, then the count is 1 and the whole file is
  // deleted, leaving no container without signers.
  for (int i = 0; i < n && signers > 0; ++i) {
    int result = 0;
    if (signers == 1) {
      result = platform::delete_file(operations::wide_path(p7s)) ? 0 : result_cannot_open;
    } else {
      result = libraries_.cms.DeleteCmsSignerInfo(signers, path.c_str(), path.c_str());
    }
    if (result != 0) {
      common::log_message("Файл \"%s\"\n\t\tНе могу удалить подпись из файла, код ошибки %d!", p7s.c_str(), result);
      message = "Не могу удалить подпись из файла";
      return false;
    }
    --signers;
  }
  return true;
}

// The newest blocks cut off; a ".sgn" they fill is deleted, a signed file
// itself only emptied.
bool CPropSheetPage::apply_own(const CheckSettings& settings, const std::string& signature_file, int n,
                               std::string& message) {
  const cr_handle context = open_context(libraries_.core);
  // The length in bytes of the n last blocks together. The core is needed only for this
  // measurement, so the context is released before the file is cut.
  const std::int64_t tail =
      context != 0 ? operations::last_blocks_length(libraries_.core, context, signature_file, n) : 0;
  if (context != 0) libraries_.core.cr_uninit(context);
  if (tail == 0) return true;
  if (operations::cut_newest_blocks(signature_file, tail, settings.extsgn_check != 0) == 0) return true;
  common::log_message("Файл \"%s\"\n\t\tНе могу удалить подпись из файла! Нет доступа в файл на запись!",
                      signature_file.c_str());
  message = "Не могу удалить подпись из файла\nВозможно нет доступа в файл на запись";
  return false;
}

}  // namespace propsheet
