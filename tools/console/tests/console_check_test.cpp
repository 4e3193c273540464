// The /p, /n and /e modes on files signed by the key set's keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/checksums.h"
#include "platform/codepage.h"
#include "console_modes_fixture.h"
#include "tools/console/checking.h"
#include "tools/console/counting.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;
using console_test::key_set;

// Adds to the shared fixture what these tests compare with: the text printed for a signature, and
// the control value of a base with the place it is kept on the diskette.
class ConsoleCheck : public console_test::ModesTest {
 protected:
  std::string line(const std::string& id, const std::string& verdict) { return "подпись\n" + id + " - " + verdict + "\n"; }
  // The control value of a file as the settings program stores it.
  std::vector<std::uint8_t> control_value(const fs::path& base) {
    const std::vector<std::uint8_t> bytes = console_test::read_bytes(base);
    cr_handle hash = 0;
    EXPECT_EQ(cr_hash_open(&hash), 0);
    EXPECT_EQ(cr_hash_calc(hash, bytes.data(), static_cast<int>(bytes.size())), 0);
    // The hash fills all 32 bytes, then the last two give way to a checksum of the first 30, low
    // byte first: a checksum of 0x9BFA would be stored as FA 9B.
    std::vector<std::uint8_t> value(32);
    int size = 32;
    EXPECT_EQ(cr_hash_return(hash, value.data(), &size), 0);
    cr_hash_close(hash);
    const std::uint16_t crc = crc16_compute(value.data(), 30);
    value[30] = static_cast<std::uint8_t>(crc & 0xFF);
    value[31] = static_cast<std::uint8_t>(crc >> 8);
    return value;
  }
  // On Windows the value is written to drive A: itself, elsewhere to the file that plays its part
  // in the test's drive folder.
  fs::path hash_adm() const {
#ifdef _WIN32
    return fs::path(L"A:\\hash.adm");
#else
    return drive_.native("hash.adm");
#endif
  }
  void TearDown() override {
    // A test that stored no value has nothing to remove, so the error is ignored.
    std::error_code ignored;
    fs::remove(hash_adm(), ignored);
  }
};

// The text written into each file names the verdicts expected from it. The mask walks all four, so
// the test covers the order of blocks, the order of files and the choice of the exit code
// together.
TEST_F(ConsoleCheck, BlocksFromTheNewest) {
  const console_test::KeySet& keys = key_set();
  make("a.txt", "true, false, true");
  append_block("a.txt", keys.user);
  // The third argument makes a block that checks as false.
  append_block("a.txt", keys.user, true);
  append_block("a.txt", keys.user);
  make("b.txt", "unregistered, then true");
  append_block("b.txt", keys.user);
  append_block("b.txt", keys.other);
  make("c.txt", "no signature");
  make("d.txt", "true");
  append_block("d.txt", keys.user);
  // The last problem found is the code.
  EXPECT_EQ(run({"/p", file("*.txt")}), 3);
  // Blocks come out from the end of the file backwards: in b.txt the block of OTHER002 was
  // appended last and is printed first. In a.txt the false block stands between two true ones and
  // does not stop the check.
  EXPECT_EQ(out(), "### проверяются файлы:\n" + file("a.txt") + " : " + line("USER0001", "истинная") +
                       line("USER0001", "ложная !!!") + line("USER0001", "истинная") + "\n" + file("b.txt") +
                       " : подписи OTHER002 - нет в списке!\n" + line("USER0001", "истинная") + "\n" + file("c.txt") +
                       " : подпись отсутствует\n\n" + file("d.txt") + " : " + line("USER0001", "истинная") +
                       "\n\nКод возврата = 3");
  // Alone, a.txt gives 1 for its false block and b.txt gives 2 for the unregistered key. In the
  // run above c.txt raised the code to 3, and the true d.txt after it did not clear it.
  EXPECT_EQ(run({"/p", file("a.txt")}), 1);
  EXPECT_EQ(run({"/p", file("b.txt")}), 2);

  // At most numof_sign signatures with all_sign.
  set("all_sign", 1u);
  set("numof_sign", 2u);
  // The false block is the oldest. With a limit of two the check takes the two newest, both true,
  // and ends with 0 without reaching it.
  make("e.txt", "false, true, true");
  append_block("e.txt", keys.user, true);
  append_block("e.txt", keys.user);
  append_block("e.txt", keys.user);
  EXPECT_EQ(run({"/p", file("e.txt")}), 0);
  EXPECT_EQ(out(), "### проверяются файлы:\n" + file("e.txt") + " : " + line("USER0001", "истинная") +
                       line("USER0001", "истинная") + "\n");
}

