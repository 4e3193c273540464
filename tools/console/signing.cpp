/*
 * Signs the files of a mask one after another and reports each on the console and in the log. For
 * a file, sign_mask finds where the signature goes with make_detached_name, makes sure that place
 * opens, and then calls either the CMS signing or the core's own signing. A single result code
 * runs through these steps: the first that is not 0 skips the rest, and the failure branch cleans
 * up and ends the run.
 */
#include "tools/console/signing.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "common/error_texts.h"
#include "common/operation_log.h"
#include "core/binding/core_linked.h"
#include "operations/files/core_text.h"
#include "operations/files/detached_name.h"
#include "operations/files/file_checks.h"
#include "operations/files/file_hash.h"
#include "operations/signatures/own_signing.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "tools/console/exit_codes.h"
#include "tools/console/pkcs7_signing.h"
#include "tools/console/tool.h"

namespace console {
namespace {

constexpr int result_cannot_open = 12;
constexpr int result_file_fault = 46;

// Passed on when user_certificates is empty, since element 0 of an empty list must not be read;
// the signing then gets a certificate of length 0.
const std::vector<unsigned char> no_certificate;

}  // namespace

int make_detached_name(const ToolSettings& settings, std::string& result, const std::string& file, bool create,
                       bool for_checking, bool* created) {
  // Signing and checking have separate pairs of settings, so a file may be signed into a detached
  // file while checks look inside the file itself, or the reverse.
  operations::DetachedForm form;
  form.detached = (for_checking ? settings.extsgn_check : settings.extsgn) != 0;
  form.certificates = (for_checking ? settings.use_sertif_check : settings.use_sertif) != 0;
  return operations::make_detached_name(form, result, file, create, created);
}

int hash_file_prefix(cr_handle context, const std::string& path, std::int64_t tail, cr_handle* hash,
                     unsigned char* digest) {
  return operations::hash_file_prefix(binding::linked_core(), context, path, tail, hash, digest);
}

int sign_one_file(Tool& tool, const std::string& file, const std::string& detached) {
  return operations::sign_one_file(binding::linked_core(), tool.context, tool.sign_key, tool.settings.extsgn != 0, file,
                                   detached);
}

int sign_mask(Tool& tool) {
  tool.print("### подписываются файлы:\n");
  tool.walk_mask(tool.line.file, [&tool](const std::string& path) {
    tool.print("%s", path.c_str());
    std::string detached;
    bool created = false;
    int result = make_detached_name(tool.settings, detached, path, true, false, &created);
    // `detached` is the path itself when no separate file is asked for, so this also tests the
    // file that is to be signed in place.
    if (result == 0) result = operations::file_openable(detached);
    if (result == 0) {
      if (tool.settings.use_sertif != 0)
        result = sign_pkcs7_file(tool, path, detached,
                                 tool.user_certificates.empty() ? no_certificate : tool.user_certificates[0]);
      else
        result = sign_one_file(tool, path, detached);
    }
    // Only the log text depends on cms_signing; which kind of signature was made was decided by
    // use_sertif above.
    if (result == 0 && tool.cms_signing) {
      common::log_message(
          "Файл: \"%s\"\n\t\tПодписал \"%s\" (ЭП и %d сертификат(ов) PKCS#7 записаны в отдельный файл P7S) - OK",
          path.c_str(), tool.signer_id.c_str(), 1);
    } else if (result == 0) {
      common::log_message("Файл: \"%s\"\n\t\tПодписал \"%s\" - OK", path.c_str(), tool.signer_id.c_str());
    } else {
      // A detached file made for this signature goes with it; one that was
      // there before stays as it was.
      if ((tool.settings.extsgn != 0 || tool.settings.use_sertif != 0) && created)
        platform::delete_file(operations::wide_path(detached));
      // Code 12 may come from making the name, from the opening test or from the signing itself.
      // The log names `detached` here, because that is the file being written.
      if (result == result_cannot_open) {
        common::log_message("Файл: \"%s\"\n\t\tНе подписан! Не могу открыть файл на запись!", detached.c_str());
        tool.print(" - не подписан!\nНе могу открыть файл на запись!\n");
      } else if (result == result_file_fault) {
        common::log_message("Файл: \"%s\"\n\t\tНе подписан! Используется другим приложением", detached.c_str());
        tool.print(" - не подписан!\nИспользуется другим приложением\n");
      } else {
        common::log_message("Файл: \"%s\"\n\t\tНе подписан! Ошибка номер %d, %s", path.c_str(), result,
                            common::CrErrorText(result));
        tool.print(" - не подписан!\n\nОшибка номер %d\n%s", result, common::CrErrorText(result));
      }
      // Ends the run, so the deletion and the messages have to come before it. Files signed
      // earlier in the walk keep their signatures, and the later ones are not touched.
      tool.exit_with_code(result);
    }
    tool.print("\n");
  });
  // Reached only when no file failed, which includes a mask that matched nothing.
  tool.print("подписал: %s\n\n", tool.signer_id.c_str());
  return 0;
}

}  // namespace console
