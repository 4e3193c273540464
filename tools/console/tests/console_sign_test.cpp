// The /s mode and the key steps before it, on a real key set.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "console_modes_fixture.h"
#include "tools/console/keyboard.h"
#include "tools/console/signing.h"
#include "tools/console/tool.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;
using console_test::key_set;

class ConsoleSign : public console_test::ModesTest {};

TEST_F(ConsoleSign, AppendedSignatureChecksAndCounts) {
  make("a.txt", "платёжное поручение");
  make("empty.txt", "");
  // One password is enough for the whole mask: the key is opened before the walk and serves for
  // both files.
  type(key_set().password + "\r");
  EXPECT_EQ(run({"/s", file("*.txt")}), 0) << io_.output;
  // The signer is named once, after the last file, and not beside each one.
  EXPECT_EQ(out(), "Пароль: ******\n\n### подписываются файлы:\n" + file("a.txt") + "\n" + file("empty.txt") +
                       "\nподписал: USER0001\n\n");
  // Without the "extsgn" setting the signature goes to the end of the file itself and no second
  // file appears.
  EXPECT_FALSE(fs::exists(native("a.txt.sgn")));
  // An empty file is signed too: all it holds afterwards is the signature.
  EXPECT_GT(fs::file_size(native("empty.txt")), 0u);

  // Checking needs no key of the user's, so nothing is typed for this run.
  EXPECT_EQ(run({"/p", file("*.txt")}), 0);
  EXPECT_EQ(out(), "### проверяются файлы:\n" + file("a.txt") + " : подпись\nUSER0001 - истинная\n\n" +
                       file("empty.txt") + " : подпись\nUSER0001 - истинная\n\n");
}

TEST_F(ConsoleSign, PasswordLineEditing) {
  make("a.txt", "x");
  const std::string password = key_set().password;
  // Backspace on an empty line does nothing; a seventh character replaces
  // the sixth; the Russian layout's letters are the Latin ones of their keys.
  const std::string latin = "qwertyuiop[]asdfghjkl;'zxcvbnm,.";
  // Parallel to latin by index: position 0 is "й" and 'q', the same key on both layouts. These are
  // strings because a Russian letter takes two bytes in UTF-8.
  const std::string russian[] = {"й", "ц", "у", "к", "е", "н", "г", "ш", "щ", "з", "х", "ъ", "ф", "ы", "в", "а",
                                 "п", "р", "о", "л", "д", "ж", "э", "я", "ч", "с", "м", "и", "т", "ь", "б", "ю"};
  std::string keys = "\b";
  for (std::size_t i = 0; i < 5; ++i) {
    const std::size_t at = latin.find(password[i]);
    // Characters that aren't in the list, such as digits and capitals, are typed unchanged.
    keys += at == std::string::npos ? std::string(1, password[i]) : russian[at];
  }
  // With five characters typed, Z is the sixth and is deleted by the backspace. Q then takes its
  // place, and the password's real last character comes as the seventh and replaces Q. The line
  // ends up as the right password.
  keys += "Z";
  keys += "\b";
  keys += "Q";
  keys += password[5];
  keys += "\r";
  type(keys);
  EXPECT_EQ(run({"/s", file("a.txt")}), 0) << io_.output;
  // Six stars for the five characters and Z, "\b \b" for the deletion, a star for Q, then "\b \b*"
  // for its replacement. The backspace on the empty line at the start echoes nothing.
  const std::string echo = "Пароль: ******\b \b*\b \b*\n\n### подписываются файлы:\n";
  EXPECT_EQ(out().substr(0, echo.size()), echo);

  std::string text = "фыва ФЫВА ёЁ 12";
  // The text is changed in place and gets shorter, as two-byte letters become one-byte ones. Case
  // is kept, and characters outside the table, "ё" among them, stay as they are.
  console::map_layout_to_latin(text);
  EXPECT_EQ(text, "asdf ASDF ёЁ 12");
}

