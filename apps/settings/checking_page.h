// "Проверка ЭП" (102): the operator, the administrators' base and its
// control value, how many signatures are checked, the checking format.
#pragma once

#include "apps/settings/resources/tollend.rh"

#include "apps/settings/settings_page.h"

namespace settings {

class CTollendDlg : public SettingsPage {
 public:
  explicit CTollendDlg(TollendState& state);

 protected:
  bool read(operations::SettingsReader& reader, common::DialogView& view) override;
  bool after_read(common::DialogView& view) override;
  void show_values(common::DialogView& view) override;
  void take_values(common::DialogView& view) override;
  void apply_rules(common::DialogView& view) override;
  bool write(ParameterWrites& writes, common::DialogView& view) override;
  void set_defaults(common::DialogView& view) override;
  int first_field() const override { return CHECKING_OPERATOR; }
  void default_rules(common::DialogView& view) override;
  void on_control(common::DialogView& view, int control, common::Notice notice) override;

 private:
  void dependency_rule(common::DialogView& view);
  void count_rule(common::DialogView& view);
  // A click on a format button: the libraries are checked when PKCS#7
  // becomes the format.
  void format_clicked(common::DialogView& view);

  std::string operator_;
  std::string publman_;
  int check_signdat_ = 0;
  int check_admin_ = 0;
  int check_admin_use_tm_ = -1;
  int all_sign_ = -1;
  int numof_sign_ = 0;
  int use_sertif_check_ = -1;
  int shown_format_ = -1;  // the format before the click
};

}  // namespace settings
