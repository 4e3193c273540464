// The /b, /a, /bs modes: key files registered in a public-key base, made
// new or changed, and the base signed again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console_modes_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using console_test::key_set;

class ConsoleRegister : public console_test::ModesTest {
 protected:
  std::string added(const std::string& name, const std::string& id) const {
    return file(name) + " - ключ \"" + id + "\" добавлен в базу\n";
  }
  std::string replaced(const std::string& name, const std::string& id) const {
    return file(name) + " - ключ \"" + id + "\" заменен в базе\n";
  }
  // The entries of a base without its signature blocks.
  Bytes entries(const std::string& name, std::size_t entry_size, std::size_t count) const {
    Bytes bytes = console_test::read_bytes(native(name));
    EXPECT_GE(bytes.size(), entry_size * count);
    bytes.resize(std::min(bytes.size(), entry_size * count));
    return bytes;
  }
};

TEST_F(ConsoleRegister, ANewBaseThenKeysReplaced) {
  key_file("u.key", "USER0001");
  key_file("m.key", "MKUSER04");
  EXPECT_EQ(run({"/b", file("*.key"), file("new.dat")}), 0) << io_.output;
  EXPECT_EQ(out(), "### обрабатываются открытые ключи:\n" + added("m.key", "MKUSER04") + added("u.key", "USER0001") +
                       ">>> База БОК создана успешно!\n\n");
  const Bytes m = console_test::read_bytes(native("m.key")), u = console_test::read_bytes(native("u.key"));
  Bytes expected = m;
  expected.insert(expected.end(), u.begin(), u.end());
  EXPECT_EQ(console_test::read_bytes(native("new.dat")), expected);

  EXPECT_EQ(run({"/b", file("u.key"), file("new.dat")}), 0) << io_.output;
  EXPECT_EQ(out(), "### обрабатываются открытые ключи:\n" + replaced("u.key", "USER0001") +
                       ">>> База БОК изменена успешно!\n\n");
  EXPECT_EQ(console_test::read_bytes(native("new.dat")), expected);
}

// A plain key file in a certificate base gets an extra field of zeros; a
// certificate-of-key record keeps its own; a key base takes the record
// alone.
TEST_F(ConsoleRegister, KeyAndCertificateBases) {
  key_file("u.key", "USER0001");
  key_file("m.crt", "MKUSER04", 576, 0x5A);
  EXPECT_EQ(run({"/a", file("u.key"), file("cert.dat")}), 0) << io_.output;
  EXPECT_EQ(out(), "### обрабатываются сертификаты ТРЕВС:\n" + added("u.key", "USER0001") +
                       ">>> База БОК создана успешно!\n\n");
  Bytes expected = console_test::read_bytes(native("u.key"));
  expected.resize(864, 0);
  EXPECT_EQ(console_test::read_bytes(native("cert.dat")), expected);
  EXPECT_EQ(run({"/a", file("m.crt"), file("cert.dat")}), 0) << io_.output;
  const Bytes m = console_test::read_bytes(native("m.crt"));
  expected.insert(expected.end(), m.begin(), m.end());
  EXPECT_EQ(console_test::read_bytes(native("cert.dat")), expected);

  EXPECT_EQ(run({"/b", file("m.crt"), file("keys.dat")}), 0) << io_.output;
  EXPECT_EQ(console_test::read_bytes(native("keys.dat")), Bytes(m.begin(), m.begin() + 288));
}

// Files outside 288..864 bytes are passed over with their size; the others
// still register.
TEST_F(ConsoleRegister, FilesOfOtherSizesArePassedOver) {
  make("a.key", std::string(900, 'x'));
  make("b.key", "");
  make("c.key", std::string(100, 'x'));
  key_file("d.key", "USER0001");
  EXPECT_EQ(run({"/b", file("*.key"), file("new.dat")}), 0) << io_.output;
  const std::string too_large = " - файл слишком большого размера (больше 864 байт), не внесен в справочник";
  EXPECT_EQ(out(), "### обрабатываются открытые ключи:\n" + file("a.key") + too_large + file("b.key") + too_large +
                       file("c.key") + " - файл слишком малого размера (меньше 288 байт), не внесен в справочник" +
                       added("d.key", "USER0001") + ">>> База БОК создана успешно!\n\n");
  EXPECT_EQ(console_test::read_bytes(native("new.dat")), console_test::read_bytes(native("d.key")));
}

