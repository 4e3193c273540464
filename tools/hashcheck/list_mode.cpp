// List mode: the files of a path+mask or of a list, hashed one by one or as
// one stream, to the console or an outfile, or checked against a list.
#include <cstdio>
#include <cstring>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "tools/hashcheck/file_scan.h"
#include "tools/hashcheck/hash_text.h"
#include "tools/hashcheck/modes.h"
#include "tools/hashcheck/outfile.h"
#include "tools/hashcheck/texts.h"

namespace hashcheck {
namespace {

// Both texts are UTF-8. The second must stay the same text as stream_prefix, its 1251 form, or
// is_stream_line will not find the line in a list made from an outfile.
const char kCannotOpen[] = "Ошибка! Не могу открыть файл : ";
const char kStreamPrefix[] = "Полный хэш = ";

// One run of list mode. An open out_ sends the results to the outfile instead of the console, and
// code_ gathers the exit code while the files go by.
class ListRun {
 public:
  ListRun(const Options& options, ConsoleOut& console, HashEngine& engine)
      : options_(options), console_(console), engine_(engine) {}

  int run();

 private:
  bool open_outfile();
  void finish_outfile();
  // Both the console and the outfile.
  void report(const std::string& utf8) {
    console_.write(utf8);
    out_.write_text(utf8);
  }
  // The results: the outfile when one is named, else the console.
  bool to_file() const { return out_.is_open(); }
  void print_name(const std::wstring& name, bool stream);
  void print_hash(const Digest digest);
  void print_stream_hash(const Digest digest);
  bool hash_one(const std::wstring& name, Digest digest);
  bool absorb(const std::wstring& name);
  // One listed file: its name and hash line, or the open error.
  void list_one(const std::wstring& name);
  // One file into the stream hash, or the open error.
  void stream_one(const std::wstring& name);

  int mask_mode();
  int list_mode();
  int check_list(std::FILE* list);
  int stream_check(std::FILE* list);
  bool ask_continue(const std::string& text, const char* caption);

  // The last failure wins and a success does not reset it: a differing hash followed by a file
  // that cannot be opened ends as exit_not_found.
  void set_code(int code) { code_ = code; }

