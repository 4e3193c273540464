// Key files that must lie on a removable drive (a diskette or a flash
// drive): the check made before a key is read from files.
#pragma once

#include <string>

#include "operations/keys/prompter.h"

namespace operations {

struct RemovableTexts {
  std::string not_found;      // {} {}: the path twice
  std::string not_removable;  // {}: the path
};

// True when the file at `path` (UTF-8) opens for reading and lies on a
// removable drive ("X:\..."); otherwise tells the user why and gives false.
bool on_removable_drive(Prompter& prompter, const RemovableTexts& texts, const std::string& path);

}  // namespace operations