// /bs: both administrator blocks go, the keys register, and the user's key
// signs the base once; the base then passes the administrator check.
TEST_F(ConsoleRegister, SignedAgainWithOneBlock) {
  fs::copy_file(key_set().folder / "users.dat", native("reg.dat"));
  append_block("reg.dat", key_set().admin);
  ASSERT_EQ(blocks("reg.dat"), 2);
  key_file("a.key", "ADMIN003");
  type(key_set().password + "\r");
  EXPECT_EQ(run({"/bs", file("a.key"), file("reg.dat")}), 0) << io_.output;
  EXPECT_NE(out().find("  1) /bs - зарегистрировать в БОК \"" + file("reg.dat") + "\" открытый ключ \"" +
                       file("a.key") + "\"\n      и подписать БОК ЭП администратора;\n\n"),
            std::string::npos)
      << out();
  EXPECT_NE(out().find(added("a.key", "ADMIN003") + ">>> База БОК изменена успешно!\n\n### подписываются файлы:\n" +
                       file("reg.dat") + "\nподписал: USER0001\n"),
            std::string::npos)
      << out();
  EXPECT_EQ(blocks("reg.dat"), 1);
  const Bytes base = console_test::read_bytes(native("reg.dat"));
  const Bytes users = console_test::read_bytes(key_set().folder / "users.dat");
  EXPECT_TRUE(std::equal(users.begin(), users.begin() + 2 * 288, base.begin()));

  make("a.txt", "проверка по новой базе");
  sign("a.txt");
  set("check_signdat", 1u);
  set("check_admin", 0u);
  set("publman", file("users.dat"));
  set("sys_key", file("reg.dat"));
  EXPECT_EQ(run({"/p", file("a.txt")}), 0) << io_.output;
  EXPECT_EQ(out(), "### проверяются файлы:\n" + file("a.txt") + " : подпись\nUSER0001 - истинная\n\n");
}

// A key file that cannot be read ends the registration with 1: the base is
// not saved, its blocks stay cut off, and it is not signed.
TEST_F(ConsoleRegister, AFailedRegistrationLeavesTheBaseUnsigned) {
  fs::copy_file(key_set().folder / "users.dat", native("reg.dat"));
  const Bytes before = console_test::read_bytes(native("reg.dat"));
  ASSERT_EQ(blocks("reg.dat"), 1);
  key_file("a.key", "ADMIN003");
  Bytes spoilt = console_test::read_bytes(native("a.key"));
  spoilt[3] ^= 0x40;  // a coordinate: the record's integrity value no longer holds
  console_test::write_bytes(native("b.key"), spoilt);
  type(key_set().password + "\r");
  EXPECT_EQ(run({"/bs", file("*.key"), file("reg.dat")}), 1) << io_.output;
  EXPECT_NE(out().find(added("a.key", "ADMIN003") + file("b.key") + "- ошибка чтения файла!В связи с возникновением "
                       "ошибки номер 1 обработка файла выполнена не полностью!\n"),
            std::string::npos)
      << out();
  EXPECT_EQ(out().find("подписываются"), std::string::npos);
  EXPECT_EQ(blocks("reg.dat"), 0);
  EXPECT_EQ(console_test::read_bytes(native("reg.dat")), Bytes(before.begin(), before.begin() + 2 * 288));
}

TEST_F(ConsoleRegister, BothArgumentsAreNeeded) {
  EXPECT_EQ(run({"/b", file("new.dat")}), 100);
  EXPECT_EQ(out(), "Ошибка! Не заданы файл открытого ключа или файл БОК\nКод возврата = 100");
  EXPECT_EQ(run({"/b", file("*.none"), file("new.dat")}), 12);
  EXPECT_EQ(out(), "Файл \"" + file("*.none") + "\" не найден\nКод возврата = 12");
  EXPECT_FALSE(fs::exists(native("new.dat")));
}

}  // namespace
