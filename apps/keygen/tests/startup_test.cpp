// The program's start-up over settings keys of the test's own and builds of
// the core by name: the wizard or the sheet, a required value missing, the
// derived paths, the binder's three messages, the older three-argument
// core; the log's entries and the program's result-code texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "apps/keygen/carrier_drivers.h"
#include "apps/keygen/core_binding.h"
#include "apps/keygen/ferrow_startup.h"
#include "apps/keygen/wizard_sheet.h"
#include "common/error_texts.h"
#include "common/operation_log.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/settings_registry.h"

namespace {

using testing_support::number_value;
using testing_support::text_value;

#ifdef _WIN32
// Runs the program's start-up over a settings registry of the test's own, with the wizard and the
// sheet replaced by a front end that notes which of them would open. start() rewrites the registry
// from values_ each time, so a test changes the map and starts again, and a hook collects the
// message boxes in boxes_. The core library is looked for under the name below in the folder of
// the pathSetupDll setting, so a test chooses a build by pointing that setting at another folder.
// state_ lives on between starts unless a test replaces it. The last tests check the binder's
// table, the wizard's probe of the core, the log and the error texts.
const wchar_t core_file[] = L"zarn_viz64.dll";
#else
const wchar_t core_file[] = L"libzarn_viz64.so";
#endif

std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

class FrontEnds : public keygen::FerrowFrontEnds {
 public:
  // The returned value decides what follows: true lets the start-up go on to the sheet, false ends
  // it as cancelled with no sheet opened.
  bool run_wizard(keygen::FerrowState&) override {
    shown.push_back("wizard");
    return finish;
  }
  // The page count is asked for when the sheet opens. By then the core is bound, and the answer
  // depends on which functions it has.
  void run_sheet(keygen::FerrowState& state) override {
    shown.push_back(keygen::sheet_has_two_component_page(state) ? "sheet of two pages" : "sheet of one page");
  }
  bool finish = true;
  std::vector<std::string> shown;
};

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook belongs to the whole process. The earlier one is kept so that TearDown can put it
    // back, and every box is answered with OK so that none waits for a user.
    previous_ = platform::set_message_box_hook([this](const platform::MessageBoxCall& call) {
      boxes_.push_back(call.text);
      return platform::answer_ok;
    });
    // Exactly the ten values the start-up asks for with the log on. The wizard flag and the last
    // folder are left out because they may be absent, and tests add them where they matter.
    values_ = {
        {"pathSetupDll", text_value(utf8(platform::program_directory()) + "x")},
        {"fileName_gk.db3", text_value("a:\\gk.db3")},
        {"fileName_uz.db3", text_value("a:\\uz.db3")},
        {"fileSignSKey", text_value("a:\\sign.key")},
        {"intSignSKeyDevice", number_value(0)},
        {"intGkuzDevice", number_value(0)},
        {"fileAdminPKBase", text_value("c:\\base\\admin.dat")},
        {"filePKeyShablon", text_value("c:\\quillmark\\shablon.rtf")},
        {"flagUseLog", number_value(1)},
        {"fileLog", text_value(utf8((folder_ / "ferrow.log").wstring()))},
    };
  }
  void TearDown() override {
    platform::set_message_box_hook(previous_);
    // The log and the overlay of error texts are shared by the process too, and settings left in
    // them would carry over into the next test.
    common::operation_log().configure(false, "");
    common::set_error_text_overlay(nullptr, 0);
  }
  keygen::StartOutcome start() {
    // Cleared first, or a value erased from the map would still be there from an earlier start.
    registry_.clear();
    for (const auto& [name, value] : values_) registry_.user(name, value);
    return keygen::run_ferrow(*state_, front_);
  }

  testing_support::TestFolder folder_{"keygen-startup"};
  testing_support::SettingsRegistry registry_{folder_.path()};
  std::map<std::string, platform::RegistryValue> values_;
  std::unique_ptr<keygen::FerrowState> state_ = std::make_unique<keygen::FerrowState>();
  FrontEnds front_;
  std::vector<std::string> boxes_;
  platform::MessageBoxHook previous_;
};

