/*
 * Runs the hash checker: a self-test of the engine, then one of two modes. A per-file switch
 * anywhere among the arguments selects run_per_file; otherwise the parsed options lead to a help
 * or error text, or to run_list_mode.
 */
#include "tools/hashcheck/checker.h"

#include "platform/codepage.h"
#include "tools/hashcheck/modes.h"
#include "tools/hashcheck/texts.h"

namespace hashcheck {

std::string utf8_of(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

int run(const std::vector<std::wstring>& arguments, const std::wstring& raw_arguments, ConsoleOut& console,
        HashEngine& engine) {
  // Comes before the arguments are looked at, so even a request for help ends with exit_self_test
  // when the engine fails.
  if (engine.self_test() != 0) {
    console.write(
        "Ошибка тестирования правильности работы хеш-функции!\nДальнейшая работа невозможна!\n"
        "Перекомпилируйте с параметром -DSWAP_LONG\n");
    return exit_self_test;
  }
  if (arguments.empty()) {
    console.write(std::string(banner) + short_usage);
    return exit_usage;
  }
  // Done before parse_options, which therefore never meets a per-file switch. This mode gets the
  // raw argument text instead of the split list.
  for (const std::wstring& argument : arguments)
    if (is_per_file_switch(argument)) return run_per_file(raw_arguments, engine);

  const ParsedOptions parsed = parse_options(arguments);
  switch (parsed.result) {
    case OptionsResult::help:
      console.write(std::string(banner) + short_usage + full_options);
      return exit_usage;
    case OptionsResult::unknown_argument:
      console.write("Ошибка! Неизвестный параметр: " + utf8_of(parsed.bad) + "\nИспользуйте /help для помощи\n");
      return exit_usage;
    case OptionsResult::recurse_with_list:
      console.write("Ошибка! Параметр /r не совместим с /l /t /f\n");
      return exit_usage;
    case OptionsResult::run:
      break;
  }
  // Progress goes to a terminal only; with redirected output the engine gets an empty function.
  engine.set_progress_writer(console.is_terminal() ? [&console](const std::string& text) { console.write(text); }
                                                   : std::function<void(const std::string&)>());
  return run_list_mode(parsed.options, console, engine);
}

}  // namespace hashcheck
