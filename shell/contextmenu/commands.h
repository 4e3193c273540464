// The four commands of the context menu and the texts that name them.
#pragma once

#include "operations/binding/encryption_support.h"

namespace contextmenu {

enum class Command : int { sign = 0, encrypt = 1, decrypt = 2, extract = 3 };

// Whether the crypto core can encrypt, as the last menu or entry found it.
using operations::encryption_absent;
using operations::encryption_present;
using operations::encryption_unknown;
using operations::EncryptionSupport;

inline constexpr const char product_name[] = "Quillmark 5.7.5";
inline constexpr const char error_caption[] = "Ошибка";

// The command that runs: every command signs while the core cannot encrypt.
Command effective_command(Command chosen, int encryption_support);

// "Файлы не подписаны!" and its kin, shown when the set-up fails.
const char* setup_failure_text(Command command);

// The progress line before file `number` of `count` ("" for one file and
// for extraction).
const char* progress_format(Command command);

}  // namespace contextmenu
