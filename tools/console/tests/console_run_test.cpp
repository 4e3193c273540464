/*
 * Feeds whole command lines to console::run and compares the exit code, the handlers called and
 * the exact text printed after the banner. The fixture supplies settings from a test registry, a
 * scripted console in place of keyboard and screen, and handlers that record their calls and
 * return preset codes. Output and calls pile up across runs, so a test that runs twice replaces or
 * clears them in between. The later tests call smaller functions directly: settings derivation,
 * the mapping of codes to process status, and the file checks on real files.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "tools/console/command_line.h"
#include "tools/console/exit_codes.h"
#include "tools/console/file_checks.h"

namespace {

using console_test::banner;
using Calls = std::vector<std::string>;

// The order of members matters: registry_ is built from folder_.path(), so folder_ must be
// declared before it, and is destroyed after it.
class ConsoleRun : public ::testing::Test {
 protected:
  testing_support::TestFolder folder_{"console"};
  testing_support::SettingsRegistry registry_{folder_.path()};
  console_test::ScriptedConsole io_;
  console_test::RecordingHandlers recorded_;

  // Each test starts with a complete set of required settings. A test that calls registry_.clear()
  // has to put them back itself, or the run ends with 1111.
  void SetUp() override { console_test::put_required_settings(registry_); }

  // The handler table is taken from recorded_ at each call, so results must be set, and a fresh
  // recorder assigned, before run() is called.
  int run(const std::vector<std::string>& arguments) {
    const console::ModeHandlers table = recorded_.table();
    return console::run(arguments, io_, table);
  }
  // The output after the banner.
  std::string after_banner() const {
    // This is EXPECT and not ASSERT because a fatal assertion can only stand in a function
    // returning void. A wrong banner is reported and the test goes on.
    EXPECT_EQ(io_.output.compare(0, std::strlen(banner), banner), 0);
    // The min keeps substr from throwing when the output is shorter than the banner; the result is
    // then an empty string.
    return io_.output.substr(std::min(io_.output.size(), std::strlen(banner)));
  }
};

// The default number in the /p line depends on the settings. This text is for slot 1; with a
// certificate setting of "N 5" the same line says N=5, which the help test further down looks for.
const std::string help_with_base_1 =
    "QUILLMARK [options] [File] \n\tOptions:\n"
    "\t/s   - подписывание ЭП заданных файлов;\n"
    "\t/p[=N]   - проверить подписи для заданных файлов\n"
    "\t   при проверке использовать БОК номер N (по умолчанию N=1);\n\n"
    "\t/e[=N]   - удалить все [ N последних ] ЭП из файла;\n"
    "\t/n   - определить число подписей под файлом;\n"
    "\t/c[=N]  - шифрование файлов [ в адрес абонента N ];\n"
    "\t/d   - расшифрование файлов;\n"
    "\t/b <ключ*.key> <база> - зарегистрировать открытый ключ в базе БОК;\n"
    "\t/bs <ключ*.key> <база> - зарегистрировать открытый ключ в базе БОК и\n"
    "\t   переподписать базу подписью (администратора);\n"
    "\t/h   - печать данной заставки;\n"
    "\nПримеры:  QUILLMARK /s *.txt - подписать все файлы с расширением .txt\n"
    "  QUILLMARK /bs *.key sign.dat - собирает из всех файлов находящихся в текущем\n"
    "\t   каталоге базу БОК и подписывает базу подписью (администратора)\n"
    "  QUILLMARK /p *.txt - проверить подписи всех файлов с расширением .txt\n"
    "  QUILLMARK /s /c *.txt - подписать и зашифровать все файлы с расширением .txt\n"
    "  QUILLMARK /dpe *.txt - расшифровать, проверить и удалить подписи файлов .txt\n"
    "\n";

// The command line's cases: what runs, the code, and what is printed after
// the banner.
TEST_F(ConsoleRun, CommandLineCases) {
  // One command line and what it must give. results maps a mode letter to the code its recorded
  // handler returns; letters left out return 0. calls is the full order of handler calls, the
  // "open" and key steps included.
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::map<char, int> results;
    int code;
    Calls calls;
    std::string output;
  };
  // Errors in the command line end with 100 before "open", so their calls stay empty. Otherwise
  // "open" comes first, then a key if a mode needs one, once for the whole queue, then the letters
  // in the order given. The plan is printed for two or more letters and left out for one. A code
  // of 0 prints no code line, and neither does help with 11. A count returned by /e or /n becomes
  // the exit code: 3 deleted signatures give 3.
  const std::vector<Case> cases = {
      {"no arguments: help, no code line", {}, {}, 11, {}, help_with_base_1},
      {"/h stops reading at once", {"/h", "/x"}, {}, 11, {}, help_with_base_1},
      {"/s without a file", {"/s"}, {}, 100, {}, "Ошибка в параметрах. Не задано имя файла!\nКод возврата = 100"},
      {"a file without a mode", {"a.txt"}, {}, 100, {},
       "Ошибка в параметрах. Не задан режим обработки файла!\nКод возврата = 100"},
      {"one switch, three letters; the last is /e, whose count is the code",
       {"/dpe", "a.txt"},
       {{'e', 3}},
       3,
       {"open", "crypt key", "d", "p", "e"},
       "Режим обработки для \"a.txt\" :\n  1) /d - расшифровать файл;\n  2) /p - проверить ЭП;\n"
       "  3) /e - удалить ЭП, не более 10 штук;\n\n\nКод возврата = 3"},
      {"three switches, the same queue",
       {"/d", "-p", "/e", "a.txt"},
       {},
       0,
       {"open", "crypt key", "d", "p", "e"},
       "Режим обработки для \"a.txt\" :\n  1) /d - расшифровать файл;\n  2) /p - проверить ЭП;\n"
       "  3) /e - удалить ЭП, не более 10 штук;\n\n"},
      {"/p=15", {"/p=15", "a.txt"}, {}, 100, {},
       "Ошибка! Номер должен быть от 1 до 14\nСтрока аргументов: /p=15\nКод возврата = 100"},
      {"/p=0 after other letters", {"/sp=0", "a.txt"}, {}, 100, {},
       "Ошибка! Номер должен быть от 1 до 14\nСтрока аргументов: /p=0\nКод возврата = 100"},
      {"/p=3x checks, the x ignored", {"/p=3x", "a.txt"}, {}, 0, {"open", "p"}, ""},
      {"an unknown letter", {"/sx", "a.txt"}, {}, 100, {}, "Ошибка! Нет такого параметра /x\nКод возврата = 100"},
      {"/e=2 and /c=7 in the plan; /c loads the network key",
       {"/c=7", "/e=2", "a.txt"},
       {},
       0,
       {"open", "crypt key", "c", "e"},
       "Режим обработки для \"a.txt\" :\n  1) /c - зашифровать файл в адрес абонента 7;\n"
       "  2) /e - удалить ЭП, не более 2 штук;\n\n"},
      {"/n alone counts at most 10: its count is the code", {"/n", "a.txt"}, {{'n', 5}}, 5, {"open", "n"},
       "\nКод возврата = 5"},
      {"two file arguments with /s", {"/s", "a.txt", "b.txt"}, {}, 100, {},
       "Ошибка в параметрах a.txt и b.txt - одновременно задать нельзя\nКод возврата = 100"},
      {"quotes are removed", {"/s", "\"my file.txt\""}, {}, 0, {"open", "sign key", "s"}, ""},
      {"an empty file argument is every file", {"/s", "\"\""}, {}, 0, {"open", "sign key", "s"}, ""},
      {"/bs: b then s, one plan line",
       {"/bs", "keys*.key", "sign.dat"},
       {},
       0,
       {"open", "sign key", "b", "s"},
       "Режим обработки для \"sign.dat\" :\n  1) /bs - зарегистрировать в БОК \"sign.dat\"\n"
       "      отдельные открытые ключи \"keys*.key\"\n      и подписать БОК ЭП администратора;\n\n"},
      {"/a with one key file and no base mask",
       {"/a", "/s", "publ.key", "certs.dat"},
       {},
       0,
       {"open", "sign key", "a", "s"},
       "Режим обработки для \"certs.dat\" :\n  1) /b - зарегистрировать в БОК \"certs.dat\" сертификат ТРЕВС "
       "\"publ.key\";\n  2) /s - подписать файл;\n\n"},
      {"/b with only the base: the key files are missing",
       {"/b", "/n", "base.dat"},
       {},
       0,
       {"open", "b", "n"},
       "Режим обработки для \"base.dat\" :\n  1) /b - зарегистрировать в БОК \"base.dat\" открытый ключ "
       "\"<НЕ ЗАДАНЫ>\";\n  2) /n - определить количество ЭП под файлом;\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both are replaced for every case, since the output and the calls of the case before would
    // otherwise be compared again.
    io_ = console_test::ScriptedConsole{};
    recorded_ = console_test::RecordingHandlers{};
    // This comes after the reset, which would wipe the preset results.
    recorded_.results = c.results;
    EXPECT_EQ(run(c.arguments), c.code);
    EXPECT_EQ(recorded_.calls, c.calls);
    EXPECT_EQ(after_banner(), c.output);
  }
}

TEST_F(ConsoleRun, TheHundredAndFirstLetterEndsTheRun) {
  // The limit is on letters and not on arguments: one switch with a hundred letters is still
  // accepted, and each n returns 0.
  EXPECT_EQ(run({"/" + std::string(100, 'n'), "a.txt"}), 10 * 0);  // 100 letters run
  // One "open" and a hundred "n". The /n mode needs no key, so no key step is counted.
  EXPECT_EQ(recorded_.calls.size(), 101u);
  io_ = console_test::ScriptedConsole{};
  recorded_ = console_test::RecordingHandlers{};
  // The /s is the 101st letter although it stands in a switch of its own, so letters are counted
  // across switches. The run is refused before "open" and none of the first hundred is carried
  // out.
  EXPECT_EQ(run({"/" + std::string(100, 'n'), "/s", "a.txt"}), 100);
  EXPECT_TRUE(recorded_.calls.empty());
  EXPECT_EQ(after_banner(), "Слишком много параметров в списке!\nКод возврата = 100");
}

// When a letter fails and others are still queued, the rest are dropped and the user gets ten
// seconds to read the message. The exit code stays that of the failed letter.
TEST_F(ConsoleRun, AFailingModeCountsDownWhileLettersRemain) {
  recorded_.results = {{'s', 47}};
  EXPECT_EQ(run({"/s", "/p", "a.txt"}), 47);
  // No "p" here: the failure of /s keeps the later letter from running.
  EXPECT_EQ(recorded_.calls, (Calls{"open", "sign key", "s"}));
  std::string expected =
      "Режим обработки для \"a.txt\" :\n  1) /s - подписать файл;\n  2) /p - проверить ЭП;\n\n"
      "В связи с возникновением ошибки номер 47 обработка файла выполнена не полностью!\n"
      "Нажмите ESC для выхода из программы или ждите 10 секунд...\n";
  // Each step returns to the start of the line and overwrites the number before it. The space
  // after the digit is needed when "9 " follows "10 ", or the old 0 would stay on the screen. The
  // last "\r  " blanks the line.
  for (int left = 10; left >= 1; --left) expected += "\r" + std::to_string(left) + " ";
  expected += "\r  \n\nКод возврата = 47";
  EXPECT_EQ(after_banner(), expected);
  // It pauses between polls: 10 s of 50 ms pauses.
  EXPECT_EQ(io_.pauses, 200);
}

TEST_F(ConsoleRun, EscapeEndsTheCountdownAtOnceOtherKeysDoNot) {
  recorded_.results = {{'s', 47}};
  // Each key is paired with the clock value at which it arrives. The 'x' at 1002 is read and
  // ignored; ESC one step later ends the wait.
  io_.keys = {{1002, 'x'}, {1003, console::key_escape}};
  EXPECT_EQ(run({"/sp", "a.txt"}), 47);
  EXPECT_EQ(recorded_.calls, (Calls{"open", "sign key", "s"}));
  const std::string out = after_banner();
  // The countdown shows 10, 9, 8 and 7 and then goes straight to the blanking and the code line,
  // so 6 to 1 are never printed. The code is still 47.
  EXPECT_NE(out.find("\r10 \r9 \r8 \r7 \r  \n\nКод возврата = 47"), std::string::npos) << out;
  // A failure of the last letter ends without a countdown.
  io_ = console_test::ScriptedConsole{};
  // The recorder is kept here and only its calls and results are changed, which serves as well as
  // a new one.
  recorded_.calls.clear();
  // Now /s succeeds and /p, the last letter, fails. Nothing is left undone, so there is nothing to
  // warn about.
  recorded_.results = {{'p', 2}};
  EXPECT_EQ(run({"/sp", "a.txt"}), 2);
  EXPECT_EQ(after_banner().find("ESC"), std::string::npos);
}

TEST_F(ConsoleRun, AMissingSettingEndsWith1111AndItsNewName) {
  // old_name is the value's name in the registry, line the whole text printed for it. The messages
  // use the other name, and two of the four end without an exclamation mark, so they are compared
  // in full.
  struct Case {
    const char* old_name;
    std::string line;
  };
  const Case cases[] = {
      {"dev_sys", "Не могу прочитать параметр fileSignSKey из реестра!\n"},
      {"tm_gkuz", "Не могу прочитать параметр intGkuzDevice из реестра!\n"},
      {"sys_key2", "Не могу прочитать параметр fileSignPKBase2 из реестра\n"},
      {"numof_sign", "Не могу прочитать параметр intNumofSignsToCheck из реестра\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_name);
    // The settings are rebuilt for every case, or the wrong type planted by the case before would
    // be reported first.
    registry_.clear();
    console_test::put_required_settings(registry_);
    // The same value as a number is the wrong type: the setting is missing.
    registry_.machine(c.old_name, testing_support::number_value(1));
    // These two settings are numbers, so the number just written would be accepted. Text takes its
    // place to make the type wrong for them too.
    if (std::string(c.old_name) == "tm_gkuz" || std::string(c.old_name) == "numof_sign")
      registry_.machine(c.old_name, testing_support::text_value("1"));
    io_ = console_test::ScriptedConsole{};
    // The line with the return code is not printed in this case: the output ends with the message
    // about the setting.
    EXPECT_EQ(run({"/s", "a.txt"}), 1111);
    EXPECT_EQ(after_banner(), c.line);
    // The recorder is not reset in the loop, so this also shows that no earlier case reached a
    // handler.
    EXPECT_TRUE(recorded_.calls.empty());
  }
}

TEST_F(ConsoleRun, LogFileIsRequiredOnlyWhenLogging) {
  registry_.machine("log_use", testing_support::number_value(1));
  registry_.clear();
  console_test::put_required_settings(registry_);
  EXPECT_EQ(run({"/h"}), 11);  // log_use 0, log_file present
  registry_.clear();
  console_test::put_required_settings(registry_);
  registry_.machine("log_use", testing_support::number_value(1));
  // A number where text is expected counts as missing, as in the test above. With log_use at 1
  // that is now an error.
  registry_.machine("log_file", testing_support::number_value(1));
  io_ = console_test::ScriptedConsole{};
  // Even /h ends with 1111, so the settings are read before the help is shown.
  EXPECT_EQ(run({"/h"}), 1111);
  EXPECT_EQ(after_banner(), "Не могу прочитать параметр fileLog из реестра!\n");
}

// The walk lists the matches first: files a mode writes beside them under
// "*.*" are never met by the same walk.
TEST_F(ConsoleRun, TheWalkMeetsEachMatchOnceInNameOrder) {
  std::filesystem::create_directory(folder_ / "files");
  // The files are created out of order, and "C.txt" would come first in plain byte order. The
  // expected a, b, C therefore shows a sorting that ignores case.
  for (const char* name : {"b.txt", "a.txt", "C.txt"}) std::ofstream(folder_ / "files" / name) << name;
  std::vector<std::string> met;
  console::ModeHandlers table = recorded_.table();
  // The recorded handler for /s is replaced by one that really walks the mask, while the other
  // steps stay recorded.
  table.modes['s'] = [&met](console::Tool& tool) {
    tool.walk_mask(tool.line.file, [&met](const std::string& path) {
      met.push_back(path);
      // Every visit creates a new file that "*.*" matches as well. A walk that read the folder as
      // it went could meet "a.txt.sgn"; the list made beforehand can't contain it.
      std::FILE* beside = platform::open_file(platform::to_wide(path + ".sgn", platform::CodePage::utf8), "wb");
      // ASSERT works inside this lambda because it returns nothing. It leaves the lambda only, and
      // the walk goes on to the next file.
      ASSERT_NE(beside, nullptr);
      std::fclose(beside);
    });
    return 0;
  };
  // Relative: on Linux an argument that starts with '/' is a switch.
  const std::string prefix = folder_.path().filename().u8string() + "\\files\\";
  EXPECT_EQ(console::run({"/s", prefix + "*.*"}, io_, table), 0);
  EXPECT_EQ(met, (std::vector<std::string>{prefix + "a.txt", prefix + "b.txt", prefix + "C.txt"}));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "files" / "b.txt.sgn"));

  io_ = console_test::ScriptedConsole{};
  // The handler returns 0 here too, so 12 doesn't come from its return value: a mask without a
  // match decides the code of the run.
  EXPECT_EQ(console::run({"/s", prefix + "*.none"}, io_, table), 12);
  EXPECT_EQ(after_banner(), "Файл \"" + prefix + "*.none\" не найден\nКод возврата = 12");
}

// The table is the program's own with one mode taken out. The output holds only the message on /c
// and the code line, and says nothing of a.txt, which was never created.
TEST_F(ConsoleRun, ModesWithoutAHandlerEndBeforeTheContext) {
  console::ModeHandlers partial = console::built_handlers();
  partial.modes.erase('c');
  EXPECT_EQ(console::run({"/c", "a.txt"}, io_, partial), 100);
  EXPECT_EQ(after_banner(), "Режим /c в этой сборке программы еще не работает\n\nКод возврата = 100");
}

TEST(ConsoleSettings, DerivedValues) {
  console::ToolSettings s;
  s.dll_path = "C:\\Quillmark\\zarn_adm.dll";
  s.sertif_def = "N 5";
  s.dev_sys = "a:\\keys\\sign.key";
  s.tm_gkuz = 1;
  s.cry_dir_ext = "C:\\Out";
  s.decry_dir_ext = "C:\\In\\";
  s.use_stop_list = 1;
  s.stop_list = "N 3";
  s.sertif_crl = "N 0";
  // Slots are numbered from 1 in the settings and from 0 in the array: sys_key[2] holds "base3".
  // The names make a mistake by one visible in the checks below.
  for (int i = 0; i < console::base_slot_count; ++i) s.sys_key[i] = "base" + std::to_string(i + 1);
  // The same structure is derived again further down after a few fields change, so each pass must
  // replace what the pass before worked out.
  console::derive_settings(s);
  EXPECT_EQ(s.dll_folder, "C:\\Quillmark\\");
  // "N 5" becomes index 4.
  EXPECT_EQ(s.signer_base_slot, 4);
  EXPECT_EQ(s.gk_db3, "a:\\keys\\gk.db3");
  EXPECT_EQ(s.uz_db3, "a:\\keys\\uz.db3");
  // A missing separator is added at the end of the folder; "C:\In\", which has one, doesn't get a
  // second.
  EXPECT_EQ(s.cry_dir_ext, "C:\\Out\\");
  EXPECT_EQ(s.decry_dir_ext, "C:\\In\\");
  // "N 3" is looked up in the slots, index 2, and gives that slot's path.
  EXPECT_EQ(s.stop_list_path, "base3");
  EXPECT_EQ(s.stop_list_signers_path, "");

  struct Slot {
    const char* text;
    int number;
  };
  // The number after "N " is read up to the first character that isn't a digit, so "N 7z" is 7.
  // Without a number the result is 1. The range isn't checked at this point: 15 and -2 come back
  // as they are, and a number too big for an int stops at 2147483647.
  for (const Slot& slot : {Slot{"N 1", 1}, Slot{"N 14", 14}, Slot{"N 15", 15}, Slot{"N x", 1}, Slot{"N", 1},
                           Slot{"", 1}, Slot{"N -2", -2}, Slot{"N 7z", 7}, Slot{"N 99999999999", 2147483647}})
    EXPECT_EQ(console::slot_number(slot.text), slot.number) << slot.text;
  // Outside 1..14 the signer's base is slot 1.
  s.sertif_def = "N 15";
  console::derive_settings(s);
  EXPECT_EQ(s.signer_base_slot, 0);
  // Without a separator the folder is the whole value, and the main key's
  // files are bare names.
  s.dll_path = "zarn_adm.dll";
  s.dev_sys = "sign.key";
  console::derive_settings(s);
  EXPECT_EQ(s.dll_folder, "zarn_adm.dll");
  EXPECT_EQ(s.gk_db3, "gk.db3");
  // With the key on a carrier the settings' main-key paths stay.
  s.tm_use = 1;
  s.gk_db3 = "a:\\gk.db3";
  console::derive_settings(s);
  // dev_sys is still "sign.key", so working the path out again would have given the bare "gk.db3".
  EXPECT_EQ(s.gk_db3, "a:\\gk.db3");
}

TEST_F(ConsoleRun, HelpShowsTheSignersBaseWhenSigningWithCertificates) {
  registry_.machine("use_sertif", testing_support::number_value(1));
  registry_.machine("sertif_def", testing_support::text_value("N 5"));
  EXPECT_EQ(run({"/h"}), 11);
  EXPECT_NE(after_banner().find("(по умолчанию N=5)"), std::string::npos);
  // /p then checks with slot 5; /b clears the certificate setting for the run.
  console::ModeHandlers table = recorded_.table();
  // -1 is no slot, so the check below also fails if the handler never runs.
  int slot = -1;
  table.modes['p'] = [&slot](console::Tool& tool) {
    slot = tool.line.base_slot;
    return 0;
  };
  io_ = console_test::ScriptedConsole{};
  EXPECT_EQ(console::run({"/p", "a.txt"}, io_, table), 0);
  EXPECT_EQ(slot, 4);
  io_ = console_test::ScriptedConsole{};
  // /b takes two file arguments: the key file, then the base, which /p checks as well.
  EXPECT_EQ(console::run({"/b", "/p", "k.key", "a.dat"}, io_, table), 0);
  // The variable still held 4 from the run before, so 0 shows that the handler ran again with the
  // first slot.
  EXPECT_EQ(slot, 0);
}

// A Linux process status has only eight bits. Passed on unchanged, 1111 would arrive as 87 and 300
// as 44, so larger codes are mapped to values of their own or to 255.
TEST(ConsoleExitStatus, LinuxKeepsEightBits) {
  struct Case {
    int code;
    int linux_status;
  };
  // Codes up to 199 stay. 300 to 338 move down by 100, so 338 becomes 238. 1111, 11110 and 11112
  // have fixed values from 250 up, and the other codes here, 200, 299, 339, 11113 and -1, become
  // 255.
  const Case cases[] = {{0, 0},       {3, 3},       {199, 199},   {200, 255},   {299, 255},   {300, 200},
                        {338, 238},   {339, 255},   {1111, 250},  {11110, 251}, {11112, 253}, {11113, 255},
                        {-1, 255},    {100, 100}};
  for (const Case& c : cases) {
#ifdef _WIN32
    // On Windows the code is passed on whole, since a process there can end with a 32-bit value.
    EXPECT_EQ(console::process_exit_status(c.code), c.code);
#else
    EXPECT_EQ(console::process_exit_status(c.code), c.linux_status) << c.code;
#endif
  }
}

}  // namespace

namespace {

TEST(ConsoleFileChecks, OpenableSizeAndReadOnly) {
  testing_support::TestFolder folder("checks");
  const std::filesystem::path file = folder / "a b.txt";
  std::ofstream(file, std::ios::binary) << "12345";
  // The path is relative and uses a backslash, as a user would type it, and the name has a space
  // in it.
  const std::string path = folder.path().filename().u8string() + "\\a b.txt";
  EXPECT_EQ(console::file_openable(path), 0);
  EXPECT_EQ(console::file_size(path), 5);
  EXPECT_EQ(console::file_openable(path + ".none"), 46);
  // -1 can't be mistaken for a real size, and it stands both for a missing file and, below, for
  // one that can't be written to.
  EXPECT_EQ(console::file_size(path + ".none"), -1);
  // Read-only: readable, but no size until it is made writable.
  std::filesystem::permissions(file, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  EXPECT_EQ(console::file_openable(path), 0);
  // Root (Wine's too) writes to read-only files regardless.
  std::FILE* probe = platform::open_file(file.wstring(), "rb+");
  const bool writes_anyway = probe != nullptr;
  if (probe != nullptr) std::fclose(probe);
  if (!writes_anyway) {
    EXPECT_EQ(console::file_size(path), -1);
  }
  // Once the file is writable its size can be read again, and the content hasn't changed.
  console::clear_read_only(path);
  EXPECT_EQ(console::file_size(path), 5);
}

}  // namespace
