// "Генерация ключей" (141): the wizard choice, the two card templates, and
// the administrators' control value computed from a file.
#pragma once

#include "apps/settings/resources/tollend.rh"

#include "apps/settings/settings_page.h"

namespace settings {

class CFerrow : public SettingsPage {
 public:
  explicit CFerrow(TollendState& state);

 protected:
  bool read(operations::SettingsReader& reader, common::DialogView& view) override;
  void show_values(common::DialogView& view) override;
  void take_values(common::DialogView& view) override;
  bool write(ParameterWrites& writes, common::DialogView& view) override;
  void set_defaults(common::DialogView& view) override;
  int first_field() const override { return KEYGEN_USE_WIZARD; }
  void on_control(common::DialogView& view, int control, common::Notice notice) override;

 private:
  int use_wizard_ = 0;
  std::string shablon_;
  std::string shab_cert_;
  std::string value_file_;
  int value_place_ = 0;
};

}  // namespace settings
