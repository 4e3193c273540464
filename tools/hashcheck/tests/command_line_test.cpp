// The list-mode options and the per-file command line.
#include <gtest/gtest.h>

#include "tools/hashcheck/options.h"
#include "tools/hashcheck/per_file_line.h"

namespace {

using hashcheck::ListMode;
using hashcheck::OptionsResult;

TEST(Options, PositionalsAndListSwitches) {
  struct Case {
    std::vector<std::wstring> arguments;
    OptionsResult result;
    ListMode list;
    const wchar_t* mask;
    const wchar_t* outfile;
    const wchar_t* list_file;
  };
  // Without a list switch the positionals are mask, then outfile, and a third is an error. With
  // one, the names come from the list, so the only positional is the outfile and "o2" is already
  // too many. Text after the colon replaces "hash.lst". "/R" works like "/r", but "/HELP" is not
  // "/help".
  const Case cases[] = {
      {{}, OptionsResult::run, ListMode::none, L"*.*", L"", L"hash.lst"},
      {{L"/P1"}, OptionsResult::run, ListMode::none, L"*.*", L"", L"hash.lst"},
      {{L"d\\*.txt", L"out.lst"}, OptionsResult::run, ListMode::none, L"d\\*.txt", L"out.lst", L"hash.lst"},
      {{L"a", L"b", L"c"}, OptionsResult::unknown_argument, ListMode::none, L"", L"", L""},
      {{L"/x"}, OptionsResult::unknown_argument, ListMode::none, L"", L"", L""},
      {{L"/T:my.lst", L"out"}, OptionsResult::run, ListMode::check, L"*.*", L"out", L"my.lst"},
      {{L"before", L"/l"}, OptionsResult::run, ListMode::calculate, L"*.*", L"before", L"hash.lst"},
      {{L"/f:s.lst"}, OptionsResult::run, ListMode::stream_check, L"*.*", L"", L"s.lst"},
      {{L"/l", L"o1", L"o2"}, OptionsResult::unknown_argument, ListMode::calculate, L"", L"", L""},
      {{L"/r", L"/t"}, OptionsResult::recurse_with_list, ListMode::none, L"", L"", L""},
      {{L"/l:x", L"/R"}, OptionsResult::recurse_with_list, ListMode::none, L"", L"", L""},
      {{L"/?"}, OptionsResult::help, ListMode::none, L"", L"", L""},
      {{L"/help"}, OptionsResult::help, ListMode::none, L"", L"", L""},
      {{L"/HELP"}, OptionsResult::unknown_argument, ListMode::none, L"", L"", L""},
  };
  for (const Case& c : cases) {
    const hashcheck::ParsedOptions parsed = hashcheck::parse_options(c.arguments);
    ASSERT_EQ(parsed.result, c.result) << c.arguments.size();
    // Rows that do not run leave their remaining columns unchecked, so the values there after
    // `result` carry no meaning.
    if (c.result != OptionsResult::run) continue;
    EXPECT_EQ(parsed.options.list, c.list);
    EXPECT_EQ(parsed.options.mask, c.mask);
    EXPECT_EQ(parsed.options.outfile, c.outfile);
    EXPECT_EQ(parsed.options.list_file, c.list_file);
  }
  // A bare "/f" sets `stream`, unlike "/f:s.lst" in the table, which selects a list mode.
  const hashcheck::ParsedOptions f = hashcheck::parse_options({L"/f", L"/h0", L"/p1"});
  EXPECT_TRUE(f.options.stream);
  EXPECT_EQ(f.options.set, 0);
  EXPECT_EQ(f.options.form, hashcheck::PrintForm::words);
}

TEST(PerFileLine, Tokens) {
  using hashcheck::parse_per_file_line;
  // The quoted path has a blank inside, which must not end the program's name. The blanks after
  // the name stay in the result, since the parser skips them itself.
  EXPECT_EQ(hashcheck::after_program_name(L"\"C:\\Program Files\\x\\Valtrum.exe\" /calc a"), L" /calc a");
  EXPECT_EQ(hashcheck::after_program_name(L"Valtrum.exe   /calc"), L"   /calc");

  // Covers a leading blank, a switch in upper case, a quoted name with a blank and a double blank
  // between tokens.
  hashcheck::PerFileLine line = parse_per_file_line(L" /CALC a.txt \"b c.txt\"  d");
  EXPECT_TRUE(line.valid);
  EXPECT_TRUE(line.calculate);
  EXPECT_EQ(line.names, (std::vector<std::wstring>{L"a.txt", L"b c.txt", L"d"}));
  line = parse_per_file_line(L"/info a");
  EXPECT_TRUE(line.valid && line.check && line.info);
  line = parse_per_file_line(L"/checkout a");  // the first five letters count
  EXPECT_TRUE(line.valid && line.check && !line.info);

  // In order: both modes, both modes again because "/info" implies check, an unknown switch, an
  // unclosed quote, and no mode at all.
  for (const wchar_t* bad : {L"/calc a /check", L"/calc a /info", L"/calc /h2 a", L"/check \"a", L"a b"})
    EXPECT_FALSE(parse_per_file_line(bad).valid) << std::string(bad, bad + wcslen(bad)).c_str();

  std::wstring many = L"/calc";
  // Builds a line with exactly per_file_max_names names; one more must make it invalid.
  for (int i = 0; i < 100; ++i) many += L" n";
  EXPECT_EQ(parse_per_file_line(many).names.size(), 100u);
  EXPECT_FALSE(parse_per_file_line(many + L" n").valid);
  // The length limit is inclusive: 519 characters pass and 520 do not.
  EXPECT_TRUE(parse_per_file_line(L"/calc " + std::wstring(519, L'x')).valid);
  EXPECT_FALSE(parse_per_file_line(L"/calc " + std::wstring(520, L'x')).valid);
  // The clash of modes is found even when there are no names.
  EXPECT_TRUE(parse_per_file_line(L"/calc /check").valid == false);
  EXPECT_TRUE(parse_per_file_line(L"/check").valid);  // no names: reported by the mode

  // The empty argument must come out as a pair of quotes, or it would vanish between the blanks
  // when the line is parsed again.
  EXPECT_EQ(hashcheck::rebuilt_command_line({L"/calc", L"a b", L"", L"c"}), L"/calc \"a b\" \"\" c");
}

}  // namespace
