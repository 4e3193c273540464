// The /c and /d modes on the key set's network (subscribers 1, the centre,
// 2 and 7 of network 5), in processes of their own natively and under
// Wine; the output names by the settings; the central subscriber's key
// for one file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console_modes_fixture.h"
#include "console_typing.h"
#include "tools/console/composite_key.h"
#include "tools/console/encryption.h"
#include "tools/console/settings.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using console_test::key_set;

TEST(ConsoleCryptNames, ByTheSettings) {
  struct Case {
    int cry_ext, decry_ext;
    const char* input;
    const char* encrypted;
    const char* decrypted;
  };
  const Case cases[] = {
      {1, 1, "a.txt", "a.txt.CRY", "a.txt.DECRY"},
      {1, 1, "a.txt.DECRY", "a.txt", "a.txt.DECRY.DECRY"},
      {1, 1, "a.txt.CRY", "a.txt.CRY.CRY", "a.txt"},
      {1, 1, "a.txt.cry", "a.txt.cry.CRY", "a.txt.cry.DECRY"},  // endings compare case-sensitively
      {1, 1, ".CRY", ".CRY.CRY", ".CRY.DECRY"},                 // the bare endings stay
      {1, 1, "x.CRY", "x.CRY.CRY", "x.CRY.DECRY"},
      {1, 1, "xy.CRY", "xy.CRY.CRY", "xy"},
      {1, 1, ".DECRY", ".DECRY.CRY", ".DECRY.DECRY"},
      {1, 1, "x.DECRY", "x.DECRY.CRY", "x.DECRY.DECRY"},
      {1, 1, "xy.DECRY", "xy", "xy.DECRY.DECRY"},
      {1, 0, "a.txt.DECRY", "a.txt.DECRY.CRY", "a.txt.DECRY"},  // no ".DECRY" rule without decry_ext
      {0, 1, "a.txt.CRY", "a.txt.CRY", "a.txt.CRY.DECRY"},
      {0, 0, "a.txt", "a.txt", "a.txt"},                        // in place
  };
  for (const Case& c : cases) {
    console::ToolSettings s;
    s.cry_ext = c.cry_ext;
    s.decry_ext = c.decry_ext;
    EXPECT_EQ(console::encrypted_name(s, c.input), c.encrypted) << c.input;
    EXPECT_EQ(console::decrypted_name(s, c.input), c.decrypted) << c.input;
  }
  // The folders take the name after the last separator.
  console::ToolSettings s;
  s.cry_ext = 1;
  s.cry_use_dir = 1;
  s.cry_dir_ext = "C:\\out\\";
  s.decry_use_dir = 1;
  s.decry_dir_ext = "D:\\in\\";
  EXPECT_EQ(console::encrypted_name(s, "C:\\data\\a.txt"), "C:\\out\\a.txt.CRY");
  EXPECT_EQ(console::decrypted_name(s, "C:\\data\\a.txt.CRY"), "D:\\in\\a.txt");
}

class ConsoleCrypt : public console_test::ModesTest {
 protected:
  void SetUp() override {
    ModesTest::SetUp();
    for (const char* name : {"gk.db3", "uz.db3", "prnd.db3"}) drive_.put(name);
    set("gk_db3", drive_.path("gk.db3"));
    set("uz_db3", drive_.path("uz.db3"));
    for (const char* name : {"net1.skl", "net2.skl", "net7.skl"})
      fs::copy_file(key_set().folder / name, native(name), fs::copy_options::overwrite_existing);
    as_subscriber(2);
  }

  void as_subscriber(int number) { set("skey", file("net" + std::to_string(number) + ".skl")); }

  // The subscriber's own network key, in the key set's context.
  cr_handle net_key(int number) const {
    cr_handle key = 0;
    EXPECT_EQ(cr_netfile_load(key_set().context, native("net" + std::to_string(number) + ".skl").string().c_str(), 1,
                              &key),
              0);
    return key;
  }

  // `name` encrypted by the centre for `recipient` into `to`.
  void encrypt_by_centre(const std::string& name, int recipient, const std::string& to) {
    const cr_handle key = net_key(1);
    ASSERT_EQ(cr_file_encodeW(key, recipient, native(name).wstring().c_str(), native(to).wstring().c_str()), 0);
    cr_netkey_close(key);
  }

