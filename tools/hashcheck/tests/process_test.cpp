// The checker as a process of its own, natively and under Wine: the exit
// code, the console's text, the message boxes (scripted) and the files it
// leaves, one table of runs in one folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/test_folder.h"
#include "testing/windows_run.h"

#ifndef _WIN32
#include "testing/program_run.h"
#endif

namespace {

namespace fs = std::filesystem;

const char kMessage32[] = "This is message, length=32 bytes";
const char kMessage50[] = "Suppose the original message has length = 50 bytes";
const char kHash32[] = "2CEFC2F7B7BDC514E18EA57FA74FF357E7FA17D652C75F69CB1BE7893EDE48EB";
const char kHash50[] = "C3730C5CBCCACF915AC292676F21E8BD4EF75331D9405E5F1A61DC3130A65011";

struct CheckerRun {
  int code = -1;
  std::string out;    // UTF-8, line ends "\n"
  std::string boxes;  // the scripted boxes' log
};

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string utf8_as_1251(const std::string& utf8) {
  return platform::from_wide(platform::to_wide(utf8, platform::CodePage::utf8), platform::CodePage::cp1251);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs in `folder` as the current folder, with the boxes logged and
// answered from `answers`.
class CheckerRunner {
 public:
  explicit CheckerRunner(const fs::path& folder) : folder_(folder) {}

  CheckerRun operator()(const std::vector<std::wstring>& arguments, const std::string& input = "",
                 const std::string& answers = "", const std::wstring& program = L"") {
    const fs::path log = folder_ / "boxes.log";
    fs::remove(log);
    testing_support::EnvironmentScope environment;
    environment.set("ZARN_MESSAGE_BOX_LOG", log.wstring());
    environment.set("ZARN_MESSAGE_BOX_ANSWERS", std::wstring(answers.begin(), answers.end()));
    const fs::path saved = fs::current_path();
    fs::current_path(folder_);
    CheckerRun run;
    const std::wstring path = program.empty() ? default_program() : program;
#ifdef _WIN32
    const testing_support::WindowsRun done =
        testing_support::run_windows_program_with_input(path, arguments, input);
    run.code = static_cast<int>(done.code);
    run.out = platform::from_wide(platform::to_wide(done.output, platform::CodePage::cp866),
                                  platform::CodePage::utf8);
    for (std::size_t at; (at = run.out.find("\r\n")) != std::string::npos;) run.out.erase(at, 1);
#else
    environment.set("LC_ALL", L"C.UTF-8");
    std::vector<std::string> command = {platform::from_wide(path, platform::CodePage::utf8)};
    for (const std::wstring& argument : arguments)
      command.push_back(platform::from_wide(argument, platform::CodePage::utf8));
    const testing_support::ProgramRun done = testing_support::run_program_with_input(command, input, true);
    run.code = done.code;
    run.out = done.output;
#endif
    fs::current_path(saved);
    run.boxes = read_bytes(log);
    return run;
  }

  static std::wstring default_program() {
#ifdef _WIN32
    return platform::program_directory() + L"Valtrum.exe";
#else
    return platform::program_directory() + L"Valtrum";
#endif
  }

 private:
  fs::path folder_;
};

class CheckerProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    put(folder_ / "a.txt", kMessage32);
    put(folder_ / "b.txt", kMessage50);
  }
  struct Case {
    std::vector<std::wstring> arguments;
    int code;
    const char* output;
    const char* box;
  };
  template <std::size_t n>
  void check_runs(const Case (&cases)[n]) {
    for (const Case& c : cases) {
      const CheckerRun run = run_(c.arguments);
      EXPECT_EQ(run.code, c.code) << c.output;
      EXPECT_TRUE(contains(run.out, c.output)) << run.out;
      if (c.box != nullptr) {
        EXPECT_TRUE(contains(run.boxes, c.box)) << run.boxes;
      }
    }
  }

  testing_support::TestFolder folder_{"hashcheck-process"};
  CheckerRunner run_{folder_.path()};
};

const std::string kList = std::string("a.txt\t") + kHash32 + "\r\nb.txt\t" + kHash50 + "\r\n";

