// The control value written by "Вычислить КЗ": "hash.adm" on the drive the
// user chooses (against values made with OpenSSL and an independent CRC),
// on a simulated tablet or token of an accepted family, and every way it
// is not written.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "apps/settings/control_value_write.h"
#include "apps/settings/keygen_page.h"
#include "apps/settings/resources/tollend.rh"
#include "apps/settings/tests/tollend_fixture.h"
#include "base/checksums.h"
#include "platform/file_faults.h"
#include "testing/carrier_fixture.h"

namespace settings_test {
namespace {

// The closing message expected of the runs below that stop before a value is stored; a source file
// that does not open ends without it.
const std::wstring not_written = L"Внимание! Ключевое значение не записано!";

// Two upper-case digits for a byte, without separators, the form of the frozen values. The loop
// variable is unsigned so that bytes from 80 up are not sign-extended before printing.
std::string hex_of(const std::string& bytes) {
  std::string hex;
  char two[3];
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02X", c);
    hex += two;
  }
  return hex;
}

// Binary mode keeps line-end bytes as they are on Windows. A file that is not there reads as an
// empty string, so a test that needs the difference asks exists() first.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Input {
  const char* name;
  std::string bytes;
};

const Input inputs[] = {{"empty", ""},
                        {"message", "This is message, length=32 bytes"},
                        {"zeros256", std::string(256, '\0')},
                        {"zeros16384", std::string(16384, '\0')}};

// Returns the text after "name<tab>". A name that is not in the list gives an empty text, which no
// written value equals, so a mistyped name fails the test.
std::string frozen(const std::string& name) {
  std::ifstream file(SETTINGS_DATA_DIR "/control_values.txt");
  for (std::string line; std::getline(file, line);)
    if (line.rfind(name + "\t", 0) == 0) return line.substr(name.size() + 1);
  return "";
}

// Gives the tests one removable drive, A, backed by a folder of the test, and a fresh dialog view
// for each computation made through compute().
class ControlValue : public TollendTest {
 protected:
  void SetUp() override {
    TollendTest::SetUp();
    drive_ = folder_ / "drive_a";
    std::filesystem::create_directories(drive_);
    // A is the one letter reported as a drive; the others answer none, so the chooser cannot pick
    // a real drive of the machine that runs the suite.
    state_.drive_type = [](wchar_t letter) {
      return letter == L'A' ? platform::DriveType::removable : platform::DriveType::none;
    };
#ifndef _WIN32
    // Outside Windows there are no drive letters, so the variable ties A to the test's folder. It
    // must name the same folder as drive_, where the tests look for "hash.adm".
    drive_env_.set("ZARN_DRIVE_A", L"removable:" + drive_.wstring());
#endif
  }
  // Overwrites the same "base.key" on each call. The temporary stream is closed at the end of its
  // statement, so the bytes are in the file before the path is returned.
  std::string input(const std::string& bytes) {
    const std::filesystem::path path = folder_ / "base.key";
    std::ofstream(path, std::ios::binary) << bytes;
    return utf8(path.wstring());
  }
  // The view is replaced first, so texts() shows the boxes of the latest run alone. Answers
  // prepared in view_ beforehand would be lost; a test that needs them calls ComputeControlValue
  // itself.
  void compute(const std::string& path, settings::ValuePlace place) {
    view_ = testing_support::FakeDialogView();
    settings::ComputeControlValue(view_, state_, path, place);
  }
  std::vector<std::wstring> texts() const {
    std::vector<std::wstring> out;
    for (const auto& box : view_.boxes) out.push_back(box.text);
    return out;
  }

  std::filesystem::path drive_;
  testing_support::EnvironmentScope drive_env_;
};

TEST(ControlValueCrc, TheStandardCheckValue) {
  const char text[] = "123456789";
  EXPECT_EQ(crc16_compute(reinterpret_cast<const unsigned char*>(text), 9), 0xBCC2);
  EXPECT_TRUE(settings::control_value_family(0x8C));
  // 0x8D is the neighbour of the accepted 0x8C, so a range test or a mask in place of equality
  // would be caught.
  for (int family : {0, 1, 8, 9, 0x0B, 0x8D}) EXPECT_FALSE(settings::control_value_family(family)) << family;
}

#ifndef _WIN32
TEST_F(ControlValue, HashAdmOnTheChosenDriveHoldsTheFrozenValues) {
  for (const Input& in : inputs) {
    SCOPED_TRACE(in.name);
    // The file of the previous pass would bring up the overwrite question, and the single expected
    // box would become two.
    std::filesystem::remove(drive_ / "hash.adm");
    compute(input(in.bytes), settings::ValuePlace::file);
    EXPECT_EQ(texts(), (std::vector<std::wstring>{L"КЗ записано на файловую систему!"}));
    EXPECT_EQ(dialogs_, (std::vector<int>{145}));
    EXPECT_EQ(hex_of(read_file(drive_ / "hash.adm")), frozen(in.name));
    // The fixture's record of dialogs grows through the test; without this the second pass would
    // find 145 twice.
    dialogs_.clear();
  }
}

