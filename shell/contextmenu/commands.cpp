/*
 * Settles which command really runs and supplies its fixed texts. The return after each switch
 * answers for values outside the enumeration.
 */
#include "shell/contextmenu/commands.h"

namespace contextmenu {

Command effective_command(Command chosen, int encryption_support) {
  // Only a core known to lack encryption turns the command into signing; encryption_unknown leaves
  // the choice as it was.
  return encryption_support == encryption_absent ? Command::sign : chosen;
}

const char* setup_failure_text(Command command) {
  switch (command) {
    case Command::sign: return "Файлы не подписаны!";
    case Command::encrypt: return "Файлы не зашифрованы!";
    case Command::decrypt: return "Файлы не расшифрованы!";
    case Command::extract: return "Файлы не извлечены!";
  }
  return "Файлы не подписаны!";
}

// The caller fills in the file number and then the count, so each non-empty format needs two %d in
// that order.
const char* progress_format(Command command) {
  switch (command) {
    case Command::sign: return "Подписывается %d-й файл из %d файлов";
    case Command::encrypt: return "Зашифровывается %d-й файл из %d файлов";
    case Command::decrypt: return "Расшифровывается %d-й файл из %d файлов";
    case Command::extract: return "";
  }
  return "";
}

}  // namespace contextmenu
