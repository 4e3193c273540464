// The dialogs a command's set-up asks for keys through (the password
// dialog, the tablet dialog, the recipient's number) and the certificate
// steps the signing set-up calls: the run's host hands them in.
#pragma once

#include <string>

#include "shell/contextmenu/command_state.h"

namespace contextmenu {

class KeyDialogs {
 public:
  virtual ~KeyDialogs() = default;
  // The main key into a new context (state.context): with its password
  // when it is in files, else from the carrier with `prompt`. True on OK.
  virtual bool open_main_key(CommandState& state, const std::string& prompt) = 0;
  // The signature key from its file with the password typed: sets
  // state.private_key. True on OK.
  virtual bool load_key_with_password(CommandState& state) = 0;
  // The signature key from the carrier shown with `prompt`: sets
  // state.private_key. True on OK.
  virtual bool load_key_from_carrier(CommandState& state, const std::string& prompt) = 0;
  // The recipient's number, starting from `number`: false on Cancel.
  virtual bool ask_number(int& number) = 0;
  // The certificate stores of a CMS signing run: 0, or non-zero after
  // their message.
  virtual int load_cert_stores(CommandState& state) = 0;
  // The signer's certificate beside a key just loaded.
  virtual void check_key_certificate(CommandState& state) = 0;
};

}  // namespace contextmenu
