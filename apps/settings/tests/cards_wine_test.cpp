// The cards handed to Word under Wine: without Office the error for real;
// with an Office key pointing at a recorder in Word's place, the card's
// path in the user's private temporary folder as its one argument; Wine's
// RichEdit reads each card back as the text a user would see.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/settings/key_cards.h"
#include "core/binding/core_linked.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/launching_view.h"
#include "testing/office_registry.h"
#include "testing/rich_edit_text.h"
#include "testing/test_folder.h"

namespace {

namespace fs = std::filesystem;

std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }
// The card functions are given their identifiers in code page 1251, not UTF-8.
std::string in_1251(const wchar_t* text) { return platform::from_wide(text, platform::CodePage::cp1251); }

std::vector<std::uint8_t> record(const char* name) {
  std::ifstream in(fs::path(SETTINGS_DATA_DIR) / "cards" / name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test its own folder, Office registry and environment, plus a state holding the linked
// core and both card templates.
class CardsToWord : public ::testing::Test {
 protected:
  void SetUp() override {
    state_.core = binding::linked_core();
    state_.key_card_template = ZARN_SHIPPED_TEMPLATE;
    state_.cert_card_template = std::string(SETTINGS_DATA_DIR) + "/cards/shab_cert.rtf";
    // The recorder runs as a separate process, so it learns where to write its log from the
    // environment.
    environment_.set("ZARN_RECORDER_LOG", (folder_ / "recorded.txt").wstring());
    // The Cyrillic folder name makes the card's path non-ASCII, so the tests also cover passing
    // such a path on the command line.
    environment_.set_temp(folder_ / "Временные");
    fs::create_directories(folder_ / "Временные");
  }

  // The recorder's lines, once it has written them (up to 20 s).
  // The recorder's lines, the log then emptied for the next start.
  std::vector<std::string> recorded() {
    std::vector<std::string> lines = testing_support::recorded_lines(folder_ / "recorded.txt");
    fs::remove(folder_ / "recorded.txt");
    return lines;
  }

  // Members are built in this order and destroyed in reverse: office_ takes its path from folder_,
  // so the folder must come first and outlive it.
  testing_support::TestFolder folder_{"settings-cards"};
  testing_support::OfficeRegistry office_{folder_.path()};
  testing_support::EnvironmentScope environment_;
  settings::TollendState state_;
};

// With no Office key registered the print returns 1 after exactly one box, and no program is
// started.
TEST_F(CardsToWord, WithoutOfficeWordCannotBeStarted) {
  testing_support::LaunchingView view;
  const std::vector<std::uint8_t> key = record("key_record.bin");
  EXPECT_EQ(settings::PrintKeyCard(view, state_, key.data(), "ABCD0001"), 1);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(utf8(view.boxes[0].text), "Не могу запустить WinWord!!!\n\nВозможно, в системе не установлен Microsoft Office");
  EXPECT_TRUE(view.programs.empty());
}

TEST_F(CardsToWord, WordGetsEachCardAsItsOneArgument) {
  const fs::path office = folder_ / "Program Files" / "Офис 16";
  fs::create_directories(office);
  // The recorder is copied under Word's file name into a folder whose path has spaces and Cyrillic
  // letters, so the lookup and the launch are exercised with both.
  fs::copy_file(fs::path(platform::program_directory()) / "argument_recorder.exe", office / "WinWord.exe");
  office_.put(platform::RegistryRoot::local_machine, L"16.0\\Word\\InstallRoot", L"Path",
              testing_support::wide_text_value(office.wstring() + L"\\"));
  const std::string identifier = in_1251(L"Иванов01Клиент");
  std::wstring path;
  // The expected path is asked for before printing. Both cards are compared with it, since the
  // path depends on the identifier and not on the kind of card.
  ASSERT_TRUE(settings::CardPath(identifier, path));

  testing_support::LaunchingView view;
  const std::vector<std::uint8_t> key = record("key_record.bin");
  EXPECT_EQ(settings::PrintKeyCard(view, state_, key.data(), identifier), 0);
  EXPECT_TRUE(view.boxes.empty());
  std::vector<std::string> lines = recorded();
  ASSERT_EQ(lines.size(), 3u);
  // The first line is the argument count and the second the argument itself. A path split into
  // pieces would give a count other than 1.
  EXPECT_EQ(lines[0], "1");
  EXPECT_EQ(lines[1], utf8(path));
  std::wstring text = testing_support::rich_edit_text(path);
  for (const wchar_t* part : {L"Идентификатор: Иванов01Клиент", L"03 0A 11 18 1F 26 2D 34 3B 42 49 50 57 5E 65 6C",
                              L"F7F3 8DD3 4135 8A40"})
    EXPECT_NE(text.find(part), std::wstring::npos) << utf8(part) << "\n" << utf8(text);
  // The key record used here must produce no tablet number line at all.
  EXPECT_EQ(text.find(L"Номер таблетки"), std::wstring::npos) << utf8(text);

  const std::vector<std::uint8_t> cert = record("cert_record.bin");
  EXPECT_EQ(settings::PrintCertificateCard(view, state_, cert.data(), identifier,
                                           "Не включен режим проверки целостности сертификатов"),
            0);
  // recorded() removed the log after the first card, so these lines can only come from the second
  // start.
  lines = recorded();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], utf8(path));
  text = testing_support::rich_edit_text(path);
  // Braces delimit groups in RTF, so the position's {отдел} reads back intact only if the card
  // writer escaped them.
  for (const wchar_t* part :
       {L"Владелец: Иванов Иван", L"Должность: Главный бухгалтер {отдел}", L"Действует с 01.02.2026 по 01.05.2027",
        L"Центр: Центр 1, Москва", L"Не включен режим проверки целостности сертификатов", L"F7F3 8DD3 4135 8A40"})
    EXPECT_NE(text.find(part), std::wstring::npos) << utf8(part) << "\n" << utf8(text);
}

}  // namespace
