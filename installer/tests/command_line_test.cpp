/*
 * Checks parse_setup_options against a table of command lines, each parsed by itself and compared
 * field by field. Options match by prefix in either case, so "/SILENTLY" counts as silent, while
 * "/s" is too short and makes its line invalid.
 */
#include "installer/command_line.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

struct LineCase {
  const wchar_t* line;
  bool valid, silent, folder_option;
  const wchar_t* folder;  // null: none
};

TEST(SetupCommandLine, OptionsByPrefixWithoutRegardToCase) {
  const LineCase cases[] = {
      {L"", true, false, false, nullptr},
      {L"/d=\"C:\\Program Files\\Q m\" /silent", true, true, true, L"C:\\Program Files\\Q m"},
      {L"/d=C:\\Q /silent", true, true, true, L"C:\\Q"},
      {L"/D=C:\\Q", true, false, true, L"C:\\Q"},
      {L"/d=\"C:\\open ended", true, false, true, L"C:\\open ended"},
      {L"/d=\"C:\\a/b\" /silent", true, true, true, L"C:\\a/b"},
      {L"/d=C:\\Q /s", false, false, false, nullptr},
      {L"/D", true, false, true, nullptr},
      {L"/dx /SILENTLY /rebooting", true, true, true, nullptr},
      {L"words that are not options /d", true, false, true, nullptr},
      {L"/reboot", true, false, false, nullptr},
      {L"/x", false, false, false, nullptr},
      {L"/silent /q", false, true, false, nullptr},
      {L"/", false, false, false, nullptr},
      {L"/d= /silent", true, true, true, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "line: " << std::string(c.line, c.line + wcslen(c.line)));
    const SetupOptions options = parse_setup_options(c.line);
    EXPECT_EQ(options.valid, c.valid);
    // For an invalid line only the verdict counts; the flags in its row, like silent for "/silent
    // /q", are not compared.
    if (!c.valid) continue;
    EXPECT_EQ(options.silent, c.silent);
    EXPECT_EQ(options.folder_option, c.folder_option);
    // Has to end the test on a mismatch, since the folder is dereferenced below. "/d= /silent"
    // expects an empty folder, which is not the same as the null of "/D".
    ASSERT_EQ(options.folder.has_value(), c.folder != nullptr);
    if (c.folder) {
      EXPECT_EQ(*options.folder, c.folder);
    }
  }
}

}  // namespace
}  // namespace installer
