// The first tab, "Общие параметры" (134): the log, the place of the main
// key's files, the stop-list choice; the library folder shown; the copy
// of the main key to a carrier.
#pragma once

#include "apps/settings/resources/tollend.rh"

#include "apps/settings/settings_page.h"

namespace settings {

class COpisDlg : public SettingsPage {
 public:
  explicit COpisDlg(TollendState& state);

 protected:
  bool read(operations::SettingsReader& reader, common::DialogView& view) override;
  void show_values(common::DialogView& view) override;
  void take_values(common::DialogView& view) override;
  void apply_rules(common::DialogView& view) override;
  bool write(ParameterWrites& writes, common::DialogView& view) override;
  void after_write(common::DialogView& view) override;
  void set_defaults(common::DialogView& view) override;
  int first_field() const override { return GENERAL_LOG_USE; }
  void on_control(common::DialogView& view, int control, common::Notice notice) override;

 private:
  std::string log_file_;
  int log_use_ = 0;
  int tm_gkuz_ = -1;
  std::string gkuz_folder_;
  int use_stop_list_ = 0;
  std::string stop_list_;
  std::string sertif_crl_;
};

}  // namespace settings
