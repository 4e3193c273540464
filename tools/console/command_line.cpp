/*
 * Turns the program's arguments into a CommandLine and writes the two texts that go with it, the
 * help and the plan. The parser takes an argument that starts with / or - as a bundle of option
 * letters and anything else as a file name. Letters set flags and are also queued in the order
 * given, which is the order plan_text lists them in. Parsing can change the settings as well, so
 * default numbers worked out before and after it may differ.
 */
#include "tools/console/command_line.h"

#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "tools/console/exit_codes.h"

namespace console {
namespace {

// A decimal number as the C library's conversion reads it, clamped to int.
int decimal(const char* text) {
  errno = 0;
  // Reading stops at the first character that is no digit, and text without a number gives 0: "3x"
  // is 3, "" is 0. A number too long for long long comes back as its limit, which the tests below
  // bring down to that of int.
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
  va_list arguments;
  va_start(arguments, pattern);
  // The measuring pass uses up the list it is given, so it works on a copy and leaves the original
  // for the second pass.
  va_list copy;
  va_copy(copy, arguments);
  const int needed = std::vsnprintf(nullptr, 0, pattern, copy);
  va_end(copy);
  std::string out(needed > 0 ? static_cast<std::size_t>(needed) : 0, '\0');
  // The extra byte in the size is for the terminating null, which falls on the one the string
  // already has.
  if (needed > 0) std::vsnprintf(&out[0], out.size() + 1, pattern, arguments);
  va_end(arguments);
  return out;
}

ParseOutcome failure(const std::string& message) { return ParseOutcome{SIGN_EXIT_PARAM_ERROR, message}; }

// The slot counts from 0, while the user types and sees numbers from 1.
int default_base_slot(const ToolSettings& settings) {
  return settings.use_sertif != 0 ? settings.signer_base_slot : 0;
}

}  // namespace

// The order of switches matters: /a or /b clears use_sertif, so a /p after it defaults to slot 0,
// while a /p before it has already taken the signer's slot.
ParseOutcome parse_command_line(const std::vector<std::string>& arguments, ToolSettings& settings,
                                CommandLine& line) {
  line = CommandLine{};
  if (arguments.empty()) {
    line.help = true;
    return {};
  }
  int files = 0;
  auto add_mode = [&line](char letter) {
    // Repeated letters count too, so the limit is on the letters given and not on different modes.
    if (line.queue.size() >= max_queued_modes) return false;
    line.queue.push_back(letter);
    return true;
  };
  for (const std::string& argument : arguments) {
    if (!argument.empty() && (argument[0] == '/' || argument[0] == '-')) {
      bool switch_ended = false;
      for (std::size_t i = 1; i < argument.size() && !switch_ended; ++i) {
        const char letter = argument[i];
        const std::string rest = argument.substr(i);
        // Slashes and dashes inside a bundle are passed over, so "/s/c" reads like "/sc".
        if (letter == '/' || letter == '-') continue;
        const bool with_number = i + 1 < argument.size() && argument[i + 1] == '=';
        switch (letter) {
          case 's': line.sign = true; break;
          case 'c': line.encrypt = true; break;
          case 'd': line.decrypt = true; break;
          case 'e': line.remove = true; break;
          case 'n': line.count = true; break;
          case 'p':
            line.check = true;
            line.base_slot = default_base_slot(settings);
            break;
          case 'a':
          case 'b':
            settings.use_sertif = 0;
            settings.extsgn = 0;
            settings.extsgn_check = 0;
            line.certificates = letter == 'a';
            // The s is only looked at here. The next pass handles it as a letter of its own, so
            // /bs also sets line.sign and queues both letters.
            line.registration = i + 1 < argument.size() && argument[i + 1] == 's' ? 2 : 1;
            break;
          case 'h':
            line.help = true;
            // Help ends the parsing at once with code 0; arguments after it are not looked at,
            // even wrong ones.
            return {};
          default:
            return failure("Ошибка! Нет такого параметра /" + rest);
        }
        if (!add_mode(letter)) return failure("Слишком много параметров в списке!");
        // For other letters the = stays in the bundle and the next pass refuses it as an unknown
        // option, so "/s=3" fails.
        if (with_number && (letter == 'c' || letter == 'e' || letter == 'p')) {
          // Skips the letter and the = sign. In "/p=3" the p is at index 1, the number starts at
          // index 3, and the slot becomes 2; "/p=" reads as 0 and is refused.
          const int n = decimal(argument.c_str() + i + 2);
          if (letter == 'c') line.recipient = n;
          if (letter == 'e') line.deletion_limit = n;
          if (letter == 'p') {
            if (n < 1 || n > base_slot_count)
              return failure(format("Ошибка! Номер должен быть от 1 до %d\nСтрока аргументов: /%s", base_slot_count,
                                    rest.c_str()));
            line.base_slot = n - 1;
          }
          // The number takes the rest of the argument, so letters after it are not read as
          // options: "/dp=3" is d, then p with 3.
          switch_ended = true;
        }
      }
      continue;
    }
    std::string file = argument;
    // The quotes at the two ends are removed independently of each other. If nothing is left, the
    // mask stands for all files.
    if (!file.empty() && file.front() == '"') file.erase(0, 1);
    if (!file.empty() && file.back() == '"') file.pop_back();
    if (file.empty()) file = "*.*";
    // A second name is accepted only when /a or /b has come before it.
    if (files >= 1 && line.registration == 0)
      return failure(format("Ошибка в параметрах %s и %s - одновременно задать нельзя", line.file.c_str(),
                            file.c_str()));
    // The names move along: of "*.key sign.dat" the first ends up in key_mask and the second, the
    // base, in file.
    if (files >= 1) line.key_mask = line.file;
    line.file = file;
    ++files;
  }
  return {};
}

std::string help_text(const ToolSettings& settings) {
  static const char* const lines[] = {
      "QUILLMARK [options] [File] \n\tOptions:",
      "\t/s   - подписывание ЭП заданных файлов;",
      "\t/p[=N]   - проверить подписи для заданных файлов",
      "\t   при проверке использовать БОК номер N (по умолчанию N=%d);\n",
      "\t/e[=N]   - удалить все [ N последних ] ЭП из файла;",
      "\t/n   - определить число подписей под файлом;",
      "\t/c[=N]  - шифрование файлов [ в адрес абонента N ];",
      "\t/d   - расшифрование файлов;",
      "\t/b <ключ*.key> <база> - зарегистрировать открытый ключ в базе БОК;",
      "\t/bs <ключ*.key> <база> - зарегистрировать открытый ключ в базе БОК и",
      "\t   переподписать базу подписью (администратора);",
      "\t/h   - печать данной заставки;",
      "\nПримеры:  QUILLMARK /s *.txt - подписать все файлы с расширением .txt",
      "  QUILLMARK /bs *.key sign.dat - собирает из всех файлов находящихся в текущем",
      "\t   каталоге базу БОК и подписывает базу подписью (администратора)",
      "  QUILLMARK /p *.txt - проверить подписи всех файлов с расширением .txt",
      "  QUILLMARK /s /c *.txt - подписать и зашифровать все файлы с расширением .txt",
      "  QUILLMARK /dpe *.txt - расшифровать, проверить и удалить подписи файлов .txt",
      "",
  };
  std::string text;
  for (const char* line : lines) {
    std::string piece = line;
    const std::size_t mark = piece.find("%d");
    // Slot 2 is shown as 3, the number a user would type after /p=.
    if (mark != std::string::npos) piece.replace(mark, 2, std::to_string(default_base_slot(settings) + 1));
    text += piece + "\n";
  }
  return text;
}

std::string plan_text(const CommandLine& line) {
  std::string plan = format("Режим обработки для \"%s\" :\n", line.file.c_str());
  // Wildcards choose the wording for many keys. An empty mask has none, so it takes the wording
  // for one key, where a placeholder stands in for the name.
  const bool wildcards = line.key_mask.find_first_of("*?") != std::string::npos;
  const std::string base = line.file.empty() ? std::string("<НЕ НАЙДЕНА>") : line.file;
  int number = 0;
  for (char letter : line.queue) {
    ++number;
    switch (letter) {
      case 's':
        // After /as or /bs the queued s belongs to the registration, whose own entry already
        // speaks of signing the base.
        if (line.registration != 2) plan += format("  %d) /s - подписать файл;\n", number);
        break;
      case 'c':
        plan += format("  %d) /c - зашифровать файл в адрес абонента %d;\n", number, line.recipient);
        break;
      case 'd': plan += format("  %d) /d - расшифровать файл;\n", number); break;
      case 'e': plan += format("  %d) /e - удалить ЭП, не более %d штук;\n", number, line.deletion_limit); break;
      case 'n': plan += format("  %d) /n - определить количество ЭП под файлом;\n", number); break;
      case 'p': plan += format("  %d) /p - проверить ЭП;\n", number); break;
      case 'a':
      case 'b': {
        const char* many = line.certificates ? "отдельные сертификаты ТРЕВС" : "отдельные открытые ключи";
        const char* one = line.certificates ? "сертификат ТРЕВС" : "открытый ключ";
        const std::string keys = line.key_mask.empty() ? std::string("<НЕ ЗАДАНЫ>") : line.key_mask;
        if (line.registration == 2) {
          if (wildcards)
            plan += format("  %d) /bs - зарегистрировать в БОК \"%s\"\n      %s \"%s\"\n      и подписать БОК ЭП "
                           "администратора;\n",
                           number, base.c_str(), many, line.key_mask.c_str());
          else
            plan += format("  %d) /bs - зарегистрировать в БОК \"%s\" %s \"%s\"\n      и подписать БОК ЭП "
                           "администратора;\n",
                           number, base.c_str(), one, keys.c_str());
        } else if (wildcards) {
          plan += format("  %d) /b - зарегистрировать в БОК \"%s\"\n      %s \"%s\";\n", number, base.c_str(), many,
                         line.key_mask.c_str());
        } else {
          plan += format("  %d) /b - зарегистрировать в БОК \"%s\" %s \"%s\";\n", number, base.c_str(), one,
                         keys.c_str());
        }
        break;
      }
      default: break;
    }
  }
  return plan + "\n";
}

}  // namespace console