// A missing base of public keys ends the run at the first file: the mask matches b.txt as well,
// but the output stops after a.txt. A slot without a setting and a slot naming a file that is not
// there give different texts and the same 121.
TEST_F(ConsoleCheck, SelectedBaseMissing) {
  make("a.txt", "x");
  append_block("a.txt", key_set().user);
  make("b.txt", "x");
  EXPECT_EQ(run({"/p=5", file("*.txt")}), 121);
  EXPECT_EQ(out(), "### проверяются файлы:\n" + file("a.txt") +
                       " : Не найден справочник открытых ключей, нет записи sys_key5 в реестре!\n\n\n\nКод возврата = 121");
  set("sys_key2", file("none.dat"));
  EXPECT_EQ(run({"/p=2", file("a.txt")}), 121);
  EXPECT_EQ(out(), "### проверяются файлы:\n" + file("a.txt") + " : Не найден справочник открытых ключей, файл " +
                       file("none.dat") + "\n\n\n\nКод возврата = 121");
}

TEST_F(ConsoleCheck, AdministratorsBaseOnce) {
  set("check_signdat", 1u);
  set("check_admin", 1u);
  set("check_admin_use_tm", 1u);
  make("a.txt", "a");
  append_block("a.txt", key_set().user);
  make("b.txt", "b");
  append_block("b.txt", key_set().user);
  // Taken while the administrators' base is still unchanged, so that it matches in the first run
  // and differs after the change below.
  const std::vector<std::uint8_t> value = control_value(native("admin.dat"));
  // The diskette is asked for once, and put in at the prompt.
  int prompts = 0;
  // The value is put on the diskette only when the prompt appears. Were it there from the start,
  // nothing would be asked and the count of prompts would prove nothing.
  io_.on_write = [&](const std::string& text) {
    if (text.find("Вставьте в A: ключевую дискету") != std::string::npos) {
      ++prompts;
      console_test::write_bytes(hash_adm(), value);
    }
  };
  // The answer is queued before the run, because nobody can type during it. One key is enough for
  // two files only if the second does not ask again.
  type(" ");
  EXPECT_EQ(run({"/p", file("*.txt")}), 0) << io_.output;
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(out(), "### проверяются файлы:\n" + file("a.txt") +
                       " : \n\nВставьте в A: ключевую дискету для чтения Контрольного Значения\nи нажмите ENTER для "
                       "продолжения\n" + line("USER0001", "истинная") + "\n" + file("b.txt") + " : " +
                       line("USER0001", "истинная") + "\n");
  io_.on_write = nullptr;

  // A changed administrators' base: 120, and the walk stops.
  auto changed = console_test::read_bytes(native("admin.dat"));
  // One byte more is enough to change the hash. The value stored in the first run is still on the
  // diskette, so no prompt is expected, and b.txt is absent from the output because the walk has
  // stopped.
  changed.push_back(0);
  console_test::write_bytes(native("admin.dat"), changed);
  EXPECT_EQ(run({"/p", file("*.txt")}), 120);
  EXPECT_EQ(out(), "### проверяются файлы:\n" + file("a.txt") +
                       " : \nОшибка! Контрольное значение справочника ключей администратора\nне совпадает с ранее "
                       "записанным!\n\nКод возврата = 120");

  // ESC at the diskette prompt: 122 and no report.
  fs::remove(hash_adm());
  // With the value removed the prompt comes back, and ESC is the key that answers it.
  type("\x1b");
  EXPECT_EQ(run({"/p", file("a.txt")}), 122);
  EXPECT_EQ(out(), "### проверяются файлы:\n" + file("a.txt") +
                       " : \n\nВставьте в A: ключевую дискету для чтения Контрольного Значения\nи нажмите ENTER для "
                       "продолжения\n\n\nКод возврата = 122");

  // A short control value.
  console_test::write_bytes(hash_adm(), std::vector<std::uint8_t>(31, 2));
  // A value of 31 bytes, one short of 32, counts as unreadable and gives 121, not the 120 of a
  // value that was read and differs.
  EXPECT_EQ(run({"/p", file("a.txt")}), 121);
  EXPECT_EQ(out(), "### проверяются файлы:\n" + file("a.txt") +
                       " : \nОшибка чтения ключевой дискеты!\nОшибка! Контрольное значение справочника ключей "
                       "администратора не прочитано\n\tили прочитано с ошибкой!\n\n\n\nКод возврата = 121");
}

