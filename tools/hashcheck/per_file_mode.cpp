// Per-file mode: each named file with its ".hsh" companion, results in
// message boxes.
#include <cstdio>
#include <cstring>

#include "platform/file.h"
#include "platform/message_box.h"
#include "tools/hashcheck/hash_text.h"
#include "tools/hashcheck/modes.h"
#include "tools/hashcheck/outfile.h"
#include "tools/hashcheck/per_file_line.h"
#include "tools/hashcheck/texts.h"

namespace hashcheck {
namespace {

// Returns the exit code as well, so that a caller can report and stop in one statement.
int error_box(const std::string& text) {
  platform::MessageBoxCall call;
  call.text = text;
  call.caption = caption_error;
  call.icon = platform::MessageIcon::error;
  platform::message_box(call);
  return exit_mismatch;
}

}  // namespace

int run_per_file(const std::wstring& raw_arguments, HashEngine& engine) {
  const PerFileLine line = parse_per_file_line(raw_arguments);
  if (!line.valid) {
    platform::MessageBoxCall call;
    call.text = per_file_usage;
    call.caption = caption_usage;
    call.icon = platform::MessageIcon::error;
    platform::message_box(call);
    return exit_usage;
  }
  // A line such as "/check" alone is valid to the parser, so the missing names get their own
  // message here instead of the usage.
  if (line.names.empty()) return error_box("Ошибка! Не заданы имена файлов!\n");
  // A total of zero keeps the engine from drawing percentages.
  engine.set_progress_total(0);
  // The first failure ends the run: later names are not looked at, and ".hsh" files already
  // written by "/calc" stay.
  for (const std::wstring& name : line.names) {
    Digest digest;
    if (!engine.hash_file_with_set(name, digest, default_set))
      return error_box("Ошибка! Не могу открыть файл!\nИмя файла: " + utf8_of(name));
    // The byte form is 64 hex digits without blanks. The memcmp below reads that many from `text`,
    // so another form here would need another buffer size and compare.
    const std::string text = hash_text(digest, PrintForm::bytes, false);
    const std::wstring hsh = name + L".hsh";
    if (line.calculate) {
      if (!write_whole_file(hsh, text)) return error_box("Ошибка! Не могу записать файл!\nИмя файла: " + utf8_of(hsh));
      continue;
    }
    std::FILE* stored = platform::open_file(hsh, "rb");
    if (stored == nullptr) return error_box("Ошибка! Не могу открыть файл!\nИмя файла: " + utf8_of(hsh));
    char recorded[64];
    const std::size_t got = std::fread(recorded, 1, sizeof recorded, stored);
    std::fclose(stored);
    // A 63-byte companion counts as unreadable, while bytes after the 64th are never read, so a
    // line end there does no harm.
    if (got < sizeof recorded) return error_box("Ошибка! Не могу прочитать файл!\nИмя файла: " + utf8_of(hsh));
    // Compared byte for byte, without parsing: the same digits in lower case count as a mismatch.
    if (std::memcmp(recorded, text.data(), sizeof recorded) != 0)
      return error_box("Ошибка! Хэш файла не верен! Файл искажен!\nИмя файла: " + utf8_of(name));
    // With "/check" alone a match stays silent and shows only in the exit code.
    if (line.info) {
      platform::MessageBoxCall call;
      call.text = "Хэш файла верен. Файл не был искажен.\nИмя файла: " + utf8_of(name);
      call.caption = caption_result;
      call.icon = platform::MessageIcon::information;
      platform::message_box(call);
    }
  }
  return exit_ok;
}

}  // namespace hashcheck