TEST_F(ConsoleSign, ThreeWrongKeyPasswordsAndEscape) {
  make("a.txt", "x");
  // Each wrong password has the full six characters, so it is the key that rejects it and not its
  // length. After the third the run gives up with 24.
  type("aaaaaa\rbbbbbb\rcccccc\r");
  EXPECT_EQ(run({"/s", file("a.txt")}), 24);
  EXPECT_EQ(out(), "Пароль: ******\n\nПароль: ******\n\nПароль: ******\n\nОшибка ввода пароля!\nКод возврата = 24");
  // ESC ends the input at once: there is no second prompt, and the code is 100 and not 24.
  type("ab\x1b");
  EXPECT_EQ(run({"/s", file("a.txt")}), 100);
  EXPECT_EQ(out(), "Пароль: **\n\nПароль неверен!\nКод возврата = 100");
  // No console to read: as ESC.
  EXPECT_EQ(run({"/s", file("a.txt")}), 100);
  EXPECT_EQ(out(), "Пароль: \n\nПароль неверен!\nКод возврата = 100");
  // One byte, as created: none of the three runs has touched the file.
  EXPECT_EQ(fs::file_size(native("a.txt")), 1u);
}

TEST_F(ConsoleSign, KeyFilesMustLieOnARemovableDrive) {
  make("a.txt", "x");
  // The key file itself is good and only its place is wrong: file() points into the ordinary test
  // folder, drive_ to the removable drive.
  fs::copy_file(key_set().folder / "user.key", native("user.key"));
  set("dev_sys", file("user.key"));
  EXPECT_EQ(run({"/s", file("a.txt")}), 1111);
  EXPECT_EQ(out(), "Ошибка!!! Файл " + file("user.key") +
                       " должен лежать на съемном носителе!\n\nПеренесите файл на съемный носитель (дискета, "
                       "флеш-накопитель) и измените настройки Quillmark\n\n\nКод возврата = 1111");
  set("dev_sys", drive_.path("none.key"));
  // The drive is right this time but the file isn't there, which gives the other message under the
  // same code.
  EXPECT_EQ(run({"/s", file("a.txt")}), 1111);
  EXPECT_EQ(out(), "Ошибка!!! Файл " + drive_.path("none.key") + " не найден на съемном носителе!\n\nПроверьте "
                       "наличие съемного носителя (дискета, флеш-накопитель) в компьютере\nи наличие файла " +
                       drive_.path("none.key") + " на съемном носителе\n\n\nКод возврата = 1111");
  // The main key's files likewise, before any prompt.
  set("dev_sys", drive_.path("user.key"));
  set("use_mask", 1u);
  set("gk_db3", file("gk.db3"));
  // The file is put there so that the run fails over its place and not because it is missing.
  fs::copy_file(key_set().folder / "gk.db3", native("gk.db3"));
  EXPECT_EQ(run({"/s", file("a.txt")}), 1111);
  EXPECT_NE(out().find("Файл " + file("gk.db3") + " должен лежать"), std::string::npos) << out();
  // Nothing was typed for this run. Had the check come after the prompt, the word would be in the
  // output.
  EXPECT_EQ(out().find("Пароль"), std::string::npos);
}

// The signature key is held under a master key here: the main key opens the record in mask.key,
// and that opens the user's key.
class ConsoleMasterKey : public console_test::ModesTest {
 protected:
  void SetUp() override {
    ModesTest::SetUp();
    for (const char* name : {"gk.db3", "uz.db3", "gk_password.db3", "mk_user.key"}) drive_.put(name);
    // Unlike the key files, the record lies in the ordinary folder, and the runs below accept it
    // there.
    fs::copy_file(key_set().folder / "mask.key", native("mask.key"));
    set("use_mask", 1u);
    set("gk_db3", drive_.path("gk.db3"));
    set("uz_db3", drive_.path("uz.db3"));
    set("mask", file("mask.key"));
    set("dev_sys", drive_.path("mk_user.key"));
    make("a.txt", "под мастер-ключом");
  }
};

