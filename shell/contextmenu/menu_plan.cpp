/*
 * Decides what the context menu offers and which texts the shell gets for it. plan_menu first asks
 * builds_menu about the flags, then adds items whose offsets run from 0 without gaps, so the item
 * count is also the number of identifiers used. command_string answers for those same offsets in
 * UTF-8, and copy_command_string converts that text into the shell's ANSI or wide buffer.
 */
#include "shell/contextmenu/menu_plan.h"

#include <cstring>

#include "platform/codepage.h"
#include "shell/contextmenu/commands.h"

namespace contextmenu {

// Bits outside the four are ignored. For example 0x4 and 0x5 build the menu, since explore
// outweighs default-only, while 0x1, 0x8 and 0x6 do not.
bool builds_menu(unsigned flags) {
  const unsigned deciding = menu_default_only | menu_verbs_only | menu_explore | menu_no_verbs;
  if ((flags & deciding) == 0) return true;
  return (flags & menu_explore) != 0 && (flags & menu_verbs_only) == 0;
}

bool single_p7s(const std::vector<std::wstring>& paths) {
  if (paths.size() != 1) return false;
  const std::wstring& name = paths.front();
  // The length test keeps size() - 4 from wrapping below zero and turns down a bare ".p7s".
  return name.size() > 4 && name.compare(name.size() - 4, 4, L".p7s") == 0;
}

MenuPlan plan_menu(unsigned flags, int encryption_support, bool single_p7s_selected) {
  MenuPlan plan;
  if (!builds_menu(flags)) return plan;
  plan.items.push_back({0, "Подписать ЭП", true});
  // Without encryption the plan ends here: one sign item placed directly in the menu, with no
  // popup and no extraction item.
  if (encryption_support == encryption_absent) return plan;
  plan.popup = true;
  plan.items.push_back({1, "Зашифровать", false});
  plan.items.push_back({2, "Расшифровать", false});
  if (single_p7s_selected) plan.items.push_back({3, "Извлечь данные из p7s", false});
  return plan;
}

const char* command_string(unsigned id, unsigned type, int encryption_support) {
  if (type == string_verb_ansi || type == string_verb_wide) {
    static const char* const verbs[] = {"Sign", "Cry", "Decry"};
    // Extraction, id 3, has no verb of its own and gets the product name, as does any higher id.
    return id < 3 ? verbs[id] : product_name;
  }
  if (type == string_help_ansi || type == string_help_wide) {
    // Without encryption signing is the only item, so every id gets its help.
    if (encryption_support == encryption_absent || id == 0) return "Подписать выбранные файлы...";
    if (id == 1) return "Зашифровать выбранные файлы...";
    if (id == 2) return "Расшифровать выбранные файлы...";
    return product_name;
  }
  return nullptr;
}

void copy_command_string(const char* text, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return;
  const std::string ansi = platform::wide_to_ansi(platform::to_wide(text, platform::CodePage::utf8));
  // One place is kept for the terminator: with size 5 and a text of 10 bytes, 4 are copied and
  // buffer[4] ends them.
  const std::size_t n = ansi.size() < size - 1 ? ansi.size() : size - 1;
  std::memcpy(buffer, ansi.data(), n);
  buffer[n] = '\0';
}

void copy_command_string(const char* text, wchar_t* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return;
  const std::wstring wide = platform::to_wide(text, platform::CodePage::utf8);
  const std::size_t n = wide.size() < size - 1 ? wide.size() : size - 1;
  wide.copy(buffer, n);
  buffer[n] = L'\0';
}

}  // namespace contextmenu
