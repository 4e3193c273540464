// The administrators' base check: the control value against "hash.adm"
// made by OpenSSL's GOST engine with an independent CRC, on a tablet and on
// the token (the dialogs played on the fake view), and the administrator's
// signature of the selected base.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "common/attach_tm.h"
#include "common/shared_dialog_forms.h"
#include "core/result_codes.h"
#include "operations/keys/control_value.h"
#include "propsheet_fixture.h"
#include "shell/propsheet/admin_check.h"
#include "testing/fake_dialog_view.h"
#include "testing/openssl_program.h"

namespace propsheet_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::FakeDialogView;

// Keeps the first 30 bytes of the digest given in hex and appends their 16-bit CRC, low byte
// first, which makes 32 bytes. The CRC is computed bit by bit here, so that the test does not lean
// on operations::crc16_control.
const char crc_script[] =
    "import sys\n"
    "d = bytes.fromhex(sys.argv[1])[:30]\n"
    "c = 0x90F1\n"
    "for b in d:\n"
    "    c ^= b\n"
    "    for _ in range(8):\n"
    "        c = (c >> 1) ^ 0xA001 if c & 1 else c >> 1\n"
    "c ^= 0xFFFF\n"
    "open(sys.argv[2], 'wb').write(d + bytes([c & 0xFF, c >> 8]))\n";

// Written as box_texts() gives a box: the caption, a bar, then the text.
const char mismatch_box[] =
    "Ошибка|Ошибка!\n\nКонтрольное значение базы открытых ключей администратора\nне совпадает с ранее "
    "записанным!\n\nПростановка подписи файла невозможна!";

// Fixture for both checks. Tests set entries of values_, put a script for the dialog into play_,
// and call check_value or check_signature; dialogs_ and boxes_ then hold what that one call
// showed.
class AdminCheck : public PropsheetTest {
 protected:
  void SetUp() override {
    PropsheetTest::SetUp();
    values_["check_signdat"] = "1";
    values_["check_admin"] = "1";
    // Chooses where the control value is read from: "1" is a file on a drive, "0" a tablet and "2"
    // the token, as the tests below use it.
    values_["check_admin_use_tm"] = "1";
    // Stands in for the dialog window: it notes the dialog's number, starts the behaviour on a
    // fresh fake view and lets play_ act as the user. A dialog that the script does not end
    // returns 0.
    host_.run_dialog = [this](int dialog, common::DialogBehaviour& behaviour) {
      dialogs_.push_back(dialog);
      FakeDialogView view;
      view.run(behaviour);
      if (play_) play_(view);
      return view.result.value_or(0);
    };
  }

  // The value OpenSSL's engine and Python give for the file, as "hash.adm"
  // at `out`.
  void openssl_value(const fs::path& base, const fs::path& out) {
    // Needs "openssl.cnf" in place, so a test writes the engine configuration before calling this.
    // With -r the hex digest comes first in the output, and its 64 characters are the 32 bytes
    // handed to the script.
    const testing_support::ProgramRun digest = testing_support::run_openssl_with_engine(
        file("openssl.cnf").string(), {"dgst", "-md_gost94", "-r", base.string()});
    ASSERT_EQ(digest.code, 0) << digest.output;
    const testing_support::ProgramRun crc =
        testing_support::run_program({"python3", "-c", crc_script, digest.output.substr(0, 64), out.string()});
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(crc.code, 0);
  }

  // The user's choice of A: in the drive dialog.
  void choose_drive_a() {
    play_ = [](FakeDialogView& view) {
      const int combo = common::propsheet_file_sys.combo;
      // rfind with position 0 tests for a beginning, so an item with further text after "A:" is
      // chosen too.
      for (int i = 0; i < view.item_count(combo); ++i)
        if (view.item_text(combo, i).rfind(L"A:", 0) == 0) view.choose(combo, i);
      view.click(common::id_ok);
    };
  }