TEST_F(ConsoleMasterKey, EmptyMainKeyPasswordOpensWithoutAPrompt) {
  // Nothing is typed: an empty password is tried first, and as it opens this main key, the prompt
  // is never shown.
  EXPECT_EQ(run({"/s", "/p", file("a.txt")}), 0) << io_.output;
  EXPECT_EQ(out(), "Режим обработки для \"" + file("a.txt") + "\" :\n  1) /s - подписать файл;\n  2) /p - проверить "
                   "ЭП;\n\n### подписываются файлы:\n" + file("a.txt") + "\nподписал: MKUSER04\n\n### проверяются "
                   "файлы:\n" + file("a.txt") + " : подпись\nMKUSER04 - истинная\n\n");
}

TEST_F(ConsoleMasterKey, MainKeyPasswordHasThreeTries) {
  set("gk_db3", drive_.path("gk_password.db3"));
  const std::string prompt =
      "Вставьте носитель с Главным Ключом, введите пароль для Главного Ключа.\nЕсли пароль пустой, нажмите "
      "Enter\nПароль:";
  // The three have different lengths, so the stars in the output, 3, 3 and 5, show which try each
  // prompt belongs to.
  type("one\rtwo\rthree\r");
  const int code = run({"/s", file("a.txt")});
  // A wrong password can show up as either of two errors. The code line is then compared with the
  // one that came.
  EXPECT_TRUE(code == 23 || code == 24) << code;
  EXPECT_EQ(out(), prompt + "***\n\nНеверный пароль для Главного ключа!\n\n" + prompt +
                       "***\n\nНеверный пароль для Главного ключа!\n\n" + prompt +
                       "*****\n\nНеверный пароль для Главного ключа!\n\n\nКод возврата = " + std::to_string(code));
  // The right one at the second try opens it. (This main key is not the one
  // the master-key record was made under: the signature key then fails.)
  type("wrong\r" + key_set().main_key_password + "\r");
  // Only two prompts appear, so the second password was accepted. The 6 comes from the step after
  // it, the loading of the signature key.
  EXPECT_EQ(run({"/s", file("a.txt")}), 6) << io_.output;
  EXPECT_EQ(out(), prompt + "*****\n\nНеверный пароль для Главного ключа!\n\n" + prompt +
                       "***********\n\n\nОшибка загрузки закрытого ключа подписи!!!\nКод возврата = 6");
}

TEST_F(ConsoleMasterKey, AWrongMasterKeyRecordIsTold) {
  // The file can be read but its 50 bytes are no valid record, which gives 18. The main key has an
  // empty password here, so no prompt comes before the error.
  console_test::write_bytes(native("mask.key"), std::vector<std::uint8_t>(50, 1));
  EXPECT_EQ(run({"/s", file("a.txt")}), 18);
  EXPECT_EQ(out(), "\nОшибка загрузки закрытого ключа подписи!!!\nКод возврата = 18");
  fs::remove(native("mask.key"));
  // A missing record has its own code, 13, and an extra line that names the file as the cause.
  EXPECT_EQ(run({"/s", file("a.txt")}), 13);
  EXPECT_EQ(out(), "\nОшибка загрузки закрытого ключа подписи!!!\nОшибка чтения файла с маской\nКод возврата = 13");
}

