/*
 * Turns a new key's 256-byte record and its owner's details into a printed form on disk and opens
 * it for the user. The template is read whole, the record is hashed for its control value, the
 * form is filled into the text in memory, and only then is the output path touched, so a bad
 * template leaves an earlier printout alone. Each step shows its own message on failure and ends
 * the run with 1. Text for the form goes in code page 1251, while text for message boxes goes in
 * UTF-8.
 */
#include "apps/keygen/public_key_printout.h"

#include <vector>

#include "apps/keygen/flow_boxes.h"
#include "apps/keygen/output_file.h"
#include "base/whole_file.h"
#include "common/find_winword.h"
#include "common/public_key_form.h"
#include "platform/codepage.h"
#include "platform/file_system.h"

namespace keygen {
namespace {

// A template is a page or two of RTF; anything larger is not one.
constexpr std::size_t template_limit = 16 << 20;
// digest_head hashes exactly this many bytes from a bare pointer, so the caller's record must be
// at least this long.
constexpr int record_size = 256;

std::string utf8_of(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }
std::string in_1251(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::cp1251); }

// The first eight bytes of the record's GOST R 34.11-94 digest; false when
// the core cannot hash.
bool digest_head(const FerrowState& state, const std::uint8_t* record, std::uint8_t (&head)[8]) {
  cr_handle hash = 0;
  if (state.core.cr_hash_open(&hash) != 0) return false;
  unsigned char digest[32] = {};
  int length = sizeof digest;
  const bool ok = state.core.cr_hash_calc(hash, record, record_size) == 0 &&
                  state.core.cr_hash_return(hash, digest, &length) == 0;
  // Closed whether or not the hashing worked; only a failed open returns earlier, with no handle
  // to close.
  state.core.cr_hash_close(hash);
  for (int i = 0; i < 8; ++i) head[i] = digest[i];
  return ok;
}

// Ties the wait cursor to a scope, so that every early return in PrintPublicKeyForm also turns it
// off.
class WaitCursor {
 public:
  explicit WaitCursor(common::DialogView& view) : view_(view) { view_.set_wait_cursor(true); }
  ~WaitCursor() { view_.set_wait_cursor(false); }

 private:
  common::DialogView& view_;
};

// True only when the file was written. A refused overwrite ends with the same message as a failed
// write, but given_up adds no box, because the user has just answered No to the retry question.
bool write_printout(common::DialogView& view, const std::wstring& path, const std::string& text) {
  const std::string shown = utf8_of(path);
  const std::string not_written =
      text_of("Не могу записать файл с сертификатом открытого ключа\nИмя файла: \"%s\"\n", shown.c_str());
  if (platform::path_exists(path) &&
      !ask_yes_no(view,
                  text_of("Файл сертификата открытого ключа уже существует!\nИмя файла: %s\n\nХотите перезаписать "
                          "этот файл ?",
                          shown.c_str()),
                  L"Файл уже существует")) {
    error_box(view, not_written);
    return false;
  }
  const OutputWrite written = write_output_file(
      view, path, text.data(), text.size(),
      text_of("Не могу создать по шаблону файл с сертификатом открытого ключа\nИмя файла: \"%s\"\nВозможно, что вы "
              "сейчас работаете с ним в программе WinWord\n\nПовторить попытку создания по шаблону?",
              shown.c_str()));
  if (written == OutputWrite::failed) error_box(view, not_written);
  return written == OutputWrite::written;
}

// Word with the printout as its one argument; without Word, on request, the
// program the shell opens the file with.
int hand_on(common::DialogView& view, const std::wstring& path) {
  const std::wstring word = common::FindWinWord();
  // The empty path is tested first, so nothing is started when Word was not found; a start that
  // fails leads to the same question as a missing Word.
  if (!word.empty() && view.start_program(word, {path})) return 0;
  if (!ask_yes_no(view,
                  "Не могу запустить WinWord!!!\n\nВозможно, в системе не установлен Microsoft Office\n\n\nОткрыть "
                  "документ в другом редакторе?",
                  error_caption))
    return 1;
  // Splits at the last separator of either kind: C:\pub\FLOW0001.rtf gives the folder C:\pub and
  // the file FLOW0001.rtf.
  const std::size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos)
    view.shell_open(L"c:\\quillmark", path);
  else
    view.shell_open(path.substr(0, cut), path.substr(cut + 1));
  // Still 1 after the shell has been asked to open the file: 0 is kept for a started Word.
  return 1;
}

}  // namespace

int PrintPublicKeyForm(FerrowState& state, common::DialogView& view, const std::uint8_t* record,
                       const std::string& identifier, const std::uint8_t* carrier_number, const std::wstring& path) {
  WaitCursor wait(view);
  const std::wstring template_path = platform::to_wide(state.settings.shablon, platform::CodePage::utf8);
  std::vector<std::uint8_t> bytes;
  const int read = read_whole_file(template_path, bytes);
  if (read == WHOLE_FILE_OPEN) {
    error_box(view, text_of("Не могу открыть файл шаблона\n\"%s\"", state.settings.shablon.c_str()));
    return 1;
  }
  // The limit is checked after the read and is inclusive: 16 << 20 is 16777216 bytes, and one byte
  // more is refused.
  if (read != 0 || bytes.size() > template_limit) {
    error_box(view, text_of("Не могу прочитать файл шаблона\n\"%s\"", state.settings.shablon.c_str()));
    return 1;
  }
  common::PublicKeyForm form;
  form.record = record;
  form.identifier = identifier;
  form.carrier_number = carrier_number;
  form.full_name = in_1251(state.owner.full_name);
  form.position = in_1251(state.owner.position);
  form.organisation = in_1251(state.owner.organisation);
  std::string text(bytes.begin(), bytes.end());
  // A digest that cannot be computed becomes a form error number, so it is reported through the
  // same box as a fault in the template, and the form is not filled.
  int error = digest_head(state, record, form.digest_head) ? common::FillPublicKeyForm(text, form)
                                                           : common::form_no_control_value;
  if (error != 0) {
    error_box(view, text_of("Ошибка номер %d в формате файла шаблона\n\"%s\"", error, state.settings.shablon.c_str()));
    return 1;
  }
  if (!write_printout(view, path, text)) return 1;
  return hand_on(view, path);
}

}  // namespace keygen
