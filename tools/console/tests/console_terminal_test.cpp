// The tool's prompts on a real terminal (a pseudo-terminal it has as its
// controlling one): keys typed one by one once it reads them, the terminal
// put back however the run ends, an arrow key that is no ESC, and the
// random generator's key made or given up in a process of its own.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "console_modes_fixture.h"
#include "console_typing.h"
#include "platform/codepage.h"
#include "platform/library.h"

namespace {

namespace fs = std::filesystem;
using console_test::key_set;
using console_test::run_on_terminal;
using console_test::TerminalRun;

class ConsoleTerminal : public console_test::ModesTest {
 protected:
  void SetUp() override {
    ModesTest::SetUp();
    environment_.set("LC_ALL", L"C.UTF-8");
    make("a.txt", "на терминале");
  }
  testing_support::EnvironmentScope environment_;
};

TEST_F(ConsoleTerminal, PasswordTypedOnTheTerminal) {
  drive_.put("prnd.db3");
  // An arrow key first: its sequence is not ESC. Then the password, one
  // key at a time, with a Backspace (the terminal's DEL).
  std::vector<std::string> keys = {"\x1b[A", "x", "\x7f"};
  for (char c : key_set().password) keys.emplace_back(1, c);
  keys.emplace_back("\r");
  const TerminalRun run = run_on_terminal({"/s", file("a.txt")}, keys);
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("Пароль: *\b \b******\n\n### подписываются файлы:\n" + file("a.txt") +
                            "\nподписал: USER0001\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find(key_set().password), std::string::npos);
  EXPECT_TRUE(run.put_back);
}

TEST_F(ConsoleTerminal, TheTerminalIsPutBackHoweverTheRunEnds) {
  // ESC at the password.
  TerminalRun run = run_on_terminal({"/s", file("a.txt")}, {"a", "\x1b"});
  EXPECT_EQ(run.code, 100) << run.output;
  EXPECT_NE(run.output.find("Пароль: *\n\nПароль неверен!\nКод возврата = 100"), std::string::npos) << run.output;
  EXPECT_TRUE(run.put_back);
  // A signal while it waits for a key.
  run = run_on_terminal({"/s", file("a.txt")}, {"a"}, true);
  EXPECT_EQ(run.signal, SIGTERM) << run.output;
  EXPECT_TRUE(run.put_back);
  EXPECT_EQ(fs::file_size(native("a.txt")), std::string("на терминале").size());
}

// Without a terminal a prompt ends the run as ESC does instead of waiting.
TEST_F(ConsoleTerminal, NoTerminalNoWait) {
  const std::string program =
      platform::from_wide(platform::program_directory(), platform::CodePage::utf8) + "quillmark";
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int none = open("/dev/null", O_RDWR);
    dup2(none, 0);
    dup2(none, 1);
    execl(program.c_str(), program.c_str(), "/s", file("a.txt").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 3000 && (done = waitpid(child, &status, WNOHANG)) == 0; ++i) usleep(10000);
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_NE(done, 0) << "the prompt waited";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 100);
}

// The random generator's key: made from the user's input when "prnd.db3"
// is missing, or given up with ESC at the flash-drive prompt (24).
class ConsoleRandomKey : public ConsoleTerminal {
 protected:
  void SetUp() override {
    ConsoleTerminal::SetUp();
    std::wstring script;
    for (int i = 0; i < 80; ++i)
      script += L"key " + std::to_wstring(65 + i % 26) + L" " + std::to_wstring(1000 * i + 7 * i * i) + L";";
    environment_.set("ZARN_RANDOM_SCRIPT", script);
    // dll_path names the folder the random-number library is found in.
    set("dll_path", platform::from_wide(platform::program_directory(), platform::CodePage::utf8) + "zarn_viz64.dll");
    for (char c : key_set().password) keys_.emplace_back(1, c);
    keys_.emplace_back("\r");
  }
  std::vector<std::string> keys_;
};

TEST_F(ConsoleRandomKey, GivenUp) {
  std::vector<std::string> keys = keys_;
  keys.emplace_back("\x1b");  // at "ESC - отмена"
  keys.emplace_back("\r");    // "Ключи не созданы! Нажмите ENTER"
  const TerminalRun run = run_on_terminal({"/s", file("a.txt")}, keys);
  EXPECT_EQ(run.code, 24) << run.output;
  EXPECT_NE(run.output.find("\nВставьте флеш-накопитель с закрытым ключом ЭП\nНажмите ENTER для продолжения, ESC - "
                            "отмена - нажат ESC\n\nВнимание! Ключи не созданы! Нажмите ENTER\nОшибка "
                            "инициализации ключа ДСЧ!\nКод возврата = 24"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(drive_.native("prnd.db3")));
}

TEST_F(ConsoleRandomKey, MadeFromTheUsersInput) {
  std::vector<std::string> keys = keys_;
  keys.emplace_back("\r");  // the flash drive is in
  const TerminalRun run = run_on_terminal({"/s", file("a.txt")}, keys);
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("\nКлюч датчика случайных чисел (ДСЧ) не был прочитан с носителя с закрытым ключом ЭП."),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(fs::exists(drive_.native("prnd.db3")));
}

}  // namespace

#endif

#ifndef _WIN32
namespace {

// A TM1992 tablet keeps the signature key but not the random generator's
// key: the TM1992 line, then the write-error prompt.
TEST_F(ConsoleRandomKey, NotOnATm1992) {
  put_tablet(0x08);
  {
    int flags = 0;
    cr_handle context = 0, pubkey = 0;
    ASSERT_EQ(cr_init(1, "", "", "", nullptr, nullptr, &flags, &context), 0);
    unsigned char rom[8];
    int rom_length = 8;
    const int made = cr_gen_elgkey(context, nullptr, nullptr, nullptr, 0, &pubkey, "TM1992K", rom, &rom_length);
    cr_pkey_close(pubkey);
    cr_uninit(context);
    if (made != 0) GTEST_SKIP() << "no signature key on a TM1992 here: " << made;
  }
  set("tm_use", 1u);
  // Enter at the write error and at the error number: the generator, seeded
  // by then, lets the signature go on.
  const TerminalRun run = run_on_terminal({"/s", file("a.txt")}, {"\r", "\r"});
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("\nТаблетка TM1992 не предназначена для хранения ключа ДСЧ!\n\nОшибка записи на носитель "
                            "с закрытым ключом ЭП\n\nНажмите ENTER для продолжения\n\nОшибка номер 47"),
            std::string::npos)
      << run.output;
}

}  // namespace
#endif