  int check_value() {
    // Loads again so that changes to values_ and to the library files take effect. A test that
    // replaces a core function therefore calls load() itself and then the check directly, not
    // through this helper.
    load();
    boxes_.boxes.clear();
    dialogs_.clear();
    return propsheet::CheckAdminControlValue(host_, libs_, settings_);
  }
  // The text for the page lands in text_, while boxes_ shows whether the check also opened a box.
  int check_signature(const std::string& selected) {
    load();
    boxes_.boxes.clear();
    dialogs_.clear();
    return propsheet::CheckAdminSignature(host_, libs_, settings_, selected, text_);
  }

  // Needs a 32-byte digest, whose last two bytes are overwritten by the CRC of the first 30. A CRC
  // of 0x1234 puts 0x34 into byte 30 and 0x12 into byte 31.
  Bytes value_of(const Bytes& digest) {
    Bytes value = digest;
    const std::uint16_t crc = operations::crc16_control(digest.data(), 30);
    value[30] = static_cast<std::uint8_t>(crc & 0xFF);
    value[31] = static_cast<std::uint8_t>(crc >> 8);
    return value;
  }
  Bytes digest_of(Bytes bytes) {
    cr_handle hash = 0;
    EXPECT_EQ(cr_hash_open(&hash), 0);
    // Empty input skips the calculation, which gives the digest of nothing that two tests store as
    // a wrong value.
    if (!bytes.empty()) {
      EXPECT_EQ(cr_hash_calc(hash, bytes.data(), static_cast<int>(bytes.size())), 0);
    }
    Bytes digest(32);
    int size = 32;
    EXPECT_EQ(cr_hash_return(hash, digest.data(), &size), 0);
    cr_hash_close(hash);
    return digest;
  }

  // A tablet (or the token) holding `value` on its control-value page.
  void write_carrier_value(int mode, const Bytes& value) {
    int flags = 0;
    cr_handle context = 0;
    ASSERT_EQ(cr_init(mode, "", "", "", nullptr, nullptr, &flags, &context), 0);
    // cr_write_tm takes a pointer to writable bytes, so it gets a copy of the constant value.
    Bytes copy = value;
    EXPECT_EQ(cr_write_tm(copy.data(), 32), 0);
    cr_uninit(context);
  }

  propsheet::CheckHost host_;
  std::vector<int> dialogs_;
  std::function<void(FakeDialogView&)> play_;
  std::string text_;
};