  // The data of an encrypted file as `subscriber` reads it; empty when it
  // cannot.
  Bytes decrypted_by(int subscriber, const std::string& name) {
    const cr_handle key = net_key(subscriber);
    const fs::path out = native("check.out");
    const int result = cr_file_decodeW(key, native(name).wstring().c_str(), out.wstring().c_str());
    cr_netkey_close(key);
    if (result != 0) return {};
    Bytes data = console_test::read_bytes(out);
    fs::remove(out);
    return data;
  }

  static int recipient_of(const Bytes& message) {
    return message.size() < 8 ? -1 : message[6] | message[7] << 8;
  }

  const std::string code_line(int code) const { return "\nКод возврата = " + std::to_string(code); }
};

// Each naming case in a process of its own: the file named by the settings
// holds the other form of the input.
TEST_F(ConsoleCrypt, OutputNamesInNewProcesses) {
  struct Case {
    int cry_ext, decry_ext;
    bool encrypt;
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {1, 1, true, "a.txt.DECRY", "a.txt"},
      {1, 1, true, "b.txt", "b.txt.CRY"},
      {1, 1, false, "c.txt.CRY", "c.txt"},
      {1, 1, false, "x.CRY", "x"},  // the rule counts the whole path
      {0, 0, true, "d.txt", "d.txt"},         // in place
      {0, 0, false, "e.txt", "e.txt"},
  };
  const std::string plain = "платёжное поручение № 7";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    set("cry_ext", static_cast<std::uint32_t>(c.cry_ext));
    set("decry_ext", static_cast<std::uint32_t>(c.decry_ext));
    if (c.encrypt) {
      make(c.input, plain);
      const console_test::ToolRun run = process({"/c=1", file(c.input)});
      ASSERT_EQ(run.code, 0) << run.output;
      EXPECT_NE(run.output.find("### зашифровываются файлы для абонента 1:\n" + file(c.input) + "\n\n"),
                std::string::npos)
          << run.output;
      const Bytes message = console_test::read_bytes(native(c.output));
      EXPECT_EQ(recipient_of(message), 1);
      EXPECT_EQ(decrypted_by(1, c.output), Bytes(plain.begin(), plain.end()));
    } else {
      make("source", plain);
      encrypt_by_centre("source", 2, c.input);
      const console_test::ToolRun run = process({"/d", file(c.input)});
      ASSERT_EQ(run.code, 0) << run.output;
      EXPECT_NE(run.output.find("### расшифровываются файлы:\n" + file(c.input) + "\n\n"), std::string::npos)
          << run.output;
      EXPECT_EQ(console_test::read_bytes(native(c.output)), Bytes(plain.begin(), plain.end()));
    }
    if (std::string(c.input) != c.output) {
      EXPECT_TRUE(fs::exists(native(c.input)));
    }
  }
}

// A file that cannot be read (natively: unreadable; on Windows: open without
// sharing in another program) is not encrypted or decrypted in place.
TEST_F(ConsoleCrypt, ALockedFileInPlaceGives46) {
  make("a.txt", "занят");
  make("source", "занят");
  encrypt_by_centre("source", 2, "b.txt");
  const Bytes a = console_test::read_bytes(native("a.txt")), b = console_test::read_bytes(native("b.txt"));
  std::vector<std::string> prefix;
#ifdef _WIN32
  HANDLE held[2];
  for (int i = 0; i < 2; ++i) {
    held[i] = CreateFileW(native(i == 0 ? "a.txt" : "b.txt").wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                          nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held[i], INVALID_HANDLE_VALUE);
  }
#else
  for (const char* name : {"a.txt", "b.txt"}) ASSERT_EQ(chmod(native(name).c_str(), 0), 0);
  // The superuser reads any file unless the process lacks the capability.
  if (geteuid() == 0) prefix = {"setpriv", "--bounding-set=-dac_override,-dac_read_search"};
#endif
  const console_test::ToolRun encrypting = process({"/c", file("a.txt")}, prefix);
  const console_test::ToolRun decrypting = process({"/d", file("b.txt")}, prefix);
#ifdef _WIN32
  for (HANDLE h : held) CloseHandle(h);
#else
  for (const char* name : {"a.txt", "b.txt"}) chmod(native(name).c_str(), 0600);
#endif
  EXPECT_EQ(encrypting.code, 46) << encrypting.output;
  EXPECT_NE(encrypting.output.find("Файл: " + file("a.txt") + "\nНе зашифрован!\nИспользуется другим приложением" +
                                   code_line(46)),
            std::string::npos)
      << encrypting.output;
  EXPECT_EQ(decrypting.code, 46) << decrypting.output;
  EXPECT_NE(decrypting.output.find("Файл: " + file("b.txt") +
                                   "\nНе могу расшифровать файл!\nИспользуется другим приложением" + code_line(46)),
            std::string::npos)
      << decrypting.output;
  EXPECT_EQ(console_test::read_bytes(native("a.txt")), a);
  EXPECT_EQ(console_test::read_bytes(native("b.txt")), b);
}

