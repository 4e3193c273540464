/*
 * Signs one file and settles its outcome. SignOneFile obtains the output name, tests the output,
 * signs in one of two formats and hands the result code to report, which counts, logs and shows
 * it. A step that fails skips the ones after it, but its code still reaches report. The state
 * carries the key handles and library tables in, and the counters and the number of embedded
 * certificates out.
 */
#include "shell/contextmenu/sign_operation.h"

#include <mutex>

#include "common/error_texts.h"
#include "common/operation_log.h"
#include "operations/files/core_text.h"
#include "operations/signatures/own_signing.h"
#include "platform/file_system.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "shell/contextmenu/file_helpers.h"
#include "shell/contextmenu/formatted.h"

namespace contextmenu {
namespace {

// 12 and 46 have wording of their own in report; 32 is returned by SignFilePkcs7 for a path it
// cannot convert and is reported through the general branch.
constexpr int result_cannot_open = 12;
constexpr int result_bad_argument = 32;
constexpr int result_file_fault = 46;
constexpr int identifier_buffer = 40;

// The pointer borrows from `text`, which must outlive the call it is passed to. Null stands for a
// path that is not set.
const char* no_text_if_empty(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

void tell_failure(platform::WindowHandle progress, const std::string& text) {
  platform::message_box(
      {progress, text, "Файл не подписан!", platform::MessageIcon::error, platform::MessageButtons::ok});
}

// Must run once for each file, since it advances files_done or files_failed, from which the
// summary is built.
void report(platform::WindowHandle progress, CommandState& state, int result, const std::string& path,
            const std::string& out, const std::string& id) {
  if (result == 0) {
    ++state.files_done;
    if (!state.with_certificates)
      common::log_message("Файл: \"%s\"\n\t\tПодписал \"%s\" - OK", path.c_str(), id.c_str());
    else
      common::log_message("Файл: \"%s\"\n\t\tПодписал \"%s\" (%d сертификат(-ов) PKCS#7 в файле *.p7s) - OK",
                          path.c_str(), id.c_str(), state.embedded_certificates);
    return;
  }
  ++state.files_failed;
  std::string text;
  // These two results concern the output, so their texts name `out`; the others name the selected
  // file and add the number and its meaning.
  if (result == result_cannot_open) {
    common::log_message("Файл: \"%s\"\n\t\tНе подписан! Не могу открыть файл на запись!", out.c_str());
    text = formatted("Файл: %s\nНе подписан!\nНе могу открыть файл на запись!\n", out.c_str());
  } else if (result == result_file_fault) {
    common::log_message("Файл: \"%s\"\n\t\tНе подписан! Используется другим приложением", out.c_str());
    text = formatted("Файл: %s\nНе подписан!\nИспользуется другим приложением\n", out.c_str());
  } else {
    const char* meaning = common::CrErrorText(result);
    common::log_message("Файл: \"%s\"\n\t\tНе подписан! Ошибка номер %d, %s", path.c_str(), result, meaning);
    text = formatted("Файл: %s\nНе подписан!\n\nОшибка номер %d\n%s", path.c_str(), result, meaning);
  }
  // The deletion depends on created_output because an appended signature has the user's own file
  // as `out`, and deleting that would destroy the document. It comes before the box, so no partial
  // output lies there while the box waits.
  if (state.created_output) platform::delete_file(operations::wide_path(out));
  state.created_output = false;
  tell_failure(progress, text);
}

}  // namespace

void HoldCoreForCms(const CommandState& state) {
  static std::once_flag held;
  // This test stands outside call_once so that a call made before the core is loaded does not use
  // up the single attempt. The module's path is found from the address of one of its functions.
  if (state.core_module == nullptr || state.core.cr_uninit == nullptr) return;
  std::call_once(held, [&state] {
    // One more reference to the same file, never freed.
    const std::wstring path = platform::module_path(reinterpret_cast<const void*>(state.core.cr_uninit));
    if (!path.empty()) platform::load_library(path);
  });
}

int SignAppendedOrDetached(CommandState& state, const std::string& path, const std::string& out) {
  operations::PrefixShortfall shortfall;
  const int result = operations::sign_one_file(state.core, state.context, state.private_key, state.sign.extsgn != 0,
                                               path, out, &shortfall);
  // Does not depend on the result, so a file that was signed can still bring up this message.
  if (shortfall.happened) ShowShortfall(shortfall);
  return result;
}

int SignFilePkcs7(CommandState& state, const std::string& path, const std::string& out) {
  ClearReadOnly(state.sign.log_file);
  const int count = CertificateCount(state.sign.cert_add, state.sign.num_cert_add);
  std::string data, output, trusted, log;
  // All four paths are converted before the library is given the key, so this early return has
  // nothing to undo.
  if (!operations::core_path_exact(path, data) || !operations::core_path_exact(out, output) ||
      !operations::core_path_exact(state.ca_store_path, trusted) ||
      !operations::core_path_exact(state.sign.log_file, log))
    return result_bad_argument;
  // Must be tested before the library writes. If `out` is readable, its name is passed both as the
  // signature to extend and as the target; if not, the first of the two is null.
  const bool existing = FileReadable(out) == 0;
  HoldCoreForCms(state);
  state.cms.UseUser(state.core_module, state.context, state.private_key);
  const int result = state.cms.CreateFileSignaturePkcs7ByFileWithChainByTrusted(
      nullptr, data.c_str(), state.sign.add_data_to_cms, state.signer_certificate.data(),
      static_cast<std::uint32_t>(state.signer_certificate.size()), no_text_if_empty(trusted), count,
      &state.embedded_certificates, existing ? output.c_str() : nullptr, output.c_str(), no_text_if_empty(log));
  // Pairs with the UseUser call above and withdraws the module, context and key whatever the
  // result, so that the library is not left with handles that may be closed later.
  state.cms.UseUser(nullptr, 0, 0);
  return result;
}

void SignOneFile(platform::WindowHandle progress, CommandState& state, const std::string& path) {
  std::string out;
  int result = MakeSignOutputName(state, out, path, true);
  // FileReadable's return value serves as the result code itself, so whatever it reports goes
  // unchanged to report and signing is skipped.
  if (result == 0) result = FileReadable(out);
  const std::string id = SignerIdentifier(state, identifier_buffer);
  if (result == 0)
    result = state.sign.use_sertif == 0 ? SignAppendedOrDetached(state, path, out) : SignFilePkcs7(state, path, out);
  report(progress, state, result, path, out, id);
}

}  // namespace contextmenu
