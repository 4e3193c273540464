// The settings the page reads (each required row, the fallbacks, the slot
// paths of each mode) and the command lines of the rundll32 entries.
#include <gtest/gtest.h>

#include "propsheet_fixture.h"
#include "shell/propsheet/command_line.h"

namespace propsheet_test {
namespace {

using propsheet::ReadCheckSettings;

class Settings : public PropsheetTest {
 protected:
  int read() {
    apply();
    message_.clear();
    return ReadCheckSettings(settings_, message_);
  }
  std::string message_;
};

TEST_F(Settings, EachRequiredRowMissingIsNamed) {
  values_["check_signdat"] = "1";
  values_["check_admin"] = "1";
  values_["check_admin_use_tm"] = "1";
  ASSERT_EQ(read(), 0) << message_;
  const std::map<std::string, std::string> complete = values_;
  for (const char* name : {"operator", "dll_path", "sys_key", "sys_key2", "sys_key3", "sys_key4", "sys_key5",
                           "check_signdat", "all_sign", "numof_sign", "log_use", "publman", "check_admin",
                           "check_admin_use_tm", "log_file"}) {
    SCOPED_TRACE(name);
    values_ = complete;
    values_.erase(name);
    EXPECT_EQ(read(), 1);
    EXPECT_EQ(message_, std::string("Не могу прочитать параметр ") + name + " из реестра");
  }
  // Rows required only under another: none asked for when it is clear.
  values_ = complete;
  values_["check_signdat"] = "0";
  values_["log_use"] = "0";
  for (const char* name : {"check_admin", "check_admin_use_tm", "log_file"}) values_.erase(name);
  EXPECT_EQ(read(), 0) << message_;
  EXPECT_TRUE(boxes_.boxes.empty());  // the caller shows the text
}

TEST_F(Settings, OptionalRowsFallBack) {
  ASSERT_EQ(read(), 0);
  EXPECT_EQ(settings_.extsgn_check, 0);
  EXPECT_EQ(settings_.cms_mode, 0);
  EXPECT_EQ(settings_.use_stop_list, 0);
  EXPECT_EQ(settings_.first_cms_slot, 0);
  EXPECT_EQ(settings_.slots[13], "");
  const std::string dll_path = values_["dll_path"];
  EXPECT_EQ(settings_.library_folder, dll_path.substr(0, dll_path.size() - std::string("zarn_viz64.dll").size()));
  EXPECT_EQ(settings_.operator_name, "Оператор");

  struct Case {
    std::map<std::string, std::string> set;
    int cms_mode;
  } modes[] = {{{{"use_sertif", "1"}}, 1},
               {{{"use_sertif_check", "0"}, {"use_sertif", "1"}}, 0},
               {{{"use_sertif_check", "1"}}, 1}};
  const std::map<std::string, std::string> base = values_;
  for (const Case& c : modes) {
    values_ = base;
    for (const auto& [name, value] : c.set) values_[name] = value;
    ASSERT_EQ(read(), 0);
    EXPECT_EQ(settings_.cms_mode, c.cms_mode);
  }

  // Slot texts "N k": stop lists outside 1..14 name nothing, the first CMS
  // slot is then slot 1; an unreadable number is slot 1.
  struct SlotCase {
    std::string text;
    std::string stop_list;
    int first_cms_slot;
  } slots[] = {{"N 2", "b.dat", 1}, {"N 15", "", 0}, {"N 0", "", 0}, {"N x", values_["sys_key"], 0}};
  for (const SlotCase& c : slots) {
    SCOPED_TRACE(c.text);
    values_ = base;
    values_["use_stop_list"] = "1";
    values_["stop_list"] = c.text;
    values_["sertif_crl"] = c.text;
    values_["sertif_def"] = c.text;
    ASSERT_EQ(read(), 0);
    EXPECT_EQ(settings_.stop_list, c.stop_list);
    EXPECT_EQ(settings_.stop_list_certs, c.stop_list);
    EXPECT_EQ(settings_.first_cms_slot, c.first_cms_slot);
  }
}

TEST_F(Settings, FoldersAreAllTheirFilesInCmsModeAndNoBaseOtherwise) {
  values_["sys_key2"] = "C:\\certs\\";
  values_["sys_key3"] = "C:\\bases\\*.dat";
  values_["sys_key4"] = "C:\\bases\\b.dat";
  ASSERT_EQ(read(), 0);
  EXPECT_EQ(settings_.slots[1], "");
  EXPECT_EQ(settings_.slots[2], "");
  EXPECT_EQ(settings_.slots[3], "C:\\bases\\b.dat");
  values_["use_sertif_check"] = "1";
  ASSERT_EQ(read(), 0);
  EXPECT_EQ(settings_.slots[1], "C:\\certs\\*.*");
  EXPECT_EQ(settings_.slots[2], "C:\\bases\\*.dat");
  EXPECT_EQ(settings_.slots[3], "C:\\bases\\b.dat");
}

TEST(CommandLine, NormalizedPaths) {
  const std::pair<std::string, std::string> cases[] = {
      {"  C:\\a b\\c.doc  ", "C:\\a b\\c.doc"},
      {"\"C:\\a b\\c.doc\"", "C:\\a b\\c.doc"},
      {"x \"C:\\a\" \"d\" y", "C:\\a\" \"d"},  // the first and the last quote
      {"\"C:\\a", "\"C:\\a"},                   // one quote: only trimmed
      {"   ", ""},
      {"", ""},
  };
  for (const auto& [line, path] : cases) EXPECT_EQ(propsheet::normalize_path(line), path) << line;
  // A long path is kept whole: a cut one would name another file.
  EXPECT_EQ(propsheet::normalize_path(std::string(600, 'p')), std::string(600, 'p'));
}

TEST(CommandLine, TwoPaths) {
  struct Case {
    std::string line;
    int result;
    std::string document, out;
  } cases[] = {
      {"C:\\a.doc C:\\b.doc", 0, "C:\\a.doc", "C:\\b.doc"},
      {"\"C:\\my docs\\a.doc\" C:\\b.doc", 0, "C:\\my docs\\a.doc", "C:\\b.doc"},
      {"\"C:\\my docs\\a.doc\" \"C:\\out dir\\b.doc\"", 0, "C:\\my docs\\a.doc", "C:\\out dir\\b.doc"},
      // One blank splits there, even inside quotes: kept as the entries
      // always took such lines.
      {"\"C:\\my\\a.doc\" C:\\b.doc", 0, "C:\\my\\a.doc", "C:\\b.doc"},
      {"\"C:\\my docs\\a.doc\"", 0, "\"C:\\my", "docs\\a.doc\""},
      {"C:\\a.doc  C:\\b.doc", 1, "", ""},
      {"C:\\my docs\\a.doc C:\\b.doc", 1, "", ""},
      {"\"C:\\my docs\\a.doc C:\\b.doc", 2, "", ""},
      {"\"C:\\my docs\\a.doc\"C:\\b c.doc", 3, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string document, out;
    EXPECT_EQ(propsheet::split_two_paths(c.line, document, out), c.result);
    if (c.result == 0) {
      EXPECT_EQ(document, c.document);
      EXPECT_EQ(out, c.out);
    }
  }
  // A line longer than a path keeps both whole.
  const std::string long_document(700, 'd'), long_out(700, 'o');
  std::string document, out;
  EXPECT_EQ(propsheet::split_two_paths("\"" + long_document + "\" \"" + long_out + "\" ", document, out), 0);
  EXPECT_EQ(document, long_document);
  EXPECT_EQ(out, long_out);
}

}  // namespace
}  // namespace propsheet_test