// With ".sgn": the blocks stack in it, newest last; a failure removes a
// ".sgn" the run made and keeps one that was there.
TEST_F(ConsoleSign, DetachedSignaturesStackAndFailuresCleanUp) {
  set("extsgn", 1u);
  set("extsgn_check", 1u);
  make("a.txt", "data");
  sign("a.txt");
  // The size of one signature block, used below to count the blocks.
  const std::uintmax_t one = fs::file_size(native("a.txt.sgn"));
  EXPECT_GT(one, 64u);
  sign("a.txt");
  // The data file keeps its four bytes, since both signatures went into the ".sgn".
  EXPECT_EQ(console_test::read_bytes(native("a.txt")).size(), 4u);
  // Exactly twice the size: the second signature is added after the first and doesn't replace it.
  EXPECT_EQ(fs::file_size(native("a.txt.sgn")), 2 * one);
  EXPECT_EQ(run({"/p", file("a.txt")}), 0);
  EXPECT_EQ(out(), "### проверяются файлы:\n" + file("a.txt") +
                       " : подпись\nUSER0001 - истинная\nподпись\nUSER0001 - истинная\n\n");

  // The data file cannot be read once the walk reaches it.
  make("b.txt", "b");
  make("c.txt", "c");
  make("c.txt.sgn", "");
  // Kept to show at the end that failures with other files leave this ".sgn" alone.
  const auto before = console_test::read_bytes(native("a.txt.sgn"));
  // The console prints a file's name just before it is opened. At that moment the file is swapped
  // for a folder of the same name: the walk has already found it, but opening it fails on both
  // systems.
  io_.on_write = [this](const std::string& text) {
    for (const char* name : {"b.txt", "c.txt"}) {
      if (text == file(name)) {
        fs::remove(native(name));
        fs::create_directory(native(name));
      }
    }
  };
  type(key_set().password + "\r");
  EXPECT_EQ(run({"/s", file("b.txt")}), 12);
  EXPECT_EQ(out(), "Пароль: ******\n\n### подписываются файлы:\n" + file("b.txt") +
                       " - не подписан!\nНе могу открыть файл на запись!\n\nКод возврата = 12");
  // The run had created this file itself before it failed to read the data, so it takes it away
  // again.
  EXPECT_FALSE(fs::exists(native("b.txt.sgn")));
  type(key_set().password + "\r");
  EXPECT_EQ(run({"/s", file("c.txt")}), 12);
  EXPECT_TRUE(fs::exists(native("c.txt.sgn")));
  // This one existed before the run. It stays, and with its old length of 0, so no part of a
  // signature is left in it.
  EXPECT_EQ(fs::file_size(native("c.txt.sgn")), 0u);
  EXPECT_EQ(console_test::read_bytes(native("a.txt.sgn")), before);
}

