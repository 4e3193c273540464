// The menu for each flag set, encryption support and selection, and the
// command strings Explorer asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/contextmenu/commands.h"
#include "shell/contextmenu/menu_plan.h"

namespace contextmenu {
namespace {

// Flattens a plan into one string, so offset, text, bitmap, item order and the popup are all
// compared at once. A popup whose item 0 reads X and has a bitmap gives "popup:0=X*;", and a plan
// with no popup and no items gives "".
std::string items_of(const MenuPlan& plan) {
  std::string out = plan.popup ? "popup:" : "";
  for (const MenuItem& item : plan.items) out += std::to_string(item.offset) + "=" + item.text + (item.bitmap ? "*" : "") + ";";
  return out;
}

TEST(Menu, FlagsSupportAndSelectionGiveTheItems) {
  const std::vector<std::wstring> p7s = {L"C:\\docs\\a.p7s"};
  const std::vector<std::wstring> capitals = {L"C:\\docs\\A.P7S"};
  const std::vector<std::wstring> inner = {L"C:\\docs\\a.p7s.txt"};
  const std::vector<std::wstring> two = {L"C:\\a.p7s", L"C:\\b.p7s"};
  // The whole path is the four characters of the extension, so the right ending alone must not be
  // enough.
  const std::vector<std::wstring> short_name = {L".p7s"};
  EXPECT_TRUE(single_p7s(p7s));
  EXPECT_FALSE(single_p7s(capitals));
  EXPECT_FALSE(single_p7s(inner));
  EXPECT_FALSE(single_p7s(two));
  EXPECT_FALSE(single_p7s(short_name));

  // Only item 0 carries the star, so a bitmap that turned up on another item would fail the
  // comparison.
  const std::string full = "popup:0=Подписать ЭП*;1=Зашифровать;2=Расшифровать;";
  const std::string with_extract = full + "3=Извлечь данные из p7s;";
  // Unknown support gives the same items as present support. Only absent support cuts the menu
  // down to signing, and then the popup and the extract item both go, even for a p7s selection.
  // The explore flag changes nothing by itself and does not rescue a menu that the verbs-only flag
  // empties.
  struct Case {
    unsigned flags;
    int support;
    bool p7s;
    std::string items;
  } cases[] = {
      {0, encryption_present, false, full},
      {0, encryption_present, true, with_extract},
      {0, encryption_unknown, true, with_extract},
      {0, encryption_unknown, false, full},
      {0, encryption_absent, true, "0=Подписать ЭП*;"},
      {0, encryption_absent, false, "0=Подписать ЭП*;"},
      {menu_explore, encryption_present, true, with_extract},
      {menu_explore, encryption_absent, false, "0=Подписать ЭП*;"},
      {menu_default_only, encryption_present, true, ""},
      {menu_no_verbs, encryption_present, false, ""},
      {menu_explore | menu_verbs_only, encryption_present, true, ""},
      {menu_verbs_only, encryption_absent, false, ""},
      {0x10 /* CMF_NODEFAULT: not a deciding flag */, encryption_present, false, full},
  };
  for (const Case& c : cases) {
    const MenuPlan plan = plan_menu(c.flags, c.support, c.p7s);
    EXPECT_EQ(items_of(plan), c.items) << "flags " << c.flags << " support " << c.support << " p7s " << c.p7s;
    // The count covers the items alone. The popup that holds them adds nothing to it.
    EXPECT_EQ(plan.count(), plan.items.size());
  }
  EXPECT_EQ(plan_menu(0, encryption_present, true).count(), 4u);
  EXPECT_EQ(plan_menu(0, encryption_present, false).count(), 3u);
  EXPECT_EQ(plan_menu(0, encryption_absent, true).count(), 1u);
}

// Without encryption the verb and the help text part ways: id 1 keeps its verb "Cry", while the
// help for ids 1 and 2 becomes the signing text. Id 3 has no verb or help of its own here and
// answers with the program's name and version for both types.
TEST(Menu, CommandStringsPerIdAndType) {
  struct Case {
    unsigned id;
    unsigned type;
    int support;
    const char* text;
  } cases[] = {
      {0, string_verb_ansi, encryption_present, "Sign"},
      {1, string_verb_ansi, encryption_present, "Cry"},
      {2, string_verb_wide, encryption_present, "Decry"},
      {3, string_verb_ansi, encryption_present, "Quillmark 5.7.5"},
      {1, string_verb_ansi, encryption_absent, "Cry"},
      {0, string_help_ansi, encryption_present, "Подписать выбранные файлы..."},
      {1, string_help_ansi, encryption_present, "Зашифровать выбранные файлы..."},
      {2, string_help_wide, encryption_present, "Расшифровать выбранные файлы..."},
      {3, string_help_ansi, encryption_present, "Quillmark 5.7.5"},
      {1, string_help_ansi, encryption_absent, "Подписать выбранные файлы..."},
      {2, string_help_ansi, encryption_absent, "Подписать выбранные файлы..."},
      {2, string_help_ansi, encryption_unknown, "Расшифровать выбранные файлы..."},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(command_string(c.id, c.type, c.support), c.text) << c.id << " " << c.type << " " << c.support;
  // A type that asks for neither a verb nor a help text gets a null pointer, not an empty string.
  EXPECT_EQ(command_string(0, 2 /* GCS_VALIDATEA */, encryption_present), nullptr);
}

TEST(Menu, CommandStringsAlwaysEndInTheBuffer) {
  // The size includes the terminator, so three places hold two letters and the zero. The array
  // starts full of x, which means the terminator must come from the copy.
  char narrow[3] = {'x', 'x', 'x'};
  copy_command_string("Decry", narrow, sizeof narrow);
  EXPECT_STREQ(narrow, "De");
  wchar_t wide[3] = {L'x', L'x', L'x'};
  // The size is in characters, not bytes. Passing sizeof here would claim more room than the three
  // elements.
  copy_command_string("Decry", wide, 3);
  EXPECT_EQ(std::wstring(wide), L"De");
  char one[1] = {'x'};
  copy_command_string("Sign", one, 1);
  EXPECT_EQ(one[0], '\0');
  // With size zero there is no room even for a terminator, so nothing may be written.
  char untouched[2] = {'x', 'y'};
  copy_command_string("Sign", untouched, 0);
  EXPECT_EQ(untouched[0], 'x');
  // The help texts reach the ANSI buffer in the ANSI code page (1251 here).
  char help[64];
  copy_command_string(command_string(0, string_help_ansi, encryption_present), help, sizeof help);
  // The text has 9 + 9 + 5 = 23 Cyrillic letters, each two bytes in the UTF-8 literal and one in
  // code page 1251. The 51 bytes of the literal therefore become 28 in the buffer.
  EXPECT_EQ(std::string(help).size(), std::string("Подписать выбранные файлы...").size() - 23);
}

// Only a definite absence turns the other commands into signing. While support is unknown each
// command stays itself, in line with the full menu shown in that state.
TEST(Menu, EveryCommandSignsWhileTheCoreCannotEncrypt) {
  for (Command c : {Command::sign, Command::encrypt, Command::decrypt, Command::extract}) {
    EXPECT_EQ(effective_command(c, encryption_absent), Command::sign);
    EXPECT_EQ(effective_command(c, encryption_unknown), c);
    EXPECT_EQ(effective_command(c, encryption_present), c);
  }
}

}  // namespace
}  // namespace contextmenu
