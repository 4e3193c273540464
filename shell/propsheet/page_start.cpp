/*
 * Runs the steps that come before a page exists: error texts, then settings, then libraries, and
 * only after them the signature test. FileSigned works on the libraries PreparePage loads, so it
 * needs a successful PreparePage first.
 */
#include "shell/propsheet/page_start.h"

#include "common/error_texts.h"
#include "shell/propsheet/crypto_libraries.h"
#include "shell/propsheet/signed_file.h"

namespace propsheet {

void install_error_texts() { common::set_error_text_overlay(common::property_page_error_texts); }

bool PreparePage(platform::WindowHandle owner, CheckSettings& settings) {
  // Installed first, so that a result code met in a later step already has its text.
  install_error_texts();
  std::string message;
  if (ReadCheckSettings(settings, message) != 0) {
    platform::message_box({owner, message, error_caption, platform::MessageIcon::error, platform::MessageButtons::ok});
    return false;
  }
  return LoadCryptoLibraries(owner, settings, libraries()) == 0;
}

bool FileSigned(const CheckSettings& settings, const std::string& path) {
  std::string signature_file;
  SignatureFileName(settings, path, false, signature_file);
  return IsFileSigned(libraries(), settings, signature_file) != 0;
}

}  // namespace propsheet
