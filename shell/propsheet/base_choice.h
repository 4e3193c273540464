// The page's choice of base (combo box 1012): one item per usable slot,
// numbered from 1, and the slot the selected item names.
#pragma once

#include <string>
#include <vector>

#include "common/dialog_view.h"
#include "shell/propsheet/check_settings.h"

namespace propsheet {

inline constexpr const char no_base_item[] = "БОК не найдена";

// The item of slot `number` (from 1): own mode "N: name"; CMS mode
// "N: ..\folder\name" below a folder that is not a drive root, else
// "N: path".
std::string base_item_text(int number, const std::string& path, bool cms);

// The items for the settings: slots with a path (in own mode one that opens
// for reading); "БОК не найдена" when none.
std::vector<std::string> base_items(const CheckSettings& settings);

// The slot (from 0) the item's leading number names; 0 without one.
int slot_of_item(const std::string& item);

// When the combo holds exactly one item, refills it and selects the item of
// sertif_def's slot (CMS) or of slot 1, else the first. Then the selected
// slot (from 0).
int choose_base(common::DialogView& view, const CheckSettings& settings);

}  // namespace propsheet