TEST_F(ConsoleCrypt, PlainFilesOfAMaskAreToldAndCounted) {
  const std::string one = "первый", two = "второй";
  make("p1", one);
  make("p2", two);
  encrypt_by_centre("p1", 2, "a.msg");
  encrypt_by_centre("p2", 2, "c.msg");
  // Longer than a message's header: shorter bytes give the core's length fault.
  const std::string plain = "Этот файл никто не зашифровал, он остался открытым текстом.";
  make("b.msg", plain);
  const console_test::ToolRun run = process({"/d", file("*.msg")});
  EXPECT_EQ(run.code, 43) << run.output;
  EXPECT_NE(run.output.find("### расшифровываются файлы:\n" + file("a.msg") + "\n" + file("b.msg") +
                            "\nОшибка! Файл: " + file("b.msg") + " - не зашифрован\n" + file("c.msg") + "\n\n" +
                            code_line(43)),
            std::string::npos)
      << run.output;
  EXPECT_EQ(console_test::read_bytes(native("a.msg")), Bytes(one.begin(), one.end()));
  EXPECT_EQ(console_test::read_bytes(native("c.msg")), Bytes(two.begin(), two.end()));
  EXPECT_EQ(console_test::read_bytes(native("b.msg")), Bytes(plain.begin(), plain.end()));
}