// A file another program holds: code 46, and the files after it are not
// signed.
TEST_F(ConsoleSign, ALockedFileEndsTheRun) {
  make("a.txt", "a");
  make("b.txt", "b");
  make("c.txt", "c");
#ifdef _WIN32
  // A share mode of 0 makes every other attempt to open the file fail for as long as the handle is
  // held.
  HANDLE held = CreateFileW(native("b.txt").wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
#else
  // Linux has no such lock, so the file becomes a folder as soon as its name is printed. Opening
  // it then fails in the same way.
  io_.on_write = [this](const std::string& text) {
    if (text == file("b.txt")) {
      fs::remove(native("b.txt"));
      fs::create_directory(native("b.txt"));
    }
  };
#endif
  type(key_set().password + "\r");
  // A signature that goes into the file itself needs write access to it, and the failure gives 46;
  // in the test with ".sgn" the same swap gives 12.
  EXPECT_EQ(run({"/s", file("*.txt")}), 46);
#ifdef _WIN32
  // The handle is held until the run is over, or b.txt could be signed after all.
  CloseHandle(held);
#endif
  EXPECT_EQ(out(), "Пароль: ******\n\n### подписываются файлы:\n" + file("a.txt") + "\n" + file("b.txt") +
                       " - не подписан!\nИспользуется другим приложением\n\nКод возврата = 46");
  // The signature made before the failure stays: the run doesn't undo finished files. c.txt comes
  // after it in the walk and is never reached.
  EXPECT_GT(fs::file_size(native("a.txt")), 1u);
  EXPECT_EQ(fs::file_size(native("c.txt")), 1u);
}

TEST_F(ConsoleSign, HashOfAFilePrefix) {
  const console_test::KeySet& keys = key_set();
  make("a.txt", "0123456789");
  unsigned char digest[32], whole[32];
  cr_handle hash = 0;
  // The 4 is the number of bytes left out at the end. Of the ten bytes the first six are hashed,
  // "012345".
  EXPECT_EQ(console::hash_file_prefix(keys.context, file("a.txt"), 4, &hash, digest), 0);
  ASSERT_NE(hash, 0);
  // The handle passes to the caller on success, who has to close it.
  cr_hash_close(hash);
  // The same six bytes hashed by the library directly, as the value to compare with.
  cr_handle reference = 0;
  ASSERT_EQ(cr_hash_open(&reference), 0);
  ASSERT_EQ(cr_hash_calc(reference, "012345", 6), 0);
  int size = 32;
  ASSERT_EQ(cr_hash_return(reference, whole, &size), 0);
  cr_hash_close(reference);
  EXPECT_EQ(std::memcmp(digest, whole, 32), 0);
  struct Case {
    cr_handle context;
    std::string path;
    std::int64_t tail;
    bool with_handle;
    int result;
  };
  // 32 is for bad arguments: no context, no path, a negative tail or nowhere to put the handle. A
  // tail of 11 is more than the ten bytes there are and gives 46, a missing file 12. A tail of 10
  // leaves nothing to hash and is still a success.
  const Case cases[] = {{0, file("a.txt"), 0, true, 32},          {keys.context, "", 0, true, 32},
                        {keys.context, file("a.txt"), -1, true, 32}, {keys.context, file("a.txt"), 0, false, 32},
                        {keys.context, file("a.txt"), 11, true, 46}, {keys.context, file("none"), 0, true, 12},
                        {keys.context, file("a.txt"), 10, true, 0}};
  for (const Case& c : cases) {
    // A value that is neither 0 nor likely to be a real result, so that a handle left untouched
    // can be told from one that was cleared.
    hash = 7;
    // The digest is optional: without a buffer for it the call still returns the handle.
    EXPECT_EQ(console::hash_file_prefix(c.context, c.path, c.tail, c.with_handle ? &hash : nullptr, nullptr), c.result)
        << c.path << " " << c.tail;
    if (c.result == 0) {
      EXPECT_NE(hash, 0);
      cr_hash_close(hash);
    } else if (c.result != 32) {
      // When the file is at fault, the handle is cleared, so the caller has nothing to close.
      EXPECT_EQ(hash, 0);
    }
  }
}

TEST(ConsoleDetachedName, BySettings) {
  console::ToolSettings s;
  std::string name;
  EXPECT_EQ(console::make_detached_name(s, name, "a.txt", false, false), 0);
  EXPECT_EQ(name, "a.txt");
  s.extsgn = 1;
  EXPECT_EQ(console::make_detached_name(s, name, "a.txt", false, false), 0);
  EXPECT_EQ(name, "a.txt.sgn");
  // The last argument turns to the settings for checking. extsgn covers signing only, so the name
  // stays plain here.
  EXPECT_EQ(console::make_detached_name(s, name, "a.txt", false, true), 0);
  EXPECT_EQ(name, "a.txt");
  // Checking with certificates is enough by itself to give ".p7s": extsgn_check is still unset.
  s.use_sertif_check = 1;
  EXPECT_EQ(console::make_detached_name(s, name, "a.txt", false, true), 0);
  EXPECT_EQ(name, "a.txt.p7s");
}

}  // namespace

