// What the context menu shows for a selection: the flag rule, the popup or
// the single sign item, and the command strings Explorer asks for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace contextmenu {

// The shell's CMF_ flags that decide whether the menu is built.
enum : unsigned {
  menu_default_only = 0x1,
  menu_verbs_only = 0x2,
  menu_explore = 0x4,
  menu_no_verbs = 0x8,
};

// The shell's GCS_ types answered (the ANSI forms and their wide twins).
enum : unsigned { string_verb_ansi = 0, string_help_ansi = 1, string_verb_wide = 4, string_help_wide = 5 };

struct MenuItem {
  unsigned offset;  // from the first command identifier
  const char* text;
  bool bitmap;      // the menu bitmap beside it
};

struct MenuPlan {
  bool popup = false;  // the items go into the "QUILLMARK5" popup
  std::vector<MenuItem> items;
  // The identifiers used: what QueryContextMenu answers.
  unsigned count() const { return static_cast<unsigned>(items.size()); }
};

inline constexpr const char popup_text[] = "QUILLMARK5";

// With none of the four flags, or with CMF_EXPLORE and not CMF_VERBSONLY.
bool builds_menu(unsigned flags);

// Exactly one path, longer than 4 characters, ending in ".p7s" (case
// counts).
bool single_p7s(const std::vector<std::wstring>& paths);

// The menu for the flags, the core's encryption support and the selection;
// empty when the flags say no menu.
MenuPlan plan_menu(unsigned flags, int encryption_support, bool single_p7s_selected);

// The verb or help text of command `id`; null for any other type.
const char* command_string(unsigned id, unsigned type, int encryption_support);

// Copies at most size - 1 bytes of `text` and always ends the buffer (a
// size of 0 writes nothing).
void copy_command_string(const char* text, char* buffer, std::size_t size);
void copy_command_string(const char* text, wchar_t* buffer, std::size_t size);

}  // namespace contextmenu
