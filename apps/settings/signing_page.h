// "Создание ЭП" (136): the signature key's protection, carrier and file,
// the signing format and what a PKCS#7 signature carries.
#pragma once

#include "apps/settings/resources/tollend.rh"

#include "apps/settings/settings_page.h"

namespace settings {

class CTestSignDlg : public SettingsPage {
 public:
  explicit CTestSignDlg(TollendState& state);

 protected:
  bool read(operations::SettingsReader& reader, common::DialogView& view) override;
  void show_values(common::DialogView& view) override;
  void take_values(common::DialogView& view) override;
  void apply_rules(common::DialogView& view) override;
  bool before_write(common::DialogView& view) override;
  bool write(ParameterWrites& writes, common::DialogView& view) override;
  void set_defaults(common::DialogView& view) override;
  int first_field() const override { return SIGNING_KEY_PASSWORD; }
  void default_rules(common::DialogView& view) override;
  void on_control(common::DialogView& view, int control, common::Notice notice) override;

 private:
  void carrier_rule(common::DialogView& view);
  // `forced`: a click, which with a core without encryption puts the
  // password protection back.
  void master_key_rule(common::DialogView& view, bool forced);
  void format_rule(common::DialogView& view);
  void count_rule(common::DialogView& view);

  int use_mask_ = -1;
  std::string mask_;
  int tm_use_ = -1;
  std::string dev_sys_;
  int use_sertif_ = -1;
  std::string sertif_def_;
  std::string path_user_cert_;
  int cert_add_ = -1;
  int num_cert_add_ = 0;
  int add_data_to_cms_ = 0;
};

}  // namespace settings