namespace {

// The signature key on a touch-memory tablet.
class ConsoleTablet : public console_test::ModesTest {
 protected:
  // The base class sets up first, so the values written here are the ones that count.
  void SetUp() override {
    ModesTest::SetUp();
    set("tm_use", 1u);
    make("a.txt", "с таблетки");
  }
  // Printed once for each attempt to read the key. The tests build the expected output from it.
  const std::string attach = "Пpиложите к съемнику таблетку с ключом ЭП или нажмите ESC для выхода";
};

TEST_F(ConsoleTablet, KeyOnATablet) {
  put_tablet(0x0C);
  // The key generation program's part: the key on the tablet, its public
  // key in a base.
  {
    int flags = 0;
    cr_handle context = 0, pubkey = 0, base = 0;
    // The first argument selects the device: 1 for the tablet here, 2 for the token below, the
    // same numbers as in the "tm_use" setting.
    ASSERT_EQ(cr_init(1, "", "", "", nullptr, nullptr, &flags, &context), 0);
    unsigned char rom[8];
    // In and out: the size of the buffer goes in, so it must be set before the call.
    int rom_length = 8;
    // The secret part goes to the tablet and only the public key comes back, as a handle. It has
    // to be put in a base, or /p could not find the signer.
    ASSERT_EQ(cr_gen_elgkey(context, nullptr, nullptr, nullptr, 0, &pubkey, "TABLET05", rom, &rom_length), 0);
    ASSERT_EQ(cr_pkbase_open(nullptr, 0, 1, &base), 0);
    ASSERT_EQ(cr_pkbase_add(base, pubkey, nullptr, 0), 0);
    ASSERT_EQ(cr_pkbase_save(base, native("tablet.dat").string().c_str()), 0);
    cr_pkbase_close(base);
    cr_pkey_close(pubkey);
    // All handles are closed before the run below, which opens the tablet through a context of its
    // own.
    cr_uninit(context);
  }
  set("sys_key2", file("tablet.dat"));
  // The base made above was set as "sys_key2", so /p is told to use slot 2.
  EXPECT_EQ(run({"/s", "/p=2", file("a.txt")}), 0) << io_.output;
  EXPECT_NE(out().find(attach + "\n\n### подписываются файлы:\n" + file("a.txt") + "\nподписал: TABLET05\n"),
            std::string::npos)
      << out();
  EXPECT_NE(out().find("подпись\nTABLET05 - истинная\n"), std::string::npos) << out();
}

TEST_F(ConsoleTablet, SeventeenAttemptsThenTheTabletIsGivenUp) {
  put_tablet(0x0C);  // a tablet without a key
  const int code = run({"/s", file("a.txt")});
  EXPECT_NE(code, 0);
  std::string expected;
  // A tablet that can be reached but holds no key counts as a failed attempt, and the prompt is
  // shown again without waiting for a key press. The seventeenth failure is the last.
  for (int i = 0; i < 17; ++i) expected += attach + "\n\n";
  // The code depends on how the last attempt failed, so the test only requires that it isn't 0 and
  // that the same number is printed.
  expected += "\nОшибка чтения таблетки!!!\nКод возврата = " + std::to_string(code);
  EXPECT_EQ(out(), expected);
}

TEST_F(ConsoleTablet, EscapeWhileWaitingAndNoDriver) {
  put_tablet(0);  // a reader, no tablet in it
  // The x is read and ignored, and the wait goes on until ESC.
  type("x\x1b");
  EXPECT_EQ(run({"/s", file("a.txt")}), 100);
  EXPECT_EQ(out(), attach + "\nВы нажали на ESC - ключ НЕ считан!\nКод возврата = 100");
  // No reader at all.
  fs::remove_all(native("sim"));
  fs::create_directory(native("sim"));
  EXPECT_EQ(run({"/s", file("a.txt")}), 29);
  EXPECT_EQ(out(), "Не найден драйвер таблетки Hollet\nКод возврата = 29");
}

// The signature key on the USB token: the same attempts as a tablet's,
// the token answering for it.
class ConsoleToken : public console_test::ModesTest {
 protected:
  void SetUp() override {
    ModesTest::SetUp();
    set("tm_use", 2u);
    make("a.txt", "с токена");
    put_token();
  }
  const std::string attach = "Пpиложите к съемнику таблетку с ключом ЭП или нажмите ESC для выхода";
};

TEST_F(ConsoleToken, KeyOnTheToken) {
  // The key generation program's part: the key on the token, its public
  // key in a base.
  {
    int flags = 0;
    cr_handle context = 0, pubkey = 0, base = 0;
    ASSERT_EQ(cr_init(2, "", "", "", nullptr, nullptr, &flags, &context), 0);
    // Makes sure the key is about to go to the token. Without the flag the test would prove
    // nothing about it.
    ASSERT_NE(flags & CR_INIT_FLAG_TOKEN, 0);
    unsigned char rom[8];
    int rom_length = 8;
    ASSERT_EQ(cr_gen_elgkey(context, nullptr, nullptr, nullptr, 0, &pubkey, "TOKEN006", rom, &rom_length), 0);
    ASSERT_EQ(cr_pkbase_open(nullptr, 0, 1, &base), 0);
    ASSERT_EQ(cr_pkbase_add(base, pubkey, nullptr, 0), 0);
    ASSERT_EQ(cr_pkbase_save(base, native("token.dat").string().c_str()), 0);
    cr_pkbase_close(base);
    cr_pkey_close(pubkey);
    cr_uninit(context);
  }
  set("sys_key2", file("token.dat"));
  EXPECT_EQ(run({"/s", "/p=2", file("a.txt")}), 0) << io_.output;
  // The prompt still speaks of a tablet: the steps and texts are shared, and only the place of the
  // key differs.
  EXPECT_EQ(out(), "Режим обработки для \"" + file("a.txt") + "\" :\n  1) /s - подписать файл;\n  2) /p - проверить "
                   "ЭП;\n\n" + attach + "\n\n### подписываются файлы:\n" + file("a.txt") + "\nподписал: TOKEN006\n\n"
                   "### проверяются файлы:\n" + file("a.txt") + " : подпись\nTOKEN006 - истинная\n\n");
  // A token without a key: seventeen attempts, then the given-up line.
  make("sim/tok/pages", "");
  // The token's stored pages were just emptied, so the key made above is gone while the token
  // still answers.
  const int code = run({"/s", file("a.txt")});
  EXPECT_NE(code, 0);
  std::string expected;
  for (int i = 0; i < 17; ++i) expected += attach + "\n\n";
  EXPECT_EQ(out(), expected + "\nОшибка чтения таблетки!!!\nКод возврата = " + std::to_string(code));
}

TEST_F(ConsoleToken, TokenPulledOutOrNeverThere) {
  // Pulled out once the context is open: the wait ends with ESC.
  io_.on_write = [&](const std::string& text) {
    // The prompt is the sign that the context is open. A token taken away before that would end
    // the run with 29, as in the second half.
    if (text == attach) make("sim/tok/faults", "absent=1\n");
  };
  type("x\x1b");
  EXPECT_EQ(run({"/s", file("a.txt")}), 100);
  EXPECT_EQ(out(), attach + "\nВы нажали на ESC - ключ НЕ считан!\nКод возврата = 100");
  // The hook is taken off so that the next run meets only the fault set up for it, an empty list
  // of readers.
  io_.on_write = nullptr;
  // No token at all: no context.
  make("sim/pcsc/readers", "");
  EXPECT_EQ(run({"/s", file("a.txt")}), 29);
  EXPECT_EQ(out(), "Не найден драйвер таблетки Hollet\nКод возврата = 29");
  // Compared in bytes, since the Russian text takes more bytes than it has letters. The size is
  // unchanged, so neither run signed the file.
  EXPECT_EQ(fs::file_size(native("a.txt")), std::string("с токена").size());
}

}  // namespace
