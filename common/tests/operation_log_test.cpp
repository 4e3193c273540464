/*
 * Writes entries through an operation log into a temporary file and compares the file byte for
 * byte. The first character of an entry picks its line: plain text gets a blank line, a time
 * heading and one tab, while by default '-' gives a detail line behind two tabs and '+' a summary
 * line behind one. Texts go in as UTF-8 and are stored in code page 1251. The fixture turns the
 * log on with a fixed clock, and tests call configure again to change the file, the cut length or
 * the line form. The file is read anew for each comparison, so an entry must be on disk when write
 * returns.
 */
#include "common/operation_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/codepage.h"
#include "testing/test_folder.h"

namespace {

// The expected texts are UTF-8 in the source, while the log file is in 1251.
std::string ansi(const std::string& utf8) {
  return platform::from_wide(platform::to_wide(utf8, platform::CodePage::utf8), platform::CodePage::cp1251);
}

// The struct counts years from 1900 and months from 0, so 11 is December. The weekday is set by
// hand to match the date, since no mktime call works it out here.
std::tm fixed_time() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 7;
  t.tm_wday = 1;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  return t;
}

class OperationLogTest : public ::testing::Test {
 protected:
  testing_support::TestFolder folder_{"oplog"};
  // Built from folder_, so it must stay declared after it.
  std::filesystem::path file_ = folder_ / "logfile.txt";
  common::OperationLog log_;

  void SetUp() override {
    log_.configure(true, file_.u8string());
    log_.set_time_source(fixed_time);
  }
  std::string contents() const {
    // Binary mode keeps line ends as they were written, which the byte comparison depends on.
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST(OperationLogHeading, CtimeForm) {
  // A day of one digit is padded with a space, but the time with zeros.
  EXPECT_EQ(common::ctime_text(fixed_time()), "Mon Dec  7 09:05:03 2026\n");
  std::tm t = fixed_time();
  t.tm_mday = 17;
  t.tm_wday = 4;
  t.tm_hour = 23;
  EXPECT_EQ(common::ctime_text(t), "Thu Dec 17 23:05:03 2026\n");
}

// The three kinds of line, byte for byte, with a 1251 path that the
// console never sees.
TEST_F(OperationLogTest, LineKindsByteForByte) {
  const std::string path = "C:\\Документы\\отчёт №1.txt";
  log_.write("Файл: \"%s\"", path.c_str());
  log_.write("-Подпись менеджера \"%s\" истинная", "Иванов");
  log_.write("+Подписано файлов: %d", 2);
  EXPECT_EQ(contents(), ansi("\nMon Dec  7 09:05:03 2026\n\tФайл: \"C:\\Документы\\отчёт №1.txt\"\n"
                             "\t\tПодпись менеджера \"Иванов\" истинная\n"
                             "\tПодписано файлов: 2\n"));
}

// A program's own form: detail lines behind one tab, and no summary kind
// (a '+' text is a headed entry of its own).
TEST_F(OperationLogTest, AProgramsOwnLineForm) {
  // The heading below still has the fixed time, so a second configure keeps the time source.
  log_.configure(true, file_.u8string(), common::OperationLog::console_entry_cut, common::LogLineForm{"\t", false});
  log_.write("Файл: \"%s\"", "a.txt");
  log_.write("-Подписал \"%s\" - OK", "USER0001");
  log_.write("+%d", 2);
  EXPECT_EQ(contents(), ansi("\nMon Dec  7 09:05:03 2026\n\tФайл: \"a.txt\"\n"
                             "\tПодписал \"USER0001\" - OK\n"
                             "\nMon Dec  7 09:05:03 2026\n\t+2\n"));
}

TEST_F(OperationLogTest, EntriesAreCutAtTheBuffer) {
  const std::string long_text(2000, 'x');
  log_.write("-%s", long_text.c_str());
  // 1023 bytes of text with the '-', which the line leaves out.
  EXPECT_EQ(contents(), "\t\t" + std::string(1022, 'x') + "\n");
  // Entries are appended, so the first one has to go before the next can be compared alone.
  std::filesystem::remove(file_);
  const std::string cyrillic(1500, 'x');
  // The first letter takes two bytes in UTF-8 but one in 1251. Since 1022 letters still follow it,
  // the cut at 1023 is made after the conversion.
  log_.write("%s", (std::string("Ж") + cyrillic).c_str());
  const std::string got = contents();
  EXPECT_EQ(got, "\nMon Dec  7 09:05:03 2026\n\t\xC6" + std::string(1022, 'x') + "\n");
}

// A program with a smaller entry buffer: the cut counts bytes of 1251,
// where each Cyrillic letter is one.
TEST_F(OperationLogTest, AProgramsOwnCutLength) {
  log_.configure(true, file_.u8string(), 255);
  std::string cyrillic;
  for (int i = 0; i < 300; ++i) cyrillic += "Ж";
  log_.write("-%s", cyrillic.c_str());
  // The '-' uses one of the 255 bytes and 254 of the 300 letters are left.
  EXPECT_EQ(contents(), "\t\t" + std::string(254, '\xC6') + "\n");
}

TEST_F(OperationLogTest, OffMeansNoFileAndReadOnlyIsCleared) {
  log_.configure(false, file_.u8string());
  log_.write("Файл: \"%s\"", "a");
  EXPECT_FALSE(std::filesystem::exists(file_));

  log_.configure(true, file_.u8string());
  { std::ofstream(file_, std::ios::binary) << "old\n"; }
  // Takes away all write permission. The next write has to restore it and then append, keeping the
  // old line.
  std::filesystem::permissions(file_, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                          std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  log_.write("-added");
  EXPECT_EQ(contents(), "old\n\t\tadded\n");
}

TEST_F(OperationLogTest, AnUnopenableLogLosesTheEntryQuietly) {
  log_.configure(true, (folder_ / "missing-folder" / "log.txt").u8string());
  log_.write("-lost");
  // A missing folder is not created for the log, and the entry is dropped without an error to the
  // caller.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "missing-folder"));
  // The program-wide log is off until configured.
  common::log_message("-nothing");
}

}  // namespace
