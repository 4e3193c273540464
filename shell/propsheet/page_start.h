// What the extension's object and its entries do before a page is made:
// the settings (their text in a box) and the libraries, then the test of
// the file's signatures.
#pragma once

#include <string>

#include "platform/message_box.h"
#include "shell/propsheet/check_settings.h"

namespace propsheet {

inline constexpr const char error_caption[] = "Ошибка";

// The extension's result texts: the shared table and its five codes.
void install_error_texts();

// install_error_texts, ReadCheckSettings (its text in a box) and LoadCryptoLibraries on the
// extension's libraries: true when both succeeded.
bool PreparePage(platform::WindowHandle owner, CheckSettings& settings);

// Whether `path` carries signatures in the mode of `settings`.
bool FileSigned(const CheckSettings& settings, const std::string& path);

}  // namespace propsheet