TEST_F(Startup, TheWizardUnlessTheSettingSaysNo) {
  EXPECT_EQ(start(), keygen::StartOutcome::sheet_closed);
  // The flag is absent from the map here, so the wizard is what runs by default, and the sheet
  // follows it.
  EXPECT_EQ(front_.shown, (std::vector<std::string>{"wizard", "sheet of two pages"}));
  EXPECT_TRUE(state_->wizard.finished);
  EXPECT_TRUE(boxes_.empty());

  front_.shown.clear();
  values_["flagUseWizardForFerrow"] = number_value(0);
  // A new state is needed: the first start set wizard.finished, and it would still be true at the
  // check below.
  state_ = std::make_unique<keygen::FerrowState>();
  EXPECT_EQ(start(), keygen::StartOutcome::sheet_closed);
  EXPECT_EQ(front_.shown, (std::vector<std::string>{"sheet of two pages"}));
  EXPECT_FALSE(state_->wizard.finished);

  front_.shown.clear();
  values_.erase("flagUseWizardForFerrow");
  front_.finish = false;
  EXPECT_EQ(start(), keygen::StartOutcome::wizard_cancelled);
  EXPECT_EQ(front_.shown, (std::vector<std::string>{"wizard"}));
}

TEST_F(Startup, ARequiredValueMissingIsNamedAndNoWindowOpens) {
  const auto all = values_;
  for (const char* name : {"pathSetupDll", "fileName_gk.db3", "fileName_uz.db3", "fileSignSKey", "intSignSKeyDevice",
                           "intGkuzDevice", "fileAdminPKBase", "filePKeyShablon", "flagUseLog", "fileLog"}) {
    SCOPED_TRACE(name);
    values_ = all;
    // Each round starts from the full set and lacks one value, so the single box must name that
    // value and no other.
    values_.erase(name);
    boxes_.clear();
    EXPECT_EQ(start(), keygen::StartOutcome::settings_missing);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], std::string("Ошибка чтения параметра реестра!\n\nИмя параметра:\nHCU\\SOFTWARE\\Korvane\\"
                                     "Quillmark60\\") + name);
  }
  // The front end is never cleared in the loop, so this covers all ten starts at once.
  EXPECT_TRUE(front_.shown.empty());

  // The log's file is needed only with the log on; a string where a number
  // belongs is no value.
  values_ = all;
  values_.erase("fileLog");
  values_["flagUseLog"] = number_value(0);
  boxes_.clear();
  EXPECT_EQ(start(), keygen::StartOutcome::sheet_closed);
  EXPECT_TRUE(boxes_.empty());
  // The value is present and reads as 1, but its type is text, and the start-up treats it as
  // missing.
  values_["intGkuzDevice"] = text_value("1");
  EXPECT_EQ(start(), keygen::StartOutcome::settings_missing);
}

