// A password typed into a dialog's edit, as the key dialogs of every
// program take it: in the code page the core reads, the edit and the
// copies read wiped; and the key paths on the diskette drive the user is
// asked to insert.
#pragma once

#include <string>

#include "common/dialog_view.h"
#include "operations/keys/secret_text.h"

namespace operations {

// Whether `path` names drive A: ("a:" or "A:" anywhere in it).
bool on_diskette(const std::string& path);

// The edit's text, at most `max` characters, into `password` (code page
// 1251); the edit is emptied and the wide copy read is wiped.
void take_password(common::DialogView& view, int edit, int max, SecretText& password);

}  // namespace operations
