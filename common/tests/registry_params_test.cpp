/*
 * Tests the reading and writing of program settings kept in two registry keys. The machine key
 * holds parameters under their old names and the user key under new ones, and a table pairs the
 * two. A read opens both keys, asks the user key first, falls back to the machine key and closes
 * both; a write goes to the user key alone. Tests plant values in a registry of their own, call
 * these functions and check the result together with the recorded message boxes. Failed reads are
 * silent unless the name is unknown, while failed writes show a box.
 */
#include "common/registry_params.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "message_box_recorder.h"
#include "platform/registry_hive.h"
#include "testing/settings_registry.h"
#include "testing/test_folder.h"

using common::ReeKey;
using platform::RegistryValue;
using testing_support::number_value;
using testing_support::text_value;

namespace {

// A REG_SZ stored without its terminating zero.
RegistryValue unterminated(const std::string& ascii) {
  // The data is UTF-16 with the low byte first, so "ab" is stored as 61 00 62 00, with no 00 00
  // after it. Putting a zero after each byte is right for ASCII alone.
  RegistryValue v{platform::registry_sz, {}};
  for (char c : ascii) {
    v.data.push_back(static_cast<std::uint8_t>(c));
    v.data.push_back(0);
  }
  return v;
}

// The registry is kept in the temporary folder, so folder_ must be declared before registry_. The
// recorder lets a test count the boxes, including the cases where there must be none.
class RegistryParams : public ::testing::Test {
 protected:
  testing_support::TestFolder folder_{"ree"};
  testing_support::SettingsRegistry registry_{folder_.path()};
  MessageBoxRecorder boxes_;

  struct Read {
    int result;
    std::string text;
    int number;
  };
  // Opens both keys, reads one parameter and closes them.
  Read read(const char* old_name, bool as_text, bool with_machine = true, bool with_user = true) {
    ReeKey machine = nullptr, user = nullptr;
    EXPECT_EQ(common::ReeOpenRead(&machine, &user), 0);
    // These starting values are none that a test expects, so an output that the call left alone is
    // told from one that it filled.
    Read r{-1, "untouched", -7};
    // Passes exactly one output, as the call fails when given both or neither. A key left out is
    // passed as null although it is open, and both are closed below all the same.
    r.result = common::ReeReadParam(with_machine ? machine : nullptr, with_user ? user : nullptr, old_name,
                                    as_text ? &r.text : nullptr, as_text ? nullptr : &r.number);
    common::ReeClose(&machine, &user);
    return r;
  }
};

TEST(RegistryParamTable, NamesMatchTheTableInOrder) {
  std::ifstream file(ZARN_TEST_DATA_DIR "/parameter_names.txt");
  ASSERT_TRUE(file.is_open());
  int rows = 0;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int row;
    std::string old_name, new_name;
    fields >> row >> old_name >> new_name;
    // Stops the test before a row number from the file is used to index past the table.
    ASSERT_LT(row, common::ree_param_count);
    EXPECT_STREQ(common::ReeParamTable[row].old_name, old_name.c_str()) << row;
    EXPECT_STREQ(common::ReeParamTable[row].new_name, new_name.c_str()) << row;
    ++rows;
  }
  EXPECT_EQ(rows, common::ree_param_count);
  // One row beyond the count holds null names and marks the end for code that walks the table
  // without the count.
  EXPECT_EQ(common::ReeParamTable[common::ree_param_count].old_name, nullptr);
  EXPECT_EQ(common::ReeParamTable[common::ree_param_count].new_name, nullptr);
}

