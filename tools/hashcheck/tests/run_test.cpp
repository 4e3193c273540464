// The run in process: the self-test's verdict before anything else.
#include <gtest/gtest.h>

#include <string>

#include "tools/hashcheck/checker.h"

namespace {

// Gathers all writes into one string, so a test can compare the whole text at once, and reports
// neither a terminal nor any input.
class RecordingConsole : public hashcheck::ConsoleOut {
 public:
  std::string output;
  void write(const std::string& utf8) override { output += utf8; }
  bool is_terminal() override { return false; }
  int read_char() override { return -1; }
};

TEST(CheckerRun, AlteredSetTwoEndsWith200) {
  RecordingConsole console;
  hashcheck::HashEngine engine;
  // Flips a single bit of one table entry in this engine only; the good engine below keeps its
  // tables.
  engine.table(2).t[1][0x33] ^= 0x10000;
  EXPECT_EQ(hashcheck::run({L"/help"}, L"/help", console, engine), 200);
  EXPECT_EQ(console.output,
            "Ошибка тестирования правильности работы хеш-функции!\nДальнейшая работа невозможна!\n"
            "Перекомпилируйте с параметром -DSWAP_LONG\n");
  // The same arguments with intact tables give 100, so the 200 above comes from the altered bit
  // and not from /help.
  RecordingConsole intact;
  hashcheck::HashEngine good;
  EXPECT_EQ(hashcheck::run({L"/help"}, L"/help", intact, good), 100);
}

}  // namespace