// With check_admin off no control value is asked for, and what is tested is the administrator's
// signature under the base of users.
TEST_F(ConsoleCheck, AdministratorSignatureOfTheBase) {
  set("check_signdat", 1u);
  set("check_admin", 0u);
  make("a.txt", "a");
  append_block("a.txt", key_set().user);
  EXPECT_EQ(run({"/p", file("a.txt")}), 0) << io_.output;
  // The base changed after the administrator signed it.
  auto base = console_test::read_bytes(native("users.dat"));
  // Flips a single bit and keeps the length, so the signature at the end of the base is still
  // found and the data alone no longer match it.
  base[10] ^= 1;
  console_test::write_bytes(native("users.dat"), base);
  EXPECT_EQ(run({"/p", file("a.txt")}), 120);
  EXPECT_EQ(out(), "### проверяются файлы:\n" + file("a.txt") + " : Подпись менеджера ключей ADMIN003\nдля справочника " +
                       file("users.dat") + " не верна\n\n\n\n\nКод возврата = 120");
  // The administrators' base missing.
  set("publman", file("none.dat"));
  // An administrators' base that is not there gives 121, apart from the 120 of a signature that
  // was checked and found wrong.
  EXPECT_EQ(run({"/p", file("a.txt")}), 121);
  EXPECT_EQ(out(), "### проверяются файлы:\n" + file("a.txt") + " : Не найден справочник открытых ключей менеджера:\nФайл: " +
                       file("none.dat") + "\n\n\n\nКод возврата = 121");
}

TEST_F(ConsoleCheck, CountAndDelete) {
  make("a.txt", "twelve");
  for (int i = 0; i < 12; ++i) append_block("a.txt", key_set().user);
  const auto signed_bytes = console_test::read_bytes(native("a.txt"));
  // The text "twelve" takes 6 bytes, and the rest is twelve blocks of one key, so the division
  // gives the length of one block.
  const std::size_t block = (signed_bytes.size() - 6) / 12;
  // Without a number the count stops at 10 although 12 blocks are there, and the exit code is the
  // count.
  EXPECT_EQ(run({"/n", file("a.txt")}), 10);
  EXPECT_EQ(out(), file("a.txt") + "\nКоличество подписей под файлом: 10\n\n\nКод возврата = 10");
  // The number given with /e applies to the count as well: with 20 allowed all 12 are counted and
  // removed, which leaves the 6 bytes of text.
  EXPECT_EQ(run({"/n", "/e=20", file("a.txt")}), 12);
  EXPECT_NE(out().find("Количество подписей под файлом: 12\n"), std::string::npos);
  // One pass for both letters: 12 gone, not 24.
  EXPECT_EQ(console_test::read_bytes(native("a.txt")).size(), 6u);
  EXPECT_EQ(run({"/n", file("a.txt")}), 0);

  // Puts the twelve blocks back, so that the next part starts from a signed file again.
  console_test::write_bytes(native("a.txt"), signed_bytes);
  EXPECT_EQ(run({"/e=3", file("a.txt")}), 3);
  EXPECT_EQ(out(), "### удаляются подписи:\n" + file("a.txt") + "\nудалены 3 подписей\n\n\nКод возврата = 3");
  // Nine of the twelve blocks must remain, so the size shows that exactly three whole blocks were
  // cut.
  EXPECT_EQ(console_test::read_bytes(native("a.txt")).size(), signed_bytes.size() - 3 * block);

  // A ".sgn" that held only signatures goes.
  set("extsgn", 1u);
  set("extsgn_check", 1u);
  make("b.txt", "b");
  make("b.txt.sgn", "");
  // The detached file starts empty and gets two blocks, so cutting both leaves nothing in it. It
  // is then deleted, while b.txt, which it belongs to, has to stay.
  for (int i = 0; i < 2; ++i) append_block("b.txt.sgn", key_set().user);
  EXPECT_EQ(run({"/e", file("b.txt")}), 2);
  EXPECT_FALSE(fs::exists(native("b.txt.sgn")));
  EXPECT_TRUE(fs::exists(native("b.txt")));
}