// Goes from a matching value through one failure after another. Each step changes the base,
// "hash.adm" or the user's answer, and puts back what the next step relies on.
TEST_F(AdminCheck, ControlValueInAFileOnADrive) {
  testing_support::write_gost_engine_configuration(file("openssl.cnf").string());
  openssl_value(file("admin.dat"), drive_->native("hash.adm"));
  choose_drive_a();
  EXPECT_EQ(check_value(), 0) << testing::PrintToString(box_texts());
  // One dialog only, the drive choice.
  EXPECT_EQ(dialogs_, std::vector<int>{135});
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_NE(log_text().find("Проверено контрольное значение базы открытых ключей администратора\n\t\"" +
                            values_["publman"] + "\""),
            std::string::npos);

  // And the administrator's signature of the selected base after it.
  EXPECT_EQ(check_signature(values_["sys_key"]), 0) << text_;
  EXPECT_EQ(text_, "");
  EXPECT_NE(log_text().find("Cправочник открытых ключей: \"" + values_["sys_key"] + "\""), std::string::npos);
  EXPECT_NE(log_text().find("\t\tПодпись администратора \"ADMIN003\" истинная"), std::string::npos);

  // One byte of the base changed: the box, the log, 46, the page's text.
  Bytes base = console_test::read_bytes(file("admin.dat"));
  // A single flipped bit is enough to change the digest, so the stored value no longer fits.
  base[100] ^= 1;
  console_test::write_bytes(file("admin.dat"), base);
  EXPECT_EQ(check_value(), 46);
  EXPECT_EQ(box_texts(), std::vector<std::string>{mismatch_box});
  EXPECT_NE(log_text().find("Ошибка! Контрольное значение базы открытых ключей администратора\n\t\"" +
                            values_["publman"] + "\"\n\tне совпадает с ранее записанным! Простановка подписи файла "
                                                 "невозможна!"),
            std::string::npos);
  // The same mismatch met through the signature check: the code is passed on, and the page gets
  // its own wording.
  EXPECT_EQ(check_signature(values_["sys_key"]), 46);
  EXPECT_EQ(text_, "Ошибка проверки контрольного значения (КЗ) базы ключей администраторов");
  // Brings back the unchanged base, so the next mismatch is due to "hash.adm" alone.
  copy_of("admin.dat");

  // The value of nothing, which a core without the second hashing form
  // would compute as its second value, matches no base.
  console_test::write_bytes(drive_->native("hash.adm"), value_of(digest_of({})));
  EXPECT_EQ(check_value(), 46);

  // Cancel of the drive dialog, a short file, a file that is not there.
  openssl_value(file("admin.dat"), drive_->native("hash.adm"));
  // Cancel is a failure without a box: the user knows why the check ended.
  play_ = [](FakeDialogView& view) { view.click(common::id_cancel); };
  EXPECT_NE(check_value(), 0);
  EXPECT_TRUE(boxes_.boxes.empty());
  Bytes short_value = console_test::read_bytes(drive_->native("hash.adm"));
  // 31 bytes instead of 32 must count as a read error, not as a mismatch.
  short_value.pop_back();
  console_test::write_bytes(drive_->native("hash.adm"), short_value);
  choose_drive_a();
  EXPECT_NE(check_value(), 0);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Ошибка|Ошибка чтения с файловой системы!"});
  EXPECT_NE(log_text().find("Ошибка чтения с файловой системы!!!\nКЗ файла: " + values_["publman"] + "\n\n"),
            std::string::npos);
  // With the file gone the drive can still be chosen, and the box names the full path that could
  // not be opened.
  fs::remove(drive_->native("hash.adm"));
  EXPECT_NE(check_value(), 0);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Ошибка|Ошибка открытия файла: " + drive_->path("hash.adm")});

  // The base itself missing.
  values_["publman"] = file("none.dat").u8string();
  // Here the exact code is expected, and the text differs from the one for a missing "hash.adm" by
  // its line break before the path.
  EXPECT_EQ(check_value(), 12);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Ошибка|Ошибка открытия файла:\n" + values_["publman"]});
}

// The variant core offers cr_hash_calc_v4, and the test expects that form to match the digest of
// the base with each byte XORed with 0x5A. A stored value passes if it fits either form.
TEST_F(AdminCheck, ACoreWithTheSecondHashingFormMatchesEitherValue) {
  copy_library(variant("propsheet_hash_v4", "zarn_viz64"), "zarn_viz64");
  const Bytes base = console_test::read_bytes(file("admin.dat"));
  Bytes flipped = base;
  for (std::uint8_t& b : flipped) b ^= 0x5A;
  choose_drive_a();
  for (const Bytes& stored : {value_of(digest_of(base)), value_of(digest_of(flipped))}) {
    console_test::write_bytes(drive_->native("hash.adm"), stored);
    EXPECT_EQ(check_value(), 0) << testing::PrintToString(box_texts());
    // Shows that the variant was really loaded; without the second form the flipped value could
    // not be tested.
    ASSERT_NE(libs_.core.cr_hash_calc_v4, nullptr);
  }
  // Two accepted values must not widen into accepting the digest of nothing.
  console_test::write_bytes(drive_->native("hash.adm"), value_of(digest_of({})));
  EXPECT_EQ(check_value(), 46);
}