TEST_F(CheckerProcess, UsageAndOptionErrors) {
  const Case cases[] = {
      {{}, 100, "Nessory [options] [path+mask] [outfile]\n", nullptr},
      {{L"/help"}, 100, "Nessory.exe /check testfile.txt testfile2.txt\n", nullptr},
      {{L"/x"}, 100, "Ошибка! Неизвестный параметр: /x\nИспользуйте /help для помощи\n", nullptr},
      {{L"a", L"b", L"c"}, 100, "Ошибка! Неизвестный параметр: c\n", nullptr},
      {{L"/r", L"/l"}, 100, "Ошибка! Параметр /r не совместим с /l /t /f\n", nullptr},
      {{L"/t:x", L"/r"}, 100, "Ошибка! Параметр /r не совместим с /l /t /f\n", nullptr},
      {{L"*.none"}, 100, "Ошибка! Файлы не найдены (измените маску поиска)!\n", nullptr},
      {{L"/t:missing.lst"}, 2, "Ошибка! Не могу открыть файл: missing.lst\n", nullptr},
  };
  check_runs(cases);
}

TEST_F(CheckerProcess, PerFileUsageAndErrors) {
  const Case cases[] = {
      {{L"/calc", L"a.txt", L"/check"}, 100, "", "Nessory Версия 4.0. Не заданы параметры запуска\terror\t"},
      {{L"/CALC", L"/h2", L"a.txt"}, 100, "", "Не заданы или ошибочны параметры запуска."},
      {{L"/check"}, 1, "", "Nessory Версия 4.0. Ошибка\terror\tОшибка! Не заданы имена файлов!\\n\n"},
      {{L"/calc", L"none.txt"}, 1, "", "Ошибка! Не могу открыть файл!\\nИмя файла: none.txt\n"},
  };
  check_runs(cases);
}

