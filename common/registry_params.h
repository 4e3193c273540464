// The suite's settings in the registry. Each parameter has an old short
// name, under which the installer writes the machine's value in
// HKEY_LOCAL_MACHINE\SOFTWARE\Korvane\Quillmark50, and a new long name,
// under which the settings and key generation programs write the user's
// value in HKEY_CURRENT_USER\SOFTWARE\Korvane\Quillmark60. Callers name a
// parameter by its old name; reading takes the user's value first and
// falls back to the machine's. 64-bit builds read the 32-bit view, as the
// 32-bit programs do.
//
// Every function returns 0 on success and non-zero on failure. Texts are
// UTF-8. The reading half (this file's functions but the writing ones) is
// all that the console tool, the installer and the Explorer extensions
// carry; the writing half is in registry_params_write.cpp.
#pragma once

#include <string>

#include "platform/message_box.h"
#include "platform/registry.h"

namespace common {

struct ReeParamRow {
  const char* old_name;
  const char* new_name;
};

// The 72 parameters in their fixed order, closed by a row of two nulls.
constexpr int ree_param_count = 72;
extern const ReeParamRow ReeParamTable[ree_param_count + 1];

// A string parameter fits, with its terminating zero, in 260 bytes of the
// ANSI code page: at most 259 characters.
constexpr std::size_t ree_text_size = 260;

inline constexpr const char ree_user_key[] = "SOFTWARE\\Korvane\\Quillmark60";
inline constexpr const char ree_machine_key[] = "SOFTWARE\\Korvane\\Quillmark50";
inline constexpr const char ree_error_caption[] = "Ошибка Quillmark 5.7.5";

// Column 0 gives the old name, column 1 the new one. The old name is
// compared exactly (case-sensitive), first row first. A name the table
// lacks is shown in a box captioned "Param not found" and gives "".
const char* ReeParamName(const char* old_name, int column);

using ReeKey = platform::RegistryKey*;

// Opens the machine key and the user key for reading; a key that cannot be
// opened is a null handle, silently. Always 0.
int ReeOpenRead(ReeKey* machine, ReeKey* user);

// Reads one parameter into exactly one of `text` and `number` (both or
// neither: 1). The user key's value under the new name wins when it has the
// expected type (REG_SZ or REG_DWORD); otherwise the machine key's value
// under the old name is read, and anything but a value of the expected type
// there is 1. A string must end in its zero and fit ree_text_size, or it
// fails like a missing one. A name the table lacks: its box, then 1. After
// a failure *text is empty.
int ReeReadParam(ReeKey machine, ReeKey user, const char* old_name, std::string* text, int* number);

// Closes each handle that a non-null pointer points to and nulls it; safe
// to call twice. Always 0.
int ReeClose(ReeKey* machine, ReeKey* user);

// Creates or opens the user key for writing; on failure a box owned by
// `owner` tells the key, and 1.
int ReeOpenWrite(platform::WindowHandle owner, ReeKey* user);

// Writes one parameter, given as exactly one of `text` and `number`, under
// its new name in the user key; each failure shows its own box owned by
// `owner` and gives 1.
int ReeWriteParam(platform::WindowHandle owner, ReeKey user, const char* old_name, const char* text,
                  const int* number);

// The view both keys are opened in: the 32-bit one on every Windows build.
platform::RegistryView ree_view();

}  // namespace common