TEST_F(AdminCheck, ControlValueOnATablet) {
  values_["check_admin_use_tm"] = "0";
  add_tablet("t12", 12);
  install_reader(1, "t12");
  // Written while the tablet is in the reader; the reader is emptied only afterwards, so the check
  // has to wait for it.
  write_carrier_value(1, value_of(digest_of(console_test::read_bytes(file("admin.dat")))));

  // The tablet comes at the third poll of the wait.
  install_reader(1, "");
  play_ = [this](FakeDialogView& view) {
    // Two polls find no tablet and the dialog stays open. The tablet is put in, and the third poll
    // finds it and ends the dialog.
    view.advance(2 * common::CAttachTM::poll_period_ms);
    EXPECT_FALSE(view.ended());
    install_reader(1, "t12");
    view.advance(common::CAttachTM::poll_period_ms);
    EXPECT_TRUE(view.ended());
  };
  EXPECT_EQ(check_value(), 0) << testing::PrintToString(box_texts());
  EXPECT_EQ(dialogs_, std::vector<int>{129});

  // Cancel of the wait.
  install_reader(1, "");
  play_ = [](FakeDialogView& view) { view.click(common::id_cancel); };
  EXPECT_NE(check_value(), 0);
  EXPECT_TRUE(boxes_.boxes.empty());

  // A tablet of family 8 keeps no control value.
  add_tablet("t8", 8);
  install_reader(1, "t8");
  // The family is refused before a dialog is shown, so dialogs_ stays empty.
  EXPECT_EQ(check_value(), 39);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Ошибка|Таблетка имеет тип 8\nНужна таблетка с типом 4, 6, 10, 12, 0x8c"});
  EXPECT_TRUE(dialogs_.empty());

  // No reader driver.
  fs::remove_all(fs::path(path("tm1")));
  // Removing the driver's path makes the check fail with a box of its own instead of waiting for a
  // tablet.
  EXPECT_NE(check_value(), 0);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Ошибка|Не найден драйвер таблетки Hollet"});
}

// The token's number as a core of another make gives it: family 0x8C.
int token_8c(cr_handle, void* buffer, int* length) {
  // Clears the caller's whole buffer first, so only the family byte differs from zero.
  std::memset(buffer, 0, static_cast<std::size_t>(*length));
  static_cast<std::uint8_t*>(buffer)[0] = 0x8C;
  return 0;
}

// The token's number while it is out of its reader for the first polls,
// then the real core's answer.
int polls_failing = 0;
decltype(&::cr_get_tm_number) loaded_number = nullptr;
int token_out_at_first(cr_handle context, void* buffer, int* length) {
  // With polls_failing at 2 the first and second calls report no token, and the third reaches the
  // real core.
  if (polls_failing-- > 0) return CR_ERR_NO_TM;
  return loaded_number(context, buffer, length);
}

