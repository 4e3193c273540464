/*
 * Chooses Word or Excel for a document, settles which file that application gets, and passes the
 * file on for stamping. The detected type decides first and the extension second. Mode and type
 * then pick the path: the result file, a temporary copy, or the document itself. A copy loses its
 * signature blocks before it is stamped, and a copy or cut that fails ends the opening after its
 * report.
 */
#include "shell/propsheet/office/office_open.h"

#include <algorithm>
#include <cctype>

#include "common/operation_log.h"
#include "operations/files/path_parts.h"
#include "shell/propsheet/office/office_files.h"
#include "shell/propsheet/office/office_type.h"
#include "shell/propsheet/office/stamp_replay.h"
#include "shell/propsheet/page_start.h"

namespace propsheet {
namespace {

// Six bytes hold five letters and the closing zero, so a longer extension needs a wider array.
// Entries must be in lower case, because they are compared with a lowered extension.
constexpr const char excel_extensions[][6] = {"xls", "xlsm", "xlsx", "xlsb"};
constexpr const char word_extensions[][6] = {"doc", "docm", "docx", "txt", "rtf"};

// Works on the file's name, so a point in a folder's name is not taken for an extension.
// "Report.XLSX" gives "xlsx"; a name without a point gives an empty string, which matches neither
// list.
std::string lower_extension(const std::string& path) {
  const std::string name = operations::name_of(path);
  const std::size_t point = name.find_last_of('.');
  if (point == std::string::npos) return {};
  std::string extension = name.substr(point + 1);
  // The letter passes as unsigned char because std::tolower is undefined for negative values,
  // which non-ASCII bytes are where char is signed.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// A failure's text: a log line in the two-argument mode, else a box.
void report(const OfficeRequest& request, platform::WindowHandle owner, const std::string& text) {
  // The text goes through "%s" because it holds file names, and a percent sign in one would
  // otherwise be read as a format.
  if (request.two_argument_mode)
    common::log_message("%s", text.c_str());
  else
    platform::message_box({owner, text, error_caption, platform::MessageIcon::error, platform::MessageButtons::ok});
}

// The document copied to `target` and its signatures cut from the copy;
// false after the failure's report.
bool copy_without_signatures(const binding::CoreTable& core, const OfficeRequest& request,
                             platform::WindowHandle owner, const std::string& target) {
  const std::string& document = request.stamp.document;
  if (CopyDocument(document, target) != copy_done) {
    report(request, owner, "Не могу копировать файл " + document + " в файл " + target);
    return false;
  }
  // As many blocks are cut as the request has rows: three listed signatures cut three blocks, so
  // rows must not be dropped or merged on the way here.
  if (!CutSignatures(core, target, static_cast<int>(request.stamp.rows.size()), request.cms_mode)) {
    report(request, owner, "Не могу отрезать ЭП в файле " + target);
    return false;
  }
  return true;
}

// Whatever is not Excel goes to Word, so `none` has to be turned away before this call.
void stamp(automation::Starter& starter, const OfficeRequest& request, platform::WindowHandle owner,
           OfficeApplication application, const std::string& path) {
  const StampRun run{starter, owner, request.two_argument_mode};
  if (application == OfficeApplication::excel)
    StampExcelDocument(run, path, request.stamp);
  else
    StampWordDocument(run, path, request.stamp);
}

}  // namespace

// Content outweighs the name: a zip workbook named "a.doc" still goes to Excel. The lists are
// reached only for an unknown type, which is how plain text gets to Word.
OfficeApplication ApplicationFor(int type, const std::string& document) {
  switch (type) {
    case office_word:
    case office_word_zip:
      return OfficeApplication::word;
    case office_excel_compound:
    case office_excel_zip:
      return OfficeApplication::excel;
    default:
      break;
  }
  const std::string extension = lower_extension(document);
  for (const char* name : excel_extensions)
    if (extension == name) return OfficeApplication::excel;
  for (const char* name : word_extensions)
    if (extension == name) return OfficeApplication::word;
  return OfficeApplication::none;
}

void OpenInOffice(const binding::CoreTable& core, automation::Starter& starter, const OfficeRequest& request,
                  platform::WindowHandle owner) {
  const std::string& document = request.stamp.document;
  const int type = DetectOfficeType(core, document);
  const OfficeApplication application = ApplicationFor(type, document);
  if (application == OfficeApplication::none) {
    if (request.two_argument_mode)
      common::log_message("Не могу определить принадлежность файла %s к документам MS Office", document.c_str());
    else
      platform::message_box({owner, "Не могу определить принадлежность файла к документам MS Office",
                             "Внутренняя ошибка", platform::MessageIcon::error, platform::MessageButtons::ok});
    return;
  }
  if (request.two_argument_mode) {
    common::log_message("-Результат ЭП записан в файл \"%s\"", request.result_path.c_str());
    // The copy is made for compound files and RTF too, because this mode saves the stamp into the
    // file it opens and the page's document must keep its content.
    if (copy_without_signatures(core, request, owner, request.result_path))
      stamp(starter, request, owner, application, request.result_path);
    return;
  }
  // A zip file is read from the directory at its end, so blocks appended there have to go before
  // Office opens it. The test is on the type, not the application: a ".docx" of unknown type is
  // opened in place below.
  if (type == office_word_zip || type == office_excel_zip) {
    std::string copy;
    if (!TempCopyPath(document, copy)) {
      report(request, owner, "Не могу копировать файл " + document + " в файл " + operations::name_of(document));
      return;
    }
    if (copy_without_signatures(core, request, owner, copy)) stamp(starter, request, owner, application, copy);
    return;
  }
  // Compound files and RTF open in place, read-only, their blocks left after them.
  stamp(starter, request, owner, application, document);
}

}  // namespace propsheet