// The recipient typed at the prompt: an empty line and a negative number
// ask again.
TEST_F(ConsoleCrypt, ThePromptAsksAgain) {
  testing_support::EnvironmentScope locale;
  locale.set("LC_ALL", L"C.UTF-8");
  set("ask_number", 1u);
  set("cry_ext", 1u);
  make("a.txt", "кому");
  const console_test::TypedRun run = console_test::run_typed({"/c", file("a.txt")}, {"\r", "-", "3", "\r", "1", "\r"});
  EXPECT_EQ(run.code, 0) << run.output;
  const std::string prompt = "Введите номер абонента получателя: ";
  EXPECT_NE(run.output.find(prompt + "\n\n" + prompt + "-3\n\n" + prompt + "1\n\n### зашифровываются файлы для "
                            "абонента 1:\n" + file("a.txt") + "\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(recipient_of(console_test::read_bytes(native("a.txt.CRY"))), 1);
}

// The centre reads what it wrote to subscriber 7 with entry 7 of its own
// file once its key fails; another subscriber gets 42 then.
TEST_F(ConsoleCrypt, TheCentreDecryptsAFileForSubscriber7) {
  as_subscriber(1);
  set("cry_ext", 1u);
  const std::string plain = "для седьмого";
  make("a.txt", plain);
  console_test::ToolRun run = process({"/c=7", file("a.txt")});
  ASSERT_EQ(run.code, 0) << run.output;
  const Bytes message = console_test::read_bytes(native("a.txt.CRY"));
  EXPECT_EQ(recipient_of(message), 7);
  EXPECT_EQ(decrypted_by(7, "a.txt.CRY"), Bytes(plain.begin(), plain.end()));
  EXPECT_TRUE(decrypted_by(1, "a.txt.CRY").empty());  // its own key alone does not read it

  fs::remove(native("a.txt"));
  run = process({"/d", file("a.txt.CRY")});
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(console_test::read_bytes(native("a.txt")), Bytes(plain.begin(), plain.end()));

  fs::remove(native("a.txt"));
  as_subscriber(2);
  run = process({"/d", file("a.txt.CRY")});
  EXPECT_EQ(run.code, 42) << run.output;
  EXPECT_NE(run.output.find("Файл: " + file("a.txt.CRY") + "\n\nНе могу расшифровать файл!\nОшибка загрузки ключа" +
                            code_line(42)),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(native("a.txt")));
}

TEST_F(ConsoleCrypt, SubscribersExchangeFilesByteForByte) {
  set("cry_ext", 1u);
  Bytes data(70000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 300);
  console_test::write_bytes(native("big.bin"), data);
  // 2 to the centre; /c without a number takes cr_number (1).
  console_test::ToolRun run = process({"/c", file("*.bin")});
  ASSERT_EQ(run.code, 0) << run.output;
  fs::remove(native("big.bin"));
  as_subscriber(1);
  run = process({"/d", file("*.CRY")});
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(console_test::read_bytes(native("big.bin")), data);
  // And back: the centre to 2.
  run = process({"/c=2", file("big.bin")});
  ASSERT_EQ(run.code, 0) << run.output;
  fs::remove(native("big.bin"));
  as_subscriber(2);
  run = process({"/d", file("big.bin.CRY")});
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(console_test::read_bytes(native("big.bin")), data);
}

TEST_F(ConsoleCrypt, NetworkKeyFaultsEndTheRun) {
  make("a.txt", "x");
  struct Case {
    const char* skey;
    Bytes contents;  // none: no file
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"none.skl", {}, 37, "Не могу открыть файл ключей\n"},
      {"short.skl", {5, 0, 2, 0}, 42, "Файл ключей имеет неверный формат\n"},
  };
  for (const Case& c : cases) {
    if (!c.contents.empty()) console_test::write_bytes(native(c.skey), c.contents);
    set("skey", file(c.skey));
    const console_test::ToolRun run = process({"/c=1", file("a.txt")});
    EXPECT_EQ(run.code, c.code) << run.output;
    EXPECT_NE(run.output.find(c.text + file(c.skey) + code_line(c.code)), std::string::npos) << run.output;
  }
  // A spoilt entry: the main key may be the wrong one.
  Bytes spoilt = console_test::read_bytes(native("net2.skl"));
  spoilt[10] ^= 1;
  console_test::write_bytes(native("spoilt.skl"), spoilt);
  set("skey", file("spoilt.skl"));
  const console_test::ToolRun run = process({"/c=1", file("a.txt")});
  EXPECT_EQ(run.code, 40) << run.output;
  EXPECT_NE(run.output.find("Ошибка загрузки файла ключей,\n" + file("spoilt.skl") +
                            "\n\n(также проблема может быть в Главном ключе)\n" + code_line(40)),
            std::string::npos)
      << run.output;
}

#ifndef _WIN32
// A write that the file-size limit stops: the file encrypted in place stays
// as it was, and no work file is left.
TEST_F(ConsoleCrypt, AFailedInPlaceEncryptionLeavesTheFile) {
  Bytes data(100000);
  std::uint32_t x = 12345;
  for (std::uint8_t& b : data) b = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 24);
  console_test::write_bytes(native("a.bin"), data);
  // The tool gets EFBIG instead of the signal.
  struct sigaction ignore {}, saved{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &saved);
  const console_test::ToolRun run = process({"/c=1", file("a.bin")}, {"prlimit", "--fsize=20000"});
  sigaction(SIGXFSZ, &saved, nullptr);
  EXPECT_EQ(run.code, 47) << run.output;
  EXPECT_NE(run.output.find("Файл: " + file("a.bin") + "\nНе зашифрован!\nОшибка номер 47, Ошибка записи файла"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(console_test::read_bytes(native("a.bin")), data);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "a.bin", "admin.dat", "machine.reg", "net1.skl", "net2.skl",
                                             "net7.skl", "users.dat"}));
}
#endif