TEST_F(AdminCheck, ControlValueOnTheToken) {
  values_["check_admin_use_tm"] = "2";
  set_pcsc_readers("AMICON Token 0|tok\n");
  add_carrier_rom("tok", {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  write_carrier_value(2, value_of(digest_of(console_test::read_bytes(file("admin.dat")))));
  // The token is read without a dialog; when it is missing, a message box asks for it, as the loop
  // below shows.
  EXPECT_EQ(check_value(), 0) << testing::PrintToString(box_texts());
  EXPECT_TRUE(dialogs_.empty());

  load();
  // Replaced after load(), and the check is called directly, because check_value would load the
  // table again.
  libs_.core.cr_get_tm_number = &token_8c;
  EXPECT_EQ(propsheet::CheckAdminControlValue(host_, libs_, settings_), 0) << testing::PrintToString(box_texts());

  // The token out of its reader: asked for again after OK, given up with
  // Cancel; put in after the first ask, it is read.
  load();
  loaded_number = libs_.core.cr_get_tm_number;
  // With 1 the first box gets OK and the second Cancel, so the check ends with CR_ERR_NO_TM. With
  // 5 both boxes get OK and the third poll reads the token. Both runs show exactly two boxes.
  for (const int answers_before_cancel : {1, 5}) {
    polls_failing = 2;
    libs_.core.cr_get_tm_number = &token_out_at_first;
    std::vector<std::string> asked;
    // The hook refers to variables of this loop pass, so the earlier hook is put back before they
    // go out of scope.
    platform::MessageBoxHook previous = platform::set_message_box_hook([&](const platform::MessageBoxCall& call) {
      asked.push_back(call.caption + "|" + call.text);
      return static_cast<int>(asked.size()) <= answers_before_cancel ? platform::answer_ok : platform::answer_cancel;
    });
    const int result = propsheet::CheckAdminControlValue(host_, libs_, settings_);
    platform::set_message_box_hook(previous);
    EXPECT_EQ(asked, std::vector<std::string>(2, "Вставьте FOBRIX|Вставьте FOBRIX для чтения КЗ"));
    if (answers_before_cancel == 1)
      EXPECT_EQ(result, CR_ERR_NO_TM);
    else
      EXPECT_EQ(result, 0);
  }
}

TEST_F(AdminCheck, AdministratorSignatureOfTheSelectedBase) {
  // Switches the control value off, so the results below come from the signature check alone.
  values_["check_admin"] = "0";
  make("unsigned.dat", std::string(256, 'u'));
  Bytes changed = console_test::read_bytes(file("users.dat"));
  // One flipped bit in the signed part: the signature block is still found but is false.
  changed[10] ^= 1;
  console_test::write_bytes(file("changed.dat"), changed);
  const std::string users = values_["sys_key"];
  // A result of 0 together with a text stands for "some nonzero code": the loop then checks only
  // that the check failed, and compares the text and the log line exactly.
  struct Case {
    std::string selected;
    std::string publman;
    int result;
    std::string text;
    std::string log;
  } cases[] = {
      {users, values_["publman"], 0, "", "\t\tПодпись администратора \"ADMIN003\" истинная"},
      {file("changed.dat").u8string(), values_["publman"], 2,
       "Подпись администратора ключей ADMIN003\nдля БОК " + file("changed.dat").u8string() + " - ложная!",
       "\t\tОшибка! Подпись администратора ADMIN003 для базы открытых ключей " + file("changed.dat").u8string() +
           " ложная!"},
      {file("unsigned.dat").u8string(), values_["publman"], 11,
       "В базе открытых ключей " + file("unsigned.dat").u8string() + " нет подписи администратора",
       "\t\tОшибка! В базе открытых ключей " + file("unsigned.dat").u8string() + " нет подписи администратора!"},
      {users, users, 19, "Идентификатор администратора ADMIN003\nдля БОК " + users + " - не зарегистрирован",
       "\t\tОшибка! Идентификатор администратора ADMIN003 для базы открытых ключей " + users +
           " - не зарегистрирован!"},
      {file("none.dat").u8string(), values_["publman"], 12,
       "База открытых ключей " + file("none.dat").u8string() + " - не найдена",
       "\t\tОшибка! База открытых ключей " + file("none.dat").u8string() + " не найдена!"},
      {users, file("none.dat").u8string(), 0,
       "Не найдена база открытых ключей администратора:\n" + file("none.dat").u8string(),
       "\t\tОшибка! Не найдена база открытых ключей администратора:\n\t\t" + file("none.dat").u8string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected + " " + c.publman);
    values_["publman"] = c.publman;
    const int result = check_signature(c.selected);
    if (c.result != 0 || c.text.empty())
      EXPECT_EQ(result, c.result);
    else
      EXPECT_NE(result, 0);
    EXPECT_EQ(text_, c.text);
    EXPECT_NE(log_text().find(c.log), std::string::npos) << log_text();
    // This check reports through the text and the log; it opens no box of its own.
    EXPECT_TRUE(boxes_.boxes.empty());
  }

  // CMS mode: the control value only; check_signdat clear: nothing.
  values_["publman"] = file("admin.dat").u8string();
  values_["use_sertif_check"] = "1";
  // The selected base does not exist, so a result of 0 shows that its signature was not looked at.
  EXPECT_EQ(check_signature(file("none.dat").u8string()), 0);
  values_["use_sertif_check"] = "0";
  values_["check_signdat"] = "0";
  // The same missing base again, now with CMS mode off, so that check_signdat alone accounts for
  // the 0.
  EXPECT_EQ(check_signature(file("none.dat").u8string()), 0);
  EXPECT_EQ(text_, "");
}

}  // namespace
}  // namespace propsheet_test
