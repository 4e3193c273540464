/*
 * Words the closing message of a signing, encryption or decryption run from the counters in the
 * state, shows it and releases what the run held. The text functions only read the state, so they
 * can be called without a window. The show functions build the text before release_after_run,
 * because it draws on that same state, and they release in every case, a failed set-up included.
 * An empty text means that no box appears.
 */
#include "shell/contextmenu/summaries.h"

#include "platform/message_box.h"
#include "shell/contextmenu/file_helpers.h"
#include "shell/contextmenu/formatted.h"
#include "shell/contextmenu/number_words.h"
#include "shell/contextmenu/operation_table.h"

namespace contextmenu {
namespace {

constexpr int identifier_buffer = 33;

void show(platform::WindowHandle progress, const std::string& text, const char* caption) {
  if (text.empty()) return;
  platform::message_box({progress, text, caption, platform::MessageIcon::none, platform::MessageButtons::ok});
}

}  // namespace

// A single file is worded by its path and several by their counts, so the tests on count come
// first. With count 3, two files done, one failed and certificates in use, the text gives 2
// signed, 1 error, the signer and the number of certificates. Unlike the other two texts, this one
// is never empty.
std::string SignSummaryText(const CommandState& state, int count, const std::string& last_path,
                            const std::string& identifier) {
  const char* path = last_path.c_str();
  const char* id = identifier.c_str();
  // Each CMS signature writes this number anew, so after several files it is the one left by the
  // last of them.
  const int certificates = state.embedded_certificates;
  // The ending is joined directly to the noun in the formats below, so it must be chosen for this
  // same number.
  const char* ending = CertificateWordEnding(certificates);
  std::string text;
  if (count == 1 && state.files_failed != 0) {
    text = formatted("Файл не был подписан: %s", path);
  } else if (count == 1 && state.with_certificates) {
    text = formatted("Подписан файл: %s\nПодписал: %s\n\nЭП и %d сертификат%s PKCS#7 записаны в отдельный файл P7S",
                     path, id, certificates, ending);
  } else if (count == 1) {
    text = formatted("Подписан файл: %s\nПодписал: %s", path, id);
  } else if (state.with_certificates && state.files_failed != 0) {
    text = formatted(
        "Подписано файлов: %d\nОшибок при подписи файлов: %d\nПодписал: %s\n\nЭП и %d сертификат%s PKCS#7 записаны в "
        "отдельный файл P7S",
        state.files_done, state.files_failed, id, certificates, ending);
  } else if (state.with_certificates) {
    text = formatted("Подписано файлов: %d\nПодписал: %s\n\nЭП и %d сертификат%s PKCS#7 записаны в отдельный файл P7S",
                     state.files_done, id, certificates, ending);
  } else if (state.files_failed != 0) {
    text = formatted("Подписано файлов: %d\nОшибок при подписи файлов: %d\nПодписал: %s", state.files_done,
                     state.files_failed, id);
  } else {
    text = formatted("Подписано файлов: %d\nПодписал: %s", state.files_done, id);
  }
  // Added after whichever text was chosen, the one for a failed file included.
  if (!state.validity_text.empty()) text += "\n" + state.validity_text;
  return text;
}

// Speaks only if something was encrypted: a single file that failed, or several with none done,
// gives an empty text. With 5 selected, 3 done and 2 failed, both counts are given; without
// failures the error line is left out.
std::string EncryptSummaryText(const CommandState& state, int count, const std::string& last_path) {
  if (count == 1)
    return state.files_done == 1
               ? formatted("Зашифрован файл: \"%s\"\nВ адрес абонента номер: %d", last_path.c_str(),
                           state.crypt.cr_number)
               : std::string();
  if (state.files_done == 0) return std::string();
  if (state.files_failed != 0)
    return formatted("Зашифровано файлов: %d\nОшибок при шифровании файлов: %d\nВ адрес абонента номер: %d",
                     state.files_done, state.files_failed, state.crypt.cr_number);
  return formatted("Зашифровано файлов: %d\nВ адрес абонента номер: %d", state.files_done, state.crypt.cr_number);
}

// Follows the same rule as EncryptSummaryText: 4 files done out of 4 give just the count, and none
// done gives an empty text.
std::string DecryptSummaryText(const CommandState& state, int count, const std::string& last_path) {
  if (count == 1) return state.files_done == 1 ? formatted("Расшифрован файл: %s", last_path.c_str()) : std::string();
  if (state.files_done == 0) return std::string();
  if (state.files_failed != 0)
    return formatted("Расшифровано файлов: %d\nОшибок при шифровании файлов: %d", state.files_done,
                     state.files_failed);
  return formatted("Расшифровано файлов: %d", state.files_done);
}

void ShowSignSummary(platform::WindowHandle progress, CommandState& state, int count, const std::string& last_path) {
  // Only -1 suppresses the text. The signer's identifier is taken from the state here, which is
  // one more reason for the release to come last.
  if (count != -1)
    show(progress, SignSummaryText(state, count, last_path, SignerIdentifier(state, identifier_buffer)),
         "Подпись завершена");
  release_after_run(state);
}

void ShowEncryptSummary(platform::WindowHandle progress, CommandState& state, int count,
                        const std::string& last_path) {
  // There are two ways to stay silent, a count of -1 and an empty text, and the release below
  // follows both.
  if (count != -1) show(progress, EncryptSummaryText(state, count, last_path), "Шифрование завершено");
  release_after_run(state);
}

void ShowDecryptSummary(platform::WindowHandle progress, CommandState& state, int count,
                        const std::string& last_path) {
  if (count != -1) show(progress, DecryptSummaryText(state, count, last_path), "Расшифрование завершено");
  // Stands outside the condition so that a set-up that failed halfway also gives back what it had
  // already taken.
  release_after_run(state);
}

}  // namespace contextmenu