// /calc writes the byte form alone; /check is silent when it matches,
// /info says so, and a changed file is reported either way.
TEST_F(CheckerProcess, PerFileMode) {
  CheckerRun run = run_({L"/calc", L"a.txt", L"b.txt"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(read_bytes(folder_ / "a.txt.hsh"), kHash32);
  EXPECT_EQ(read_bytes(folder_ / "b.txt.hsh"), kHash50);
  EXPECT_EQ(run.boxes, "");

  run = run_({L"/check", L"a.txt", L"b.txt"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.boxes, "");
  run = run_({L"/info", L"a.txt"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.boxes,
            "Nessory Версия 4.0, результат проверки хэша\tinformation\tХэш файла верен. Файл не был искажен.\\n"
            "Имя файла: a.txt\n");

  put(folder_ / "b.txt", std::string(kMessage50) + " ");
  run = run_({L"/check", L"a.txt", L"b.txt"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.boxes, "Nessory Версия 4.0. Ошибка\terror\tОшибка! Хэш файла не верен! Файл искажен!\\nИмя файла: b.txt\n");

  put(folder_ / "a.txt.hsh", std::string(kHash32).substr(0, 63));
  run = run_({L"/check", L"a.txt"});
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(contains(run.boxes, "Ошибка! Не могу прочитать файл!\\nИмя файла: a.txt.hsh\n")) << run.boxes;
  run = run_({L"/check", L"c.txt"});
  EXPECT_TRUE(contains(run.boxes, "Ошибка! Не могу открыть файл!\\nИмя файла: c.txt\n")) << run.boxes;

  // A folder is no file: reported, nothing written beside it.
  fs::create_directory(folder_ / "dir");
  run = run_({L"/calc", L"dir"});
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(contains(run.boxes, "Ошибка! Не могу открыть файл!\\nИмя файла: dir\n")) << run.boxes;
  EXPECT_FALSE(fs::exists(folder_ / "dir.hsh"));
}

// The program started by a quoted path with blanks; names in quotes.
TEST_F(CheckerProcess, QuotedProgramPathWithBlanks) {
  fs::create_directory(folder_ / "my tools");
  const fs::path copy = folder_ / "my tools" / fs::path(CheckerRunner::default_program()).filename();
  fs::copy_file(fs::path(CheckerRunner::default_program()), copy);
  put(folder_ / "a b.txt", kMessage32);
  const CheckerRun run = run_({L"/calc", L"a b.txt"}, "", "", copy.wstring());
  EXPECT_EQ(run.code, 0) << run.boxes;
  EXPECT_EQ(read_bytes(folder_ / "a b.txt.hsh"), kHash32);
}

// Lists: written, checked, changed, the outfile never hashed into itself.
TEST_F(CheckerProcess, ListsAndOutfiles) {
  CheckerRun run = run_({L"*.*", L"out.lst"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(contains(run.out, "Создан файл: out.lst\n"));
  const std::string& list = kList;
  EXPECT_EQ(read_bytes(folder_ / "out.lst"), list);

  // Another spelling of the same outfile is still left out.
  run = run_({L"*.*", L"./out.lst"}, "y");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(contains(run.out, "Файл ./out.lst уже существует!\nПерезаписать? (Y/N): "));
  EXPECT_EQ(read_bytes(folder_ / "out.lst"), list);
#ifdef _WIN32
  run = run_({L"*.*", L"OUT.LST"}, "Y");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(read_bytes(folder_ / "out.lst"), list);
#endif

  // Anything but Y or y keeps the file.
  run = run_({L"*.txt", L"out.lst"}, "n");
  EXPECT_EQ(run.code, 100);
  run = run_({L"*.txt", L"out.lst"}, "");
  EXPECT_EQ(run.code, 100);
  EXPECT_EQ(read_bytes(folder_ / "out.lst"), list);
}

TEST_F(CheckerProcess, ListChecks) {
  put(folder_ / "out.lst", kList);
  CheckerRun run = run_({L"/t:out.lst"});
  EXPECT_EQ(run.code, 0) << run.out << run.boxes;
  EXPECT_EQ(run.boxes, "");

  // The last line without its line end keeps its last character.
  put(folder_ / "bare.lst", std::string("a.txt\t") + kHash32);
  EXPECT_EQ(run_({L"/t:bare.lst"}).code, 0);

  // A change, then a missing file; "n" ends the check at the first box.
  put(folder_ / "a.txt", std::string(kMessage32) + "!");
  run = run_({L"/t:out.lst", L"report.txt"}, "", "yy");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.boxes,
            "Nessory Версия 4.0, результат проверки хэша\terror\tОшибка! Хэш файла не верен! Файл искажен!\\n"
            "Имя файла: a.txt\\n\\nПродолжать проверку?\n");
  EXPECT_EQ(read_bytes(folder_ / "report.txt"),
            utf8_as_1251("Ошибка! Хэш файла не верен! Файл искажен! Имя файла: a.txt\r\n"
                         "Ошибка! Не все файлы были обработаны правильно!\r\n"));
  EXPECT_TRUE(contains(run.out, "Ошибка! Не все файлы были обработаны правильно!\n"));

  put(folder_ / "two.lst", "a.txt\tBAD\r\nb.txt\r\n");
  run = run_({L"/t:two.lst"}, "", "n");
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(std::count(run.boxes.begin(), run.boxes.end(), '\n'), 1);
  EXPECT_TRUE(contains(run.boxes, "Ошибка! Хэш файла не найден\\nили неправильный формат хранения хэша!\\n"
                                  "Имя файла: a.txt\\n\\nПродолжать проверку?"));

  // A name in the list that names nothing.
  put(folder_ / "gone.lst", "gone.txt\r\n");
  run = run_({L"/l:gone.lst"});
  EXPECT_EQ(run.code, 2);
  EXPECT_TRUE(contains(run.out, "Ошибка! Файл не найден или слишком большой размер файла: gone.txt\n"));
}

// Word-form lists are read only with /p1; the stream line's form too.
TEST_F(CheckerProcess, WordForm) {
  CheckerRun run = run_({L"/h0", L"/p1", L"*.txt", L"w.lst"});
  ASSERT_EQ(run.code, 0);
  EXPECT_EQ(read_bytes(folder_ / "w.lst"),
            "a.txt\tFAFF 37A6 15A8 1669 1CFF 3EF8 B68C A247 E095 25F3 9F81 1983 2EB8 1975 D366 C4B1\r\n"
            "b.txt\t0852 F562 3B89 DD57 AEB4 781F E54D F14E EAFB C135 0613 763A 0D77 0AA6 57BA 1A47\r\n");
  EXPECT_EQ(run_({L"/t:w.lst", L"/h0", L"/p1"}).code, 0);
  run = run_({L"/t:w.lst", L"/h0"}, "", "yy");
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(std::count(run.boxes.begin(), run.boxes.end(), '\n'), 2);

  // The console's word form: a blank after every word.
  run = run_({L"/p1", L"/h0", L"a.txt"});
  EXPECT_EQ(run.out, "a.txt\nFAFF 37A6 15A8 1669 1CFF 3EF8 B68C A247 E095 25F3 9F81 1983 2EB8 1975 D366 C4B1 \n");

  // /p1 alone hashes every file of the current folder.
  run = run_({L"/p1"});
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(contains(run.out, "w.lst\n")) << run.out;
}

TEST_F(CheckerProcess, StreamLines) {
  CheckerRun run = run_({L"/m", L"/p1", L"*.txt", L"s.lst"});
  ASSERT_EQ(run.code, 0);
  const std::string stream = read_bytes(folder_ / "s.lst");
  const std::string last = stream.substr(stream.rfind("\r\n", stream.size() - 3) + 2);
  EXPECT_EQ(last.size(), 92u + 2);
  EXPECT_EQ(stream.substr(0, 14), "a.txt\r\nb.txt\r\n");
  EXPECT_EQ(run_({L"/f:s.lst", L"/p1"}).code, 0);
  run = run_({L"/f:s.lst"});
  EXPECT_EQ(run.code, 3);
  EXPECT_TRUE(contains(run.boxes, "Ошибка!\\nНеправильный формат строки хэша в списке файлов!")) << run.boxes;

  // Under /l and /t the stream line is a name like any other.
  run = run_({L"/t:s.lst", L"/p1"}, "", "y");
  EXPECT_EQ(run.code, 2);
  EXPECT_TRUE(contains(run.boxes, "Ошибка! Не могу открыть файл : Полный хэш = ")) << run.boxes;
  EXPECT_EQ(run_({L"/l:s.lst"}).code, 2);
}

TEST_F(CheckerProcess, StreamOfFilesIsTheirConcatenation) {
  ASSERT_EQ(run_({L"/m", L"/p1", L"*.txt", L"s.lst"}).code, 0);
  CheckerRun run;
  // The stream over a, b is the hash of a followed by b; a change fails it.
  put(folder_ / "ab.bin", std::string(kMessage32) + kMessage50);
  run = run_({L"/m", L"*.txt"});
  const CheckerRun whole = run_({L"ab.bin"});
  EXPECT_EQ(run.out.substr(run.out.size() - 65), whole.out.substr(whole.out.size() - 65));
  put(folder_ / "b.txt", "changed");
  run = run_({L"/f:s.lst", L"/p1"});
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(contains(run.boxes, "\terror\tОшибка! Потоковый хэш файлов неверен!\n")) << run.boxes;
}

// /r enters every subfolder not starting with ".", whether or not its name
// matches the mask; records sort by their relative paths.
TEST_F(CheckerProcess, RecursionAndNames) {
  fs::create_directories(folder_ / "bin" / "deep");
  fs::create_directories(folder_ / ".hidden");
  put(folder_ / "bin" / "x.txt", "x");
  put(folder_ / "bin" / "deep" / "y.txt", "y");
  put(folder_ / ".hidden" / "z.txt", "z");
  put(folder_.path() / fs::u8path("Отчёт.txt"), "r");
  CheckerRun run = run_({L"/r", L"*.txt", L"r.lst"});
  ASSERT_EQ(run.code, 0) << run.out;
  std::vector<std::string> names;
  std::istringstream lines(read_bytes(folder_ / "r.lst"));
  for (std::string line; std::getline(lines, line);) names.push_back(line.substr(0, line.find('\t')));
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "bin\\deep\\y.txt", "bin\\x.txt",
                                             utf8_as_1251("Отчёт.txt")}));
  // The list's '\' and its 1251 names are read back on every system.
  EXPECT_EQ(run_({L"/t:r.lst"}).code, 0);
  // Redirected output gets no percentages.
  EXPECT_FALSE(contains(run_({L"/r", L"*.txt"}).out, "\b"));
}

// A name 1251 cannot hold would be mangled in a list: never hashed,
// reported as a file that cannot be opened.
TEST_F(CheckerProcess, NameOutside1251IsUnopenable) {
  put(folder_.path() / fs::u8path("日本.txt"), "x");
  const CheckerRun run = run_({L"*.txt", L"out.lst"});
  EXPECT_EQ(run.code, 2);
  EXPECT_TRUE(contains(run.out, "Ошибка! Не все файлы были учтены!\n")) << run.out;
  EXPECT_EQ(read_bytes(folder_ / "out.lst"),
            kList + "?" + "?" + ".txt\t" + utf8_as_1251("- ошибка при открытии файла\r\nОшибка! Не все файлы были учтены!\r\n"));
}

// A dot for every 100 records found, and a line end after them.
TEST_F(CheckerProcess, DotsPerHundredRecords) {
  fs::create_directory(folder_ / "many");
  for (int i = 0; i < 201; ++i) put(folder_ / "many" / ("f" + std::to_string(i)), "");
  const CheckerRun run = run_({L"many\\*.*", L"many.lst"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "..\nСоздан файл: many.lst\n");
}

#ifndef _WIN32
// A read that fails (the process's own memory file fails at offset 0) is
// no end of file: the file is reported as not opened, no hash printed.
TEST_F(CheckerProcess, ReadErrorIsNoEndOfFile) {
  const CheckerRun run = run_({L"/proc/self/mem"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.out, "/proc/self/mem\nОшибка! Не могу открыть файл : /proc/self/mem\nОшибка! Не все файлы были учтены!\n");
}
#endif

}  // namespace
