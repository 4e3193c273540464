// The checker's own texts (UTF-8 here; the console, the boxes and the
// outfile each get their encoding on the way out).
#pragma once

namespace hashcheck {

extern const char banner[];           // name, version and mark, with its line end
extern const char short_usage[];      // after the banner
extern const char full_options[];     // after the short usage, for /? and /help
extern const char per_file_usage[];   // the box text
extern const char caption_usage[];    // "Nessory Версия 4.0. Не заданы параметры запуска"
extern const char caption_error[];    // "Nessory Версия 4.0. Ошибка"
extern const char caption_result[];   // "Nessory Версия 4.0, результат проверки хэша"
extern const char caption_plain[];    // "Nessory Версия 4.0"

}  // namespace hashcheck