TEST(RegistryParamTable, NameLookupIsExactAndUnknownNamesAreShown) {
  MessageBoxRecorder boxes;
  // The second argument chooses the column: 0 gives the old name, 1 the new one. The lookup itself
  // goes by the old name.
  EXPECT_STREQ(common::ReeParamName("dll_path", 0), "dll_path");
  EXPECT_STREQ(common::ReeParamName("dll_path", 1), "pathSetupDll");
  // "check_admin" is not taken for the longer "check_admin_use_tm" nor the reverse.
  EXPECT_STREQ(common::ReeParamName("check_admin", 1), "flagCheckAdminPKBaseByControlValue");
  EXPECT_STREQ(common::ReeParamName("check_admin_use_tm", 1), "intControlValueDevice");
  EXPECT_TRUE(boxes.boxes.empty());
  // A different case, a new name and an empty name are all unknown. Each gives an empty string and
  // not null, with a box that shows the name asked for.
  for (const char* unknown : {"DLL_PATH", "pathSetupDll", ""}) {
    const char* name = common::ReeParamName(unknown, 1);
    ASSERT_NE(name, nullptr);
    // In the registry an empty value name means the key's default value, so callers must stop at
    // this result instead of using it as a name.
    EXPECT_STREQ(name, "");
  }
  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_EQ(boxes.boxes[0].text, "DLL_PATH");
  EXPECT_EQ(boxes.boxes[0].caption, "Param not found");
  EXPECT_EQ(boxes.boxes[0].owner, nullptr);
  EXPECT_EQ(boxes.boxes[0].buttons, platform::MessageButtons::ok);
}