TEST_F(ConsoleCheck, AFailedCutCountsNone) {
  make("a.txt", "a");
  append_block("a.txt", key_set().user);
  const std::uintmax_t size = fs::file_size(native("a.txt"));
#ifdef _WIN32
  // Another program reads it and lets nobody write.
  HANDLE held = CreateFileW(native("a.txt").wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The exit code is the number of signatures removed, so a cut that failed has to give 0 and not
  // the one that was found.
  EXPECT_EQ(run({"/e", file("a.txt")}), 0);
  CloseHandle(held);
  EXPECT_EQ(out(), "### удаляются подписи:\n" + file("a.txt") + "\nудалены 0 подписей\n\n");
  // rfind from position 0 tests only whether the text begins so; what follows is left open.
  EXPECT_EQ(io_.errors.rfind("подписи не удалены - : ", 0), 0u) << io_.errors;
  EXPECT_EQ(fs::file_size(native("a.txt")), size);
#else
  (void)size;
  GTEST_SKIP() << "no file here can be read but not written by root";
#endif
}

// The control value on a tablet: read once its family is one that keeps it.
TEST_F(ConsoleCheck, ControlValueOnATablet) {
  // 0x0C is 12, one of the types 4, 6 and 12 that the message at the end of this test lists.
  put_tablet(0x0C);
  // The settings program's part: the value written on the tablet's page.
  {
    int flags = 0;
    cr_handle context = 0;
    ASSERT_EQ(cr_init(1, "", "", "", nullptr, nullptr, &flags, &context), 0);
    std::vector<std::uint8_t> value = control_value(native("admin.dat"));
    EXPECT_EQ(cr_write_tm(value.data(), 32), 0);
    // The context is closed before the run, which then opens the tablet for itself.
    cr_uninit(context);
  }
  set("check_signdat", 1u);
  set("check_admin", 1u);
  set("check_admin_use_tm", 0u);
  make("a.txt", "a");
  append_block("a.txt", key_set().user);
  EXPECT_EQ(run({"/p", file("a.txt")}), 0) << io_.output;
  EXPECT_EQ(out(), "### проверяются файлы:\n" + file("a.txt") +
                       " : Приложите таблетку для чтения Контрольного Значения (КЗ)\n" + line("USER0001", "истинная") +
                       "\n");
  // A TM1992 keeps no control value.
  put_tablet(0x08);
  // The tablet of type 8 is refused after the prompt, with 122. The verdict on the signature is
  // missing from the output, so the file was not checked.
  EXPECT_EQ(run({"/p", file("a.txt")}), 122);
  EXPECT_EQ(out(), "### проверяются файлы:\n" + file("a.txt") +
                       " : Приложите таблетку для чтения Контрольного Значения (КЗ)\n\n\nОшибка! Таблетка имеет тип "
                       "8\nНужна таблетка с типом 4,6,12\n\n\nКод возврата = 122");
}

// The control value on the USB token (2): read from its page as from a
// tablet's; a token that is not there, or pulled out and given up with ESC,
// leaves it unread.
TEST_F(ConsoleCheck, ControlValueOnTheToken) {
  put_token();
  {
    int flags = 0;
    cr_handle context = 0;
    ASSERT_EQ(cr_init(2, "", "", "", nullptr, nullptr, &flags, &context), 0);
    std::vector<std::uint8_t> value = control_value(native("admin.dat"));
    // From here on the token holds the value of the unchanged base, and the runs below compare
    // with it.
    EXPECT_EQ(cr_write_tm(value.data(), 32), 0);
    cr_uninit(context);
  }
  set("check_signdat", 1u);
  set("check_admin", 1u);
  set("check_admin_use_tm", 2u);
  make("a.txt", "a");
  append_block("a.txt", key_set().user);
  const std::string prompt = "### проверяются файлы:\n" + file("a.txt") +
                             " : Приложите таблетку для чтения Контрольного Значения (КЗ)";
  EXPECT_EQ(run({"/p", file("a.txt")}), 0) << io_.output;
  EXPECT_EQ(out(), prompt + "\n" + line("USER0001", "истинная") + "\n");
  // The value on the token is the one compared: another base differs.
  auto changed = console_test::read_bytes(native("admin.dat"));
  // Only the base changes and the token keeps its value, so 120 shows that the two were really
  // compared.
  changed.push_back(0);
  console_test::write_bytes(native("admin.dat"), changed);
  EXPECT_EQ(run({"/p", file("a.txt")}), 120);
  EXPECT_EQ(out(), prompt + "\n\nОшибка! Контрольное значение справочника ключей администратора\nне совпадает с "
                            "ранее записанным!\n\nКод возврата = 120");

  // The token disappears only once the prompt is out, so the run finds it at the start and loses
  // it during the wait. Absent from the beginning, it would not reach the prompt, as the last part
  // shows.
  io_.on_write = [&](const std::string& text) {
    if (text.find("Приложите таблетку для чтения") != std::string::npos) make("sim/tok/faults", "absent=1\n");
  };
  // Nothing puts the token back, so this key is what ends the wait.
  type("\x1b");
  EXPECT_EQ(run({"/p", file("a.txt")}), 122);
  EXPECT_EQ(out(), prompt + "\n\n\nКод возврата = 122");
  io_.on_write = nullptr;

  // Clears the fault first, so that the missing reader is the only cause. The run then fails
  // before the prompt, with a text of its own but the same 122 as a wait given up.
  make("sim/tok/faults", "");
  make("sim/pcsc/readers", "");
  EXPECT_EQ(run({"/p", file("a.txt")}), 122);
  EXPECT_EQ(out(), "### проверяются файлы:\n" + file("a.txt") +
                       " : Не найден драйвер таблетки Hollet!\n\nКод возврата = 122");
}

// One fixed answer for a short input, so that a change to the way the checksum is computed shows
// here and not first as a control value that no longer matches.
TEST(ConsoleControlValue, Crc) {
  const unsigned char abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(console::crc16_control(abc, 3), 0x9BFA);
}

}  // namespace