TEST_F(ControlValue, NothingWrittenWhenTheUserOrTheFileSaysNo) {
  const std::string path = input("base");
  // The chooser cancelled.
  dialog_script = [](int, testing_support::FakeDialogView&) { return common::id_cancel; };
  compute(path, settings::ValuePlace::file);
  EXPECT_EQ(texts(), (std::vector<std::wstring>{not_written}));
  EXPECT_FALSE(std::filesystem::exists(drive_ / "hash.adm"));
  // An existing file kept when the overwrite question is cancelled.
  dialog_script = nullptr;
  std::ofstream(drive_ / "hash.adm") << "old";
  view_ = testing_support::FakeDialogView();
  view_.box_answers = {common::id_cancel};
  settings::ComputeControlValue(view_, state_, path, settings::ValuePlace::file);
  // The question comes first and the refusal second: declining to overwrite ends in the same
  // message as cancelling the chooser.
  ASSERT_EQ(view_.boxes.size(), 2u);
  EXPECT_EQ(view_.boxes[0].caption, L"Перезаписать файл?");
  EXPECT_EQ(view_.boxes[1].text, not_written);
  EXPECT_EQ(read_file(drive_ / "hash.adm"), "old");
  // A read that fails part-way: nothing written, the old file kept.
  compute(input(std::string(40000, 'x')), settings::ValuePlace::file);
  platform::file_fault_arm(platform::FileStep::read, 2);
  compute(input(std::string(40000, 'x')), settings::ValuePlace::file);
  // Disarmed before the checks, because a failed ASSERT leaves the test at once and an armed fault
  // would reach whatever file is read next.
  platform::file_fault_disarm();
  // The two boxes are the read error and the closing message. The overwrite question is not among
  // them although "hash.adm" exists, so a failed read ends the work before that question.
  ASSERT_EQ(view_.boxes.size(), 2u);
  EXPECT_EQ(utf8(view_.boxes[0].text).rfind("Ошибка 46 ", 0), 0u);
  EXPECT_EQ(view_.boxes[1].text, not_written);
  // The write of the new file fails: the one there stays whole.
  const std::string before = read_file(drive_ / "hash.adm");
  platform::file_fault_arm(platform::FileStep::write, 1);
  compute(path, settings::ValuePlace::file);
  platform::file_fault_disarm();
  // Counted from the end because the overwrite question for the existing file may stand in front:
  // the write error is last but one, the closing message last.
  EXPECT_EQ(texts()[texts().size() - 2], L"Ошибка записи КЗ на файловую систему!");
  EXPECT_EQ(read_file(drive_ / "hash.adm"), before);
  // A file that does not open.
  compute(utf8((folder_ / "none").wstring()), settings::ValuePlace::file);
  // A source that does not open gives its own error and nothing after it, unlike the failed read
  // above, which is followed by the closing message.
  EXPECT_EQ(texts().size(), 1u);
  EXPECT_EQ(utf8(texts()[0]).rfind("Ошибка открытия файла:\n", 0), 0u);
  // A path over 531 characters is refused, not cut.
  compute(std::string(532, 'a'), settings::ValuePlace::file);
  EXPECT_EQ(texts().back(), not_written);
}
#endif

TEST_F(ControlValue, TabletOfAnAcceptedFamilyGetsTheFileValue) {
  const std::filesystem::path base = folder_ / "base.key";
  std::ofstream(base, std::ios::binary) << "This is message, length=32 bytes";
  // Four accepted families come first and the refused 8 last. The accepted 0x8C, named in the
  // refusal's text, is covered by the family test above.
  for (int family : {4, 6, 10, 12, 8}) {
    SCOPED_TRACE(family);
    // The family goes into the tablet's name too, so each pass has a tablet of its own and the
    // reader is pointed at that one.
    add_tablet("t" + std::to_string(family), static_cast<std::uint8_t>(family));
    install_reader(1, "t" + std::to_string(family));
    testing_support::FakeDialogView view;
    settings::ComputeControlValue(view, state_, utf8(base.wstring()), settings::ValuePlace::tablet);
    ASSERT_EQ(view.boxes.size(), 1u);
    const std::vector<std::uint8_t> page = this->page("t" + std::to_string(family), 0);
    if (family == 8) {
      EXPECT_EQ(view.boxes[0].text, L"Таблетка имеет тип 8\nНужна таблетка с типом 4, 6, 10, 12, 0x8c");
      continue;
    }
    EXPECT_EQ(view.boxes[0].caption, L"Таблетка записана успешно!");
    // The box shows the value as blank-separated upper-case bytes; 2C EF C2 F7 is how the digest
    // of this 32-byte message begins.
    EXPECT_NE(utf8(view.boxes[0].text).find("2C EF C2 F7"), std::string::npos);
  }
}

TEST_F(ControlValue, NoDriverAndNoTablet) {
  const std::filesystem::path base = folder_ / "base.key";
  std::ofstream(base, std::ios::binary) << "x";
  testing_support::FakeDialogView view;
  // No reader has been installed yet, which is the "no driver" case; the same call after
  // install_reader with no tablet named gets as far as waiting.
  settings::ComputeControlValue(view, state_, utf8(base.wstring()), settings::ValuePlace::tablet);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, L"Не найден драйвер таблетки Hollet!");
  install_reader(1, "");
  testing_support::FakeDialogView waiting;
  // OK asks for another try and Cancel gives up. With no tablet in the reader that makes two
  // prompts, and the closing message is the third box.
  waiting.box_answers = {common::id_ok, common::id_cancel};
  settings::ComputeControlValue(waiting, state_, utf8(base.wstring()), settings::ValuePlace::tablet);
  ASSERT_EQ(waiting.boxes.size(), 3u);
  EXPECT_EQ(waiting.boxes[0].caption, L"Приложите таблетку");
  EXPECT_EQ(waiting.boxes[2].text, not_written);
}

}  // namespace
}  // namespace settings_test
