/*
 * Fills the base combo box from the settings and turns the selected item back into a slot index.
 * The link between the two is the number at the front of an item's text: it is the slot index plus
 * one, so skipped slots leave gaps in the numbering and the position in the list is not the slot.
 * Changing the item format therefore means changing the parsing too.
 */
#include "shell/propsheet/base_choice.h"

#include <cstdlib>

#include "operations/files/file_checks.h"
#include "operations/files/path_parts.h"
#include "platform/codepage.h"
#include "shell/propsheet/page_controls.h"

namespace propsheet {
namespace {

std::wstring wide(const std::string& utf8) { return platform::to_wide(utf8, platform::CodePage::utf8); }

}  // namespace

std::string base_item_text(int number, const std::string& path, bool cms) {
  const std::string prefix = std::to_string(number) + ": ";
  const std::size_t last = operations::last_separator(path);
  if (!cms) return prefix + (last == std::string::npos ? path : path.substr(last + 1));
  // CMS mode shows the last folder as well: for slot 2, "C:\certs\*.*" becomes "2: ..\certs\*.*".
  // The substring starts at the separator, so ".." needs none of its own.
  const std::size_t before = last == std::string::npos || last == 0
                                 ? std::string::npos
                                 : operations::last_separator(path.substr(0, last));
  if (before == std::string::npos) return prefix + path;
  return prefix + ".." + path.substr(before);
}

std::vector<std::string> base_items(const CheckSettings& settings) {
  std::vector<std::string> items;
  const bool cms = settings.cms_mode != 0;
  for (int slot = 0; slot < slot_count; ++slot) {
    const std::string& path = settings.slots[static_cast<std::size_t>(slot)];
    if (path.empty() || (!cms && operations::file_openable(path) != 0)) continue;
    items.push_back(base_item_text(slot + 1, path, cms));
  }
  if (items.empty()) items.push_back(no_base_item);
  return items;
}

int slot_of_item(const std::string& item) {
  // atoi stops at the colon, so "5: name" gives 5 and slot 4. The "not found" text starts with no
  // digit, gives 0 and so falls to slot 0.
  const int number = std::atoi(item.c_str());
  return number > 0 ? number - 1 : 0;
}

int choose_base(common::DialogView& view, const CheckSettings& settings) {
  constexpr int combo = IDC_BASE_CHOICE;
  // A list of several items is left alone, which keeps the user's selection across calls.
  if (view.item_count(combo) == 1) {
    view.clear_items(combo);
    const std::vector<std::string> items = base_items(settings);
    const int wanted = settings.cms_mode != 0 ? settings.first_cms_slot : 0;
    int chosen = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      view.add_item(combo, wide(items[i]));
      if (items[i] != no_base_item && slot_of_item(items[i]) == wanted) chosen = static_cast<int>(i);
    }
    view.select(combo, chosen);
  }
  const int selected = view.selection(combo);
  return selected < 0 ? 0 : slot_of_item(platform::from_wide(view.item_text(combo, selected), platform::CodePage::utf8));
}

}  // namespace propsheet