TEST_F(Startup, DerivedPaths) {
  struct Case {
    const char* key;
    int device;
    int gkuz;
    const char* last_dir;  // null: absent
    const char* gk;
    const char* uz;
    const char* folder;
  } cases[] = {
      {"a:\\sign.key", 0, 0, nullptr, "a:\\gk.db3", "a:\\uz.db3", "a:\\"},
      {"e:\\keys\\sign.key", 0, 1, nullptr, "e:\\keys\\gk.db3", "e:\\keys\\uz.db3", "e:\\keys\\"},
      {"sign.key", 0, 1, "d:\\pub", "gk.db3", "uz.db3", "d:\\pub\\"},
      {"e:\\keys\\sign.key", 1, 1, "d:\\pub\\", "a:\\gk.db3", "a:\\uz.db3", "d:\\pub\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    values_["fileSignSKey"] = text_value(c.key);
    values_["intSignSKeyDevice"] = number_value(static_cast<std::uint32_t>(c.device));
    values_["intGkuzDevice"] = number_value(static_cast<std::uint32_t>(c.gkuz));
    if (c.last_dir != nullptr)
      values_["pathLastDirectoryForPKey"] = text_value(c.last_dir);
    else
      values_.erase("pathLastDirectoryForPKey");
    // A new state for each case, so that no path derived in the round before can pass for this
    // one's.
    state_ = std::make_unique<keygen::FerrowState>();
    ASSERT_EQ(start(), keygen::StartOutcome::sheet_closed);
    EXPECT_EQ(state_->settings.gk_db3, c.gk);
    EXPECT_EQ(state_->settings.uz_db3, c.uz);
    EXPECT_EQ(state_->settings.last_dir, c.folder);
    EXPECT_EQ(state_->carrier_mode, c.device);
  }
}

TEST_F(Startup, TheBindersThreeMessagesEndTheProgramWithoutAWindow) {
  const std::string variants = utf8(VARIANTS_DIR);
  struct Case {
    // The first folder holds no library at all. The other two hold builds that lack names of one
    // group, and each gets its group's message.
    std::string library;
    const char* message;
  } cases[] = {
      {utf8((folder_ / "x").wstring()), keygen::message_no_library},
      {variants + "/keygen_no_a/x", keygen::message_group_a},
      {variants + "/keygen_no_b/x", keygen::message_group_b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    values_["pathSetupDll"] = text_value(c.library);
    boxes_.clear();
    state_ = std::make_unique<keygen::FerrowState>();
    EXPECT_EQ(start(), keygen::StartOutcome::core_not_bound);
    char text[1024];
    // The messages are printf formats. The path they show is the setting as written, with its "x",
    // not the library file that was looked for.
    std::snprintf(text, sizeof text, c.message, c.library.c_str());
    EXPECT_EQ(boxes_, std::vector<std::string>{text});
    // A failed binding leaves the table without cr_init, so there is nothing half-bound to call by
    // mistake.
    EXPECT_EQ(state_->core.cr_init, nullptr);
  }
  EXPECT_TRUE(front_.shown.empty());
}

// A build without cr_init (a name of group B) under the core's name.
TEST_F(Startup, ACoreWithoutInitGetsTheGroupBMessage) {
  // The build is copied under the core's own file name because the binder looks for that name in
  // the folder, whatever the variant is called.
  std::filesystem::copy_file(std::filesystem::path(VARIANTS_DIR) / "no_init" / VARIANT_FILE, folder_.path() / core_file);
  const std::string library = utf8((folder_ / "x").wstring());
  values_["pathSetupDll"] = text_value(library);
  EXPECT_EQ(start(), keygen::StartOutcome::core_not_bound);
  char text[1024];
  std::snprintf(text, sizeof text, keygen::message_group_b, library.c_str());
  EXPECT_EQ(boxes_, std::vector<std::string>{text});
}

TEST_F(Startup, TheBindersRowsInTheirGroups) {
  EXPECT_EQ(keygen::keygen_core_names().size(), 37u);
  std::vector<std::string> a, b;
  // Any row whose message is not group A's is counted as group B, so a row with a third message
  // would show up as a wrong count there.
  for (const binding::RequiredRow& row : keygen::keygen_required_rows())
    (row.message == keygen::message_group_a ? a : b).push_back(row.name);
  EXPECT_EQ(a, (std::vector<std::string>{"cr_gen_keypair", "cr_gen_keypair_mk", "cr_read_skey", "cr_read_skey_mk"}));
  EXPECT_EQ(b.size(), 22u);
  // For group B only the count and the two ends of the list are fixed. A row added at the end has
  // to change both.
  EXPECT_EQ(b.front(), "cr_init");
  EXPECT_EQ(b.back(), "cr_load_elgkey_ext");
  // Group A first: a build lacking names of both groups gets message 2.
  EXPECT_EQ(keygen::keygen_required_rows().front().message, keygen::message_group_a);
}

#ifdef THREE_ARG_INIT
TEST_F(Startup, AnOlderCoreGetsOnePageAndThreeArgumentContexts) {
  std::filesystem::copy_file(std::filesystem::path(VARIANTS_DIR) / "three_arg_init" / VARIANT_FILE,
                             folder_.path() / core_file);
  values_["pathSetupDll"] = text_value(utf8((folder_ / "x").wstring()));
  // With the wizard off, the sheet is the only window, and the list below has a single entry.
  values_["flagUseWizardForFerrow"] = number_value(0);
  ASSERT_EQ(start(), keygen::StartOutcome::sheet_closed);
  EXPECT_EQ(front_.shown, (std::vector<std::string>{"sheet of one page"}));
  // This core offers only the three-argument form, so the seven-argument entry stays null and code
  // that opens a context must look at which of the two is set.
  EXPECT_EQ(state_->core.cr_init, nullptr);
  ASSERT_NE(state_->core.cr_init3, nullptr);
  EXPECT_EQ(keygen::sheet_first_page(*state_), 0);

  using Calls = int (*)(int*, int);
  // Loading the same path again gives the library already in the process, so its record includes
  // the calls made during the start-up.
  const auto calls = reinterpret_cast<Calls>(
      platform::library_symbol(platform::load_library((folder_.path() / core_file).wstring()),
                               "zarn_init_calls"));
  ASSERT_NE(calls, nullptr);
  int modes[8] = {};
  // The probe: the seven-argument cr_init_zarn4 with mode 0.
  ASSERT_EQ(calls(modes, 8), 1);
  EXPECT_EQ(modes[0], 0);
  EXPECT_EQ(keygen::DetectCarrierDrivers(state_->core), -1);
  // Reading the record also empties it. The start-up's one call with mode 0 is gone, and the two
  // counted here are the detection's own, with modes 1 and 2.
  ASSERT_EQ(calls(modes, 8), 2);
  EXPECT_EQ(modes[0], 1);
  EXPECT_EQ(modes[1], 2);
}
#endif

// The wizard's page 2 asks a load of its own for cr_gen_masterkey and
// unloads it; a load already made stays.
TEST_F(Startup, TheWizardsProbeForMasterKeyGeneration) {
  const keygen::WizardSteps steps = keygen::default_wizard_steps();
  const std::string real_core = utf8(platform::program_directory()) + "x";
  // A library stays loaded until each load has been released. This one is held across the three
  // probes, so a probe that released more than its own load would make the lookup at the end fail.
  const platform::LibraryHandle first = platform::load_library(platform::program_directory() + core_file);
  ASSERT_NE(first, nullptr);
  // False means the function was found. The answer is also false when no library can be loaded, so
  // it does not prove that a core is there.
  EXPECT_FALSE(steps.core_lacks_master_key(real_core));
  EXPECT_TRUE(steps.core_lacks_master_key(utf8(VARIANTS_DIR) + "/keygen_no_master_key/x"));
  // No core at all: nothing is disabled.
  EXPECT_FALSE(steps.core_lacks_master_key(utf8((folder_ / "x").wstring())));
  EXPECT_NE(platform::library_symbol(first, "cr_gen_masterkey"), nullptr);
  platform::free_library(first);
}

TEST_F(Startup, TheTwoComponentPageFirstAfterATwoComponentWizard) {
  // The start binds the real core, which gives the sheet both of its pages. The front end sets no
  // wizard kind, so page 0 comes first until kind is made 2, which selects index 1.
  ASSERT_EQ(start(), keygen::StartOutcome::sheet_closed);
  EXPECT_EQ(keygen::sheet_first_page(*state_), 0);
  state_->wizard.kind = 2;
  EXPECT_EQ(keygen::sheet_first_page(*state_), 1);
}

TEST_F(Startup, LogEntriesAndResultTexts) {
  ASSERT_EQ(start(), keygen::StartOutcome::sheet_closed);
  // Gives Fri Dec 18 06:05:09 2026: years count from 1900 and months from 0. The weekday is set by
  // hand because nothing here works it out from the date.
  std::tm fixed{};
  fixed.tm_year = 126;
  fixed.tm_mon = 11;
  fixed.tm_mday = 18;
  fixed.tm_wday = 5;
  fixed.tm_hour = 6;
  fixed.tm_min = 5;
  fixed.tm_sec = 9;
  common::operation_log().set_time_source([fixed] { return fixed; });
  // The first character picks the form and is not written itself. A minus gives two tabs and a
  // plus gives one, both without the time, while any other message gets an empty line and the time
  // above it.
  common::log_message("-деталь %d", 7);
  common::log_message("+итог");
  common::log_message("Создан ключ \"%s\"", "ABCD0001s");
  // The text is cut to 2047 characters, and the line still gets its end.
  common::log_message("%s", std::string(3000, 'x').c_str());
  // The clock is given back at once, since the log outlives this test.
  common::operation_log().set_time_source(nullptr);

  // Read in binary so that line ends are compared as written. The whole file is compared, which
  // also shows that the start-up logged nothing.
  std::ifstream in(folder_ / "ferrow.log", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Messages go in as UTF-8 and are stored in code page 1251, so the expected text is converted
  // the same way.
  const auto ansi = [](const wchar_t* text) { return platform::from_wide(text, platform::CodePage::cp1251); };
  const std::string heading = "\nFri Dec 18 06:05:09 2026\n\t";
  EXPECT_EQ(bytes, "\t\t" + ansi(L"деталь 7") + "\n\t" + ansi(L"итог") + "\n" + heading + ansi(L"Создан ключ ") +
                       "\"ABCD0001s\"\n" + heading + std::string(2047, 'x') + "\n");

  EXPECT_STREQ(common::CrErrorText(1), "Недостаточно памяти или ошибка в %temp%\\random.bin");
  EXPECT_STREQ(common::CrErrorText(29), "Ошибка использования таблетки - нет драйвера Hollet");
  EXPECT_STREQ(common::CrErrorText(31), "Ошибка чтения таблетки");
  EXPECT_STREQ(common::CrErrorText(35), "Ошибка записи таблетки");
  EXPECT_STREQ(common::CrErrorText(44), "Ошибка расшифрования буфера");
  // These fifteen codes have no text of their own and share one string, so a caller gets something
  // to show and not a null pointer.
  for (int code = 323; code <= 337; ++code) EXPECT_STREQ(common::CrErrorText(code), common::no_error_text) << code;
  EXPECT_STREQ(common::CrErrorText(2), "Подпись неверна");
}

}  // namespace
