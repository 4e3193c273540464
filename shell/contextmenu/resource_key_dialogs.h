// The key dialogs a set-up asks through, shown from the extension's
// resources by the host's runner: the password dialog, the tablet dialog
// and the number dialog; the certificate steps of a signing run.
#pragma once

#include <utility>

#include "shell/contextmenu/key_dialog_session.h"
#include "shell/contextmenu/key_dialogs.h"

namespace contextmenu {

class ResourceKeyDialogs : public KeyDialogs {
 public:
  explicit ResourceKeyDialogs(DialogHost host) : host_(std::move(host)) {}

  bool open_main_key(CommandState& state, const std::string& prompt) override;
  bool load_key_with_password(CommandState& state) override;
  bool load_key_from_carrier(CommandState& state, const std::string& prompt) override;
  bool ask_number(int& number) override;
  int load_cert_stores(CommandState& state) override;
  void check_key_certificate(CommandState& state) override;

 private:
  DialogHost host_;
};

}  // namespace contextmenu