// Every reading rule, each case on keys of its own.
TEST_F(RegistryParams, ReadingRules) {
  // One row holds the values to plant in the two keys, the parameter to read and the expected
  // outcome. The row's text is compared even when the read fails, its number only when the read
  // succeeds.
  struct Case {
    const char* what;
    const char* old_name;
    bool as_text;
    std::vector<std::pair<std::string, RegistryValue>> user, machine;
    bool with_machine;
    int result;
    std::string text;
    int number;
  };
  // 259 characters and the terminating zero make 260. One character more is treated as a miss, not
  // cut, so the read goes on to the machine key.
  const std::string longest(259, 'x');
  const std::string too_long(260, 'x');
  // A value in the user key that has the wrong type or is too long counts as absent, and the
  // machine's is tried next. The user's 5 beats the machine's 7, but a user's "2" stored as text
  // gives way to the machine's number 2. An empty string is a found value and ends the search. The
  // number 0xFFFFFFFF is read as signed and gives -1.
  const std::vector<Case> cases = {
      {"user's value wins over the machine's", "log_use", false,
       {{"flagUseLog", number_value(5)}}, {{"log_use", number_value(7)}}, true, 0, "", 5},
      {"machine's value when the user has none", "log_use", false, {}, {{"log_use", number_value(7)}}, true, 0, "", 7},
      {"a string stored as a number in the user key: the machine's", "dll_path", true,
       {{"pathSetupDll", number_value(1)}}, {{"dll_path", text_value("C:\\Quillmark\\zarn_adm.dll")}}, true, 0,
       "C:\\Quillmark\\zarn_adm.dll", 0},
      {"a number stored as a string in the user key: the machine's", "tm_use", false,
       {{"intSignSKeyDevice", text_value("2")}}, {{"tm_use", number_value(2)}}, true, 0, "", 2},
      {"the wrong type under the old name fails", "tm_use", false, {}, {{"tm_use", text_value("2")}}, true, 1, "", 0},
      {"the user key under an old name is not read", "tm_use", false, {{"tm_use", number_value(1)}}, {}, true, 1, "",
       0},
      {"the machine key under a new name is not read", "tm_use", false, {}, {{"intSignSKeyDevice", number_value(1)}},
       true, 1, "", 0},
      {"no machine key given: the user's miss fails", "tm_use", false, {}, {{"tm_use", number_value(1)}}, false, 1,
       "", 0},
      {"259 characters fit", "dev_sys", true, {{"fileSignSKey", text_value(longest)}}, {}, true, 0, longest, 0},
      {"260 characters do not fit: the machine's is read", "dev_sys", true, {{"fileSignSKey", text_value(too_long)}},
       {{"dev_sys", text_value("a:\\sign.key")}}, true, 0, "a:\\sign.key", 0},
      {"260 characters in the machine key fail, nothing left behind", "dev_sys", true, {},
       {{"dev_sys", text_value(too_long)}}, true, 1, "", 0},
#ifndef _WIN32
      {"a string without its zero fails", "dev_sys", true, {{"fileSignSKey", unterminated("a:\\x.key")}},
       {{"dev_sys", unterminated("a:\\y.key")}}, true, 1, "", 0},
#else
      // Measured under Wine: the registry hands such a string out with its zero.
      {"a string stored without its zero reads whole", "dev_sys", true,
       {{"fileSignSKey", unterminated("a:\\x.key")}}, {}, true, 0, "a:\\x.key", 0},
#endif
      {"Cyrillic text", "operator", true, {{"strOperatorName", text_value("Фамилия, инициалы оператора подписи")}}, {},
       true, 0, "Фамилия, инициалы оператора подписи", 0},
      {"an empty string is a value", "sys_key6", true, {{"fileSignPKBase6", text_value("")}}, {}, true, 0, "", 0},
      {"a negative number", "cr_number", false, {{"intDefaultAbonentCryptoNumber", number_value(0xFFFFFFFF)}}, {},
       true, 0, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both keys are emptied first, since a value left by an earlier row could answer for this one.
    registry_.clear();
    for (const auto& [name, value] : c.user) registry_.user(name, value);
    for (const auto& [name, value] : c.machine) registry_.machine(name, value);
    Read r = read(c.old_name, c.as_text, c.with_machine);
    EXPECT_EQ(r.result, c.result);
    if (c.as_text) {
      // A failed read must leave an empty text, so this also catches a partly read value or the
      // starting "untouched".
      EXPECT_EQ(r.text, c.text);
    } else if (c.result == 0) {
      EXPECT_EQ(r.number, c.number);
    }
  }
  // No reading failure above may show a box: a missing or unusable setting is an ordinary case for
  // the caller.
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(RegistryParams, BothKeysAbsentFailSilently) {
  // Starts from values that are not null to show that the open overwrites them when a key does not
  // exist.
  ReeKey machine = reinterpret_cast<ReeKey>(1), user = reinterpret_cast<ReeKey>(1);
  // Absent keys are no error for the open, which gives 0 and two null handles. The failure appears
  // at the read.
  EXPECT_EQ(common::ReeOpenRead(&machine, &user), 0);
  EXPECT_EQ(machine, nullptr);
  EXPECT_EQ(user, nullptr);
  std::string text = "old";
  int number = 3;
  EXPECT_EQ(common::ReeReadParam(machine, user, "dll_path", &text, nullptr), 1);
  // The old text is cleared by the failed read, so a caller that wants a default must set it
  // afterwards.
  EXPECT_EQ(text, "");
  EXPECT_EQ(common::ReeReadParam(machine, user, "log_use", nullptr, &number), 1);
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(RegistryParams, BothOrNeitherBufferAndUnknownNamesFail) {
  registry_.user("flagUseLog", number_value(1));
  // Plants a 9 that a lookup with an empty name would find in either key.
  registry_.user("", number_value(9));  // the key's default value
  registry_.machine("", number_value(9));
  ReeKey machine = nullptr, user = nullptr;
  common::ReeOpenRead(&machine, &user);
  std::string text;
  int number = 0;
  // With both outputs or with neither the read fails without a box, although the value exists. The
  // write functions show a box for the same mistakes.
  EXPECT_EQ(common::ReeReadParam(machine, user, "log_use", &text, &number), 1);
  EXPECT_EQ(common::ReeReadParam(machine, user, "log_use", nullptr, nullptr), 1);
  EXPECT_TRUE(boxes_.boxes.empty());
  // An unknown name would read the default value (9): it fails after its box.
  number = 0;
  EXPECT_EQ(common::ReeReadParam(machine, user, "no_such_param", nullptr, &number), 1);
  EXPECT_EQ(number, 0);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, "no_such_param");
  EXPECT_EQ(boxes_.boxes[0].caption, "Param not found");
  common::ReeClose(&machine, &user);
}

TEST_F(RegistryParams, CloseNullsWhatItClosesAndIsSafeTwice) {
  // Both keys need a value, because a key that does not exist would open as null and leave nothing
  // to close.
  registry_.user("flagUseLog", number_value(1));
  registry_.machine("log_use", number_value(1));
  ReeKey machine = nullptr, user = nullptr;
  common::ReeOpenRead(&machine, &user);
  ASSERT_NE(machine, nullptr);
  ASSERT_NE(user, nullptr);
  // A null pointer in place of a handle means that this key is left alone, so the machine key
  // stays open.
  EXPECT_EQ(common::ReeClose(nullptr, &user), 0);
  EXPECT_EQ(user, nullptr);
  int number = 0;
  EXPECT_EQ(common::ReeReadParam(machine, nullptr, "log_use", nullptr, &number), 0);  // still open
  // The user handle is null by now and is skipped. The same holds for both handles in the last
  // call, which still gives 0.
  EXPECT_EQ(common::ReeClose(&machine, &user), 0);
  EXPECT_EQ(machine, nullptr);
  EXPECT_EQ(common::ReeClose(&machine, &user), 0);
}

TEST_F(RegistryParams, WritingGoesUnderTheNewNameInTheUserKeyOnly) {
  // An older value in the machine key shows two things below: that the write does not touch it,
  // and that the new user value wins over it.
  registry_.machine("log_file", text_value("C:\\old.txt"));
  ReeKey user = nullptr;
  ASSERT_EQ(common::ReeOpenWrite(nullptr, &user), 0);
  ASSERT_NE(user, nullptr);
  // The number is passed by address, so a zero can be written and is told apart from no number at
  // all.
  const int number = 0;
  EXPECT_EQ(common::ReeWriteParam(nullptr, user, "log_file", "C:\\Журнал\\logfile.txt", nullptr), 0);
  EXPECT_EQ(common::ReeWriteParam(nullptr, user, "log_use", nullptr, &number), 0);
  common::ReeClose(nullptr, &user);

  RegistryValue value;
  // Reads back through the platform layer and not through ReeReadParam, so a wrong name or key
  // used by both the write and the read would still show.
  EXPECT_TRUE(platform::registry_read(platform::RegistryRoot::current_user, L"SOFTWARE\\Korvane\\Quillmark60",
                                      L"fileLog", value, common::ree_view()));
  EXPECT_EQ(value.type, platform::registry_sz);
  EXPECT_EQ(value.data, text_value("C:\\Журнал\\logfile.txt").data);  // length plus one: its zero
  EXPECT_TRUE(platform::registry_read(platform::RegistryRoot::current_user, L"SOFTWARE\\Korvane\\Quillmark60",
                                      L"flagUseLog", value, common::ree_view()));
  EXPECT_EQ(value.data, number_value(0).data);
  // The old name must not appear in the user key, as a read there goes by the new name and would
  // miss it.
  EXPECT_FALSE(platform::registry_read(platform::RegistryRoot::current_user, L"SOFTWARE\\Korvane\\Quillmark60",
                                       L"log_file", value, common::ree_view()));
  EXPECT_TRUE(platform::registry_read(platform::RegistryRoot::local_machine, L"SOFTWARE\\Korvane\\Quillmark50",
                                      L"log_file", value, common::ree_view()));
  EXPECT_EQ(value.data, text_value("C:\\old.txt").data);
  EXPECT_FALSE(platform::registry_read(platform::RegistryRoot::local_machine, L"SOFTWARE\\Korvane\\Quillmark50",
                                       L"fileLog", value, common::ree_view()));
  // The full path of a read now finds the user's value before the machine's "C:\old.txt".
  EXPECT_EQ(read("log_file", true).text, "C:\\Журнал\\logfile.txt");
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(RegistryParams, WriteArgumentErrorsAndUnknownNamesAreShownOwned) {
  ReeKey user = nullptr;
  ASSERT_EQ(common::ReeOpenWrite(nullptr, &user), 0);
  const int number = 1;
  // The address of a local serves as the owner window. No real box is shown, so it needs just to
  // be recognisable in the recorded calls.
  int owner_tag = 0;
  void* owner = &owner_tag;
  // The number in the box tells the two mistakes apart: 1 for text and number given together, 2
  // for neither given.
  EXPECT_EQ(common::ReeWriteParam(owner, user, "log_use", "1", &number), 1);
  EXPECT_EQ(common::ReeWriteParam(owner, user, "log_use", nullptr, nullptr), 1);
  // The unknown name shows the box of the name lookup, and the write then stops with 1 instead of
  // going on with an empty name.
  EXPECT_EQ(common::ReeWriteParam(owner, user, "no_such_param", nullptr, &number), 1);
  common::ReeClose(nullptr, &user);
  ASSERT_EQ(boxes_.boxes.size(), 3u);
  EXPECT_EQ(boxes_.boxes[0].text, "ReeWriteParam(1)");
  EXPECT_EQ(boxes_.boxes[1].text, "ReeWriteParam(2)");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(boxes_.boxes[i].caption, "Ошибка Quillmark 5.7.5");
    EXPECT_EQ(boxes_.boxes[i].icon, platform::MessageIcon::error);
    EXPECT_EQ(boxes_.boxes[i].owner, owner);
  }
  EXPECT_EQ(boxes_.boxes[2].caption, "Param not found");
  // Nothing was written under the default value.
  RegistryValue value;
  EXPECT_FALSE(platform::registry_read(platform::RegistryRoot::current_user, L"SOFTWARE\\Korvane\\Quillmark60", L"",
                                       value, common::ree_view()));
}

#ifndef _WIN32
// A user hive that cannot be written: the open's box, and each write's.
TEST_F(RegistryParams, WriteFailuresShowTheirBoxes) {
  testing_support::EnvironmentScope unwritable;
  // Nothing can be created below /proc, whoever runs the test, so this makes writing fail where a
  // folder without write permission might not.
  unwritable.set("ZARN_REGISTRY_USER", L"/proc/zarn-none/user.reg");
  ReeKey user = nullptr;
  EXPECT_EQ(common::ReeOpenWrite(nullptr, &user), 1);
  // A failed open leaves a null handle, so there is nothing to close before the handle is used
  // again.
  EXPECT_EQ(user, nullptr);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text,
            "Не могу открыть реестр для записи измененных параметров\n"
            "Ветка реестра: HKEY_CURRENT_USER\\SOFTWARE\\Korvane\\Quillmark60");
  EXPECT_EQ(boxes_.boxes[0].caption, "Ошибка Quillmark 5.7.5");
  EXPECT_EQ(boxes_.boxes[0].icon, platform::MessageIcon::error);

  // A key opened while the hive could be written, then written when it cannot.
  unwritable.set("ZARN_REGISTRY_USER", (folder_ / "user.reg").wstring());
  ASSERT_EQ(common::ReeOpenWrite(nullptr, &user), 0);
  // The handle stays open while the hive behind it moves to the unwritable path, so the failure
  // now comes from the writes and not from the open.
  unwritable.set("ZARN_REGISTRY_USER", L"/proc/zarn-none/user.reg");
  const int number = 1;
  EXPECT_EQ(common::ReeWriteParam(nullptr, user, "log_file", "x", nullptr), 1);
  EXPECT_EQ(common::ReeWriteParam(nullptr, user, "log_use", nullptr, &number), 1);
  common::ReeClose(nullptr, &user);
  // One box from the failed open and one from each write. The text for a string includes the error
  // code and the one for a number does not; both name the parameter as it is called in the user
  // key.
  ASSERT_EQ(boxes_.boxes.size(), 3u);
  EXPECT_EQ(boxes_.boxes[1].text, "Ошибка 5 записи параметра в реестр\nHCU\\SOFTWARE\\Korvane\\Quillmark60\\fileLog");
  EXPECT_EQ(boxes_.boxes[2].text, "Ошибка записи параметра в реестр\nHCU\\SOFTWARE\\Korvane\\Quillmark60\\flagUseLog");
}
#endif

#ifdef _WIN64
// Wine keeps the machine key in two views; the suite reads the 32-bit one,
// so a value kept only in the 64-bit view is missed. The user key is one.
TEST_F(RegistryParams, SixtyFourBitBuildReadsThe32BitView) {
  // The value 4 is put where a 32-bit program would not see it, so the read must fail.
  registry_.machine_in_view("log_use", number_value(4), platform::RegistryView::native);
  EXPECT_EQ(read("log_use", false).result, 1);
  registry_.machine_in_view("log_use", number_value(3), platform::RegistryView::registry32);
  Read r = read("log_use", false);
  EXPECT_EQ(r.result, 0);
  // Both views now hold a value, and 3 is the one from the 32-bit view.
  EXPECT_EQ(r.number, 3);
  // Written through the native view and still found by the read, because the user key is not
  // split. The 6 also wins over the machine's 3.
  ASSERT_TRUE(platform::registry_write(platform::RegistryRoot::current_user, L"SOFTWARE\\Korvane\\Quillmark60",
                                       L"flagUseLog", number_value(6), platform::RegistryView::native));
  r = read("log_use", false);
  EXPECT_EQ(r.number, 6);
}
#endif

}  // namespace
