// The password dialog's check of a typed key password before OK is
// enabled: the core's rule, six characters, the sixth computed from the
// first five.
#pragma once

#include <string>

namespace contextmenu {

// 0 when `text` is exactly six characters and the sixth is the check
// character of the first five, else 1.
int CheckPasswordChar(const std::string& text);

}  // namespace contextmenu