namespace {

// The operation log of a signature and its checks, in 1251.
TEST_F(ConsoleCheck, TheLogTellsEachFile) {
  set("log_use", 1u);
  set("log_file", file("log.txt"));
  make("a.txt", "a");
  sign("a.txt");
  // Added by the fixture and not by the tool, so the log tells of one signing only. This block is
  // the newest and is checked first, and its unregistered key gives the 2 below.
  append_block("a.txt", key_set().other);
  EXPECT_EQ(run({"/p", file("a.txt")}), 2);
  const std::vector<std::uint8_t> bytes = console_test::read_bytes(native("log.txt"));
  // The log's bytes are converted from 1251 to UTF-8, because the expected texts in this source
  // are UTF-8.
  const std::string log = platform::from_wide(
      platform::to_wide(std::string(bytes.begin(), bytes.end()), platform::CodePage::cp1251), platform::CodePage::utf8);
  const std::string expected[] = {
      "\tФайл: \"" + file("a.txt") + "\"\n\t\tПодписал \"USER0001\" - OK\n",
      "\tФайл: \"" + file("a.txt") + "\"\n",
      "\t\tОшибка! Идентификатор \"OTHER002\" не зарегистрирован в справочнике открытых ключей!\n",
      "\t\tПодпись \"USER0001\" верна\n",
  };
  // The search for a line starts where the last one found ended, which makes the order count,
  // while other text between the lines is allowed. A line that is missing leaves the position
  // alone, so those after it are still tested.
  std::size_t at = 0;
  for (const std::string& line : expected) {
    const std::size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\nin\n" << log;
    if (found != std::string::npos) at = found + line.size();
  }
}

}  // namespace