  const Options& options_;
  ConsoleOut& console_;
  HashEngine& engine_;
  OutFile out_;
  int code_ = exit_ok;
};

// A name 1251 cannot hold is never hashed: it would be mangled in a list.
bool usable_name(const std::wstring& name) {
  std::string bytes;
  // An empty name, as from an empty list line, counts as a file that failed.
  return !name.empty() && name_in_1251(name, bytes);
}

// A complete hash of one file: the engine starts and ends it, so nothing carries over from the
// file before. `digest` is filled only when this returns true.
bool ListRun::hash_one(const std::wstring& name, Digest digest) {
  return usable_name(name) && engine_.hash_file_with_set(name, digest, options_.set);
}

// Adds a file to the hash in progress. The caller must have called engine_.init once before the
// first file and calls final after the last.
bool ListRun::absorb(const std::wstring& name) { return usable_name(name) && engine_.hash_file(name); }

// The name is printed before the hashing, so it is on the screen while the percentage runs. In the
// outfile, the name and its TAB wait for the hash or the error text to end the line.
void ListRun::list_one(const std::wstring& name) {
  print_name(name, false);
  Digest digest;
  if (hash_one(name, digest)) {
    print_hash(digest);
    return;
  }
  // The outfile's line already holds the name, so the short text is enough there; the console gets
  // the name again with the error.
  out_.write_text("- ошибка при открытии файла\n");
  console_.write(kCannotOpen + utf8_of(name) + "\n");
  set_code(exit_not_found);
}

// A file that fails does not stop the stream. The final hash is still printed, without that file's
// full content, and the exit code tells of it.
void ListRun::stream_one(const std::wstring& name) {
  print_name(name, true);
  if (absorb(name)) return;
  report(kCannotOpen + utf8_of(name) + "\n");
  set_code(exit_not_found);
}

void ListRun::print_name(const std::wstring& name, bool stream) {
  if (to_file()) {
    out_.write_name(name);
    // A stream has no hash for a single file, so the name ends its line; otherwise the TAB leaves
    // the line open for print_hash.
    out_.write_text(stream ? "\n" : "\t");
  } else {
    console_.write(utf8_of(name) + "\n");
  }
}

// The outfile gets the form without the trailing blank, since parse_hash_text takes exactly 79
// characters for words, not 80.
void ListRun::print_hash(const Digest digest) {
  if (to_file())
    out_.write_text(hash_text(digest, options_.form, false) + "\n");
  else
    console_.write(hash_text(digest, options_.form, true) + "\n");
}

// The prefix goes to the outfile alone. It marks the line there, so the outfile can later serve as
// the list of a stream check.
void ListRun::print_stream_hash(const Digest digest) {
  if (to_file())
    out_.write_text(kStreamPrefix + hash_text(digest, options_.form, false) + "\n");
  else
    console_.write(hash_text(digest, options_.form, true) + "\n");
}

// Asks before an existing file is overwritten; the creation itself is left to run(). True means
// that the run may go on.
bool ListRun::open_outfile() {
  const std::wstring& name = options_.outfile;
  if (platform::path_exists(name)) {
    console_.write("Файл " + utf8_of(name) + " уже существует!\nПерезаписать? (Y/N): ");
    const int answer = console_.read_char();
    // Whatever is not y or Y refuses, the end of the input (-1) included.
    if (answer != 'y' && answer != 'Y') {
      console_.write("\n");
      return false;
    }
    console_.write("\n");
  }
  return true;
}

void ListRun::finish_outfile() {
  if (!out_.is_open()) return;
  if (out_.commit())
    console_.write("Создан файл: " + utf8_of(options_.outfile) + "\n");
  else
    console_.write("Ошибка создания файла: " + utf8_of(options_.outfile) + "\n");
}

// The outfile is settled before any file is searched or hashed, so a refusal or a failed creation
// costs no work. finish_outfile follows both modes whatever their code, so the outfile keeps error
// texts too.
int ListRun::run() {
  if (!options_.outfile.empty()) {
    if (!open_outfile()) return exit_usage;
    if (!out_.create(options_.outfile)) {
      console_.write("Ошибка создания файла: " + utf8_of(options_.outfile) + "\n");
      return exit_format;
    }
  }
  const int code = options_.list == ListMode::none ? mask_mode() : list_mode();
  finish_outfile();
  return code;
}

int ListRun::mask_mode() {
  std::wstring folder, mask;
  split_path_mask(options_.mask, folder, mask);
  std::vector<FileRecord> records =
      scan_files(folder, mask, options_.recurse, [this](std::size_t count) {
        // One dot for every hundredth file found: 250 files give two dots.
        if (count % 100 == 0) console_.write(".");
      });
  if (records.size() > 100) console_.write("\n");
  if (records.empty()) {
    report("Ошибка! Файлы не найдены (измените маску поиска)!\n");
    return exit_usage;
  }
  std::uint64_t total = 0;
  std::vector<std::wstring> names;
  // run() has created the outfile before the scan, so it or its pending file may match the mask.
  // Both are left out, or the run would hash its own output.
  const std::wstring pending = out_.pending_path();
  for (const FileRecord& record : records) {
    const std::wstring path = folder + record.relative;
    if (out_.is_open() && (platform::same_file(path, options_.outfile) || platform::same_file(path, pending)))
      continue;
    names.push_back(path);
    // A file that could not be sized (-1) adds nothing to the total, as the cast would make it a
    // huge number. Its name stays in the list, so opening it is still tried and a failure
    // reported.
    if (record.size > 0) total += static_cast<std::uint64_t>(record.size);
  }
  // Set once for all files, since the engine's count of bytes read runs on from file to file and
  // starts again at 0 here.
  engine_.set_progress_total(total);
  if (!options_.stream) {
    for (const std::wstring& name : names) list_one(name);
  } else {
    // One init and one final enclose all files, so the hash depends on their sorted order as well
    // as on their content.
    engine_.init(options_.set);
    for (const std::wstring& name : names) stream_one(name);
    Digest digest;
    engine_.final(digest);
    print_stream_hash(digest);
  }
  if (code_ == exit_not_found) report("Ошибка! Не все файлы были учтены!\n");
  return code_;
}

std::wstring listed_name(const std::string& line) {
  // The text after a TAB is dropped, so a list with hashes also serves as a plain list of names.
  return platform::to_wide(split_list_line(line).name, platform::CodePage::cp1251);
}

// Reads the list twice. The first pass adds up the sizes and gives up at the first file without
// one, before anything is hashed; the second does the work the options ask for.
int ListRun::list_mode() {
  std::FILE* list = platform::open_file(options_.list_file, "rb");
  if (list == nullptr) {
    console_.write("Ошибка! Не могу открыть файл: " + utf8_of(options_.list_file) + "\n");
    return exit_not_found;
  }
  std::uint64_t total = 0;
  std::string line;
  // The stream-hash line ends the names and is not itself a file to size.
  while (read_list_line(list, line) && !is_stream_line(line)) {
    const std::wstring name = listed_name(line);
    const std::int64_t size = platform::file_size(name);
    if (size < 0) {
      console_.write("Ошибка! Файл не найден или слишком большой размер файла: " + utf8_of(name) + "\n");
      std::fclose(list);
      return exit_not_found;
    }
    total += static_cast<std::uint64_t>(size);
  }
  // The second pass must begin at the first line again.
  std::rewind(list);
  engine_.set_progress_total(total);

  // The results of both check methods can be dropped here, because they leave the same value in
  // code_.
  if (options_.list == ListMode::check) {
    check_list(list);
  } else if (options_.list == ListMode::stream_check) {
    stream_check(list);
  } else if (!options_.stream) {
    while (read_list_line(list, line)) list_one(listed_name(line));
  } else {
    // The stream check does its own init; here the caller of stream_one has to do it.
    engine_.init(options_.set);
    while (read_list_line(list, line) && !is_stream_line(line)) stream_one(listed_name(line));
    Digest digest;
    engine_.final(digest);
    print_stream_hash(digest);
  }
  std::fclose(list);
  if (code_ != exit_ok) report("Ошибка! Не все файлы были обработаны правильно!\n");
  return code_;
}

bool ListRun::ask_continue(const std::string& text, const char* caption) {
  platform::MessageBoxCall call;
  call.text = text + "\n\nПродолжать проверку?";
  call.caption = caption;
  call.icon = platform::MessageIcon::error;
  call.buttons = platform::MessageButtons::yes_no;
  // Any answer other than No goes on with the check.
  return platform::message_box(call) != platform::answer_no;
}

// Hashes each listed file and compares it with the hash after its TAB. A failure goes to the
// outfile, sets the code and asks whether to go on. The file is read before the recorded text is
// looked at, so a file that cannot be opened is reported as such even when its hash is malformed.
int ListRun::check_list(std::FILE* list) {
  std::string line;
  while (read_list_line(list, line)) {
    const ListLine parsed = split_list_line(line);
    const std::wstring name = platform::to_wide(parsed.name, platform::CodePage::cp1251);
    const std::string shown = utf8_of(name);
    Digest digest;
    bool go_on = true;
    if (!hash_one(name, digest)) {
      out_.write_text(kCannotOpen + shown + "\n");
      set_code(exit_not_found);
      // The box shows the error, so the console gets no text of its own for it.
      go_on = ask_continue(kCannotOpen + shown, caption_plain);
    } else if (const std::optional<HashValue> recorded =
                   parsed.has_hash ? parse_hash_text(parsed.hash, options_.form) : std::nullopt) {
      // A file that matches passes without a message.
      if (std::memcmp(recorded->bytes, digest, GOST_HASH_SIZE) == 0) continue;
      out_.write_text("Ошибка! Хэш файла не верен! Файл искажен! Имя файла: " + shown + "\n");
      set_code(exit_mismatch);
      go_on = ask_continue("Ошибка! Хэш файла не верен! Файл искажен!\nИмя файла: " + shown, caption_result);
    } else {
      out_.write_text("Ошибка! Хэш файла не найден. Имя файла: " + shown + "\n");
      set_code(exit_format);
      go_on = ask_continue(
          "Ошибка! Хэш файла не найден\nили неправильный формат хранения хэша!\nИмя файла: " + shown,
          caption_result);
    }
    if (!go_on) break;
  }
  return code_;
}

// Rebuilds the stream hash from the listed names and compares it with the one recorded on the
// stream-hash line. Lines after that one are not read.
int ListRun::stream_check(std::FILE* list) {
  std::string line;
  bool stream_line = false;
  engine_.init(options_.set);
  while (read_list_line(list, line)) {
    if (is_stream_line(line)) {
      // `line` keeps the stream-hash line after the break, and the comparison below reads the hash
      // from it.
      stream_line = true;
      break;
    }
    const std::wstring name = listed_name(line);
    if (absorb(name)) continue;
    set_code(exit_not_found);
    // A No ends the check without a comparison. Otherwise the hash goes on without this file's
    // full content, and a mismatch below then replaces exit_not_found.
    if (!ask_continue(kCannotOpen + utf8_of(name), caption_plain)) return code_;
  }
  Digest digest;
  engine_.final(digest);
  const std::optional<HashValue> recorded =
      stream_line ? parse_hash_text(line.substr(stream_prefix_length), options_.form) : std::nullopt;
  platform::MessageBoxCall call;
  call.caption = caption_result;
  call.icon = platform::MessageIcon::error;
  if (!recorded) {
    call.text = "Ошибка!\nНеправильный формат строки хэша в списке файлов!";
    set_code(exit_format);
    platform::message_box(call);
  } else if (std::memcmp(recorded->bytes, digest, GOST_HASH_SIZE) != 0) {
    call.text = "Ошибка! Потоковый хэш файлов неверен!";
    set_code(exit_mismatch);
    platform::message_box(call);
  }
  return code_;
}

}  // namespace

// A new ListRun for each call, so the exit code and the outfile start fresh.
int run_list_mode(const Options& options, ConsoleOut& console, HashEngine& engine) {
  ListRun run(options, console, engine);
  return run.run();
}

}  // namespace hashcheck
