// "Шифрование" (135): the network key file, the recipient's number, and
// the names and folders of encrypted and decrypted files.
#pragma once

#include "apps/settings/resources/tollend.rh"

#include "apps/settings/settings_page.h"

namespace settings {

class CCryptoDlg : public SettingsPage {
 public:
  explicit CCryptoDlg(TollendState& state);

 protected:
  bool read(operations::SettingsReader& reader, common::DialogView& view) override;
  void show_values(common::DialogView& view) override;
  void take_values(common::DialogView& view) override;
  void apply_rules(common::DialogView& view) override;
  bool write(ParameterWrites& writes, common::DialogView& view) override;
  void set_defaults(common::DialogView& view) override;
  int first_field() const override { return CRYPT_KEY_FILE; }
  void on_control(common::DialogView& view, int control, common::Notice notice) override;

 private:
  // Flags held by a pair of radios: non-zero the first, 0 the second;
  // saved as 1 or 0.
  int cry_ext_ = 0;
  int decry_ext_ = 0;
  int cry_use_dir_ = 0;
  int decry_use_dir_ = 0;
  std::string cry_dir_ext_;
  std::string decry_dir_ext_;
  std::string skey_;
  int ask_number_ = 0;
  int cr_number_ = 0;
};

}  // namespace settings
