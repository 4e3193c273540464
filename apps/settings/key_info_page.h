// "Ключевая информация" (142): the fourteen key-information slots, each
// with its "Выбор" and "Просмотр"; a view opens a folder or mask in
// Explorer, a certificate or CRL in the system's viewer, a signature file
// through the shell and anything else in the base viewer.
#pragma once

#include <array>

#include "apps/settings/resources/tollend.rh"
#include "apps/settings/settings_page.h"

namespace settings {

struct SlotControls {
  int edit, choose, view;
};
// Slot k's controls at k - 1.
extern const std::array<SlotControls, operations::key_slot_count> key_slot_controls;

inline constexpr char message_no_slots[] =
    "Не задана база открытых ключей, введите хотя бы одно значение из 14-ти возможных";
inline constexpr char message_core_not_loaded[] = "Не могу загрузить библиотеку zarn_adm.dll";

class CBaseOpenKeys : public SettingsPage {
 public:
  explicit CBaseOpenKeys(TollendState& state);

 protected:
  bool read(operations::SettingsReader& reader, common::DialogView& view) override;
  bool after_read(common::DialogView& view) override;
  void show_values(common::DialogView& view) override;
  void take_values(common::DialogView& view) override;
  bool before_write(common::DialogView& view) override;
  bool write(ParameterWrites& writes, common::DialogView& view) override;
  void set_defaults(common::DialogView& view) override;
  int first_field() const override { return KEYINFO_EDIT_1; }
  void on_control(common::DialogView& view, int control, common::Notice notice) override;

 private:
  operations::KeySlots slots_;
};

// Shows slot k (1..14) as the edits hold it now.
void ViewKeyInfoFile(common::DialogView& view, TollendState& state, int k);

}  // namespace settings