// The central subscriber's key from two files' first bytes: every short
// read builds none.
TEST_F(ConsoleCrypt, CompositeKeyFromTheFilesFields) {
  const Bytes central = console_test::read_bytes(native("net1.skl"));
  make("p", "данные");
  encrypt_by_centre("p", 7, "for7.CRY");
  const Bytes message = console_test::read_bytes(native("for7.CRY"));
  const Bytes entry7_cut(central.begin(), central.begin() + 6 + 36 * 7 + 35);
  struct Case {
    const char* name;
    Bytes key_file;  // empty: no file
    Bytes encrypted;  // empty: no file
    int result;
    bool key;
  };
  const Case cases[] = {
      {"no key file", {}, message, 12, false},
      {"key file of 5 bytes", Bytes(central.begin(), central.begin() + 5), message, 0, false},
      {"not the centre", console_test::read_bytes(native("net2.skl")), message, 0, false},
      {"no encrypted file", central, {}, 0, false},
      {"encrypted file of 7 bytes", central, Bytes(message.begin(), message.begin() + 7), 0, false},
      {"entry cut short", entry7_cut, message, 0, false},
      {"the centre", central, message, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(native("key.skl"));
    fs::remove(native("msg.CRY"));
    if (!c.key_file.empty()) console_test::write_bytes(native("key.skl"), c.key_file);
    if (!c.encrypted.empty()) console_test::write_bytes(native("msg.CRY"), c.encrypted);
    cr_handle key = 5;
    EXPECT_EQ(console::load_composite_key(key_set().context, file("key.skl"), file("msg.CRY"), 1, &key), c.result);
    EXPECT_EQ(key != 0, c.key);
    if (key != 0) {
      EXPECT_EQ(cr_file_decodeW(key, native("for7.CRY").wstring().c_str(), native("got").wstring().c_str()), 0);
      EXPECT_EQ(console_test::read_bytes(native("got")), console_test::read_bytes(native("p")));
      cr_netkey_close(key);
    }
  }
}

// The main key on a touch-memory tablet (tm_gkuz with tm_use 1): cr_init
// reads it from the tablet, with a password when the key has one.
class ConsoleMainKeyOnATablet : public ConsoleCrypt {
 protected:
  void SetUp() override {
    ConsoleCrypt::SetUp();
    set("tm_use", 1u);
    set("tm_gkuz", 1u);
    put_tablet(0x0C);
  }
  // The settings program's part: a main key image copied onto the tablet.
  void copy_main_key(const char* image_name) {
    const Bytes image = console_test::read_bytes(key_set().folder / image_name);
    ASSERT_EQ(image.size(), 262u);
    int flags = 0;
    cr_handle context = 0;
    ASSERT_EQ(cr_init(1, (key_set().folder / "gk.db3").string().c_str(), (key_set().folder / "uz.db3").string().c_str(),
                      "", nullptr, nullptr, &flags, &context),
              0);
    ASSERT_EQ(cr_gk_copy_tm(context, image.data(), 262, nullptr, nullptr), 0);
    cr_uninit(context);
  }
  const std::string attach = "Приложите таблетку c Главным Ключом или нажмите ESC для выхода.";
};

TEST_F(ConsoleMainKeyOnATablet, DecryptsWithTheTabletsKey) {
  copy_main_key("gk.db3");
  const std::string plain = "ключ на таблетке";
  make("source", plain);
  encrypt_by_centre("source", 2, "b.msg");
  EXPECT_EQ(run({"/d", file("b.msg")}), 0) << io_.output;
  EXPECT_EQ(out(), attach + "\n### расшифровываются файлы:\n" + file("b.msg") + "\n\n");
  EXPECT_EQ(console_test::read_bytes(native("b.msg")), Bytes(plain.begin(), plain.end()));
}

TEST_F(ConsoleMainKeyOnATablet, EscapeWhileWaitingAndPasswords) {
  make("b.msg", "x");
  // No tablet in the reader: the wait ends with ESC.
  put_tablet(0);
  type("x\x1b");
  EXPECT_EQ(run({"/d", file("b.msg")}), 100);
  EXPECT_EQ(out(), attach + "\n\n\nКод возврата = 100");
  // A key under a password: asked for once the key is found; wrong twice.
  put_tablet(0x0C);
  copy_main_key("gk_password.db3");
  const std::string prompt = "Приложите таблетку c Главным Ключом, введите пароль для Главного Ключа.\nПароль:";
  type("one\rtwo\r");
  EXPECT_EQ(run({"/d", file("b.msg")}), 23) << io_.output;
  EXPECT_EQ(out(), attach + "\n" + prompt + "***\n\n\nНеверный пароль для Главного ключа!\n\n" + prompt +
                       "***\n\n\nНеверный пароль для Главного ключа!\n\n\nКод возврата = 23");
}

}  // namespace
