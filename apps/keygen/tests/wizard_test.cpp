// The key generation wizard over a recording sheet and the settings keys:
// the branches page 2 puts after page 3, the values kept by removed pages,
// the registry values each page reads and writes, the carrier radios, the
// output folder's sources, page 6's main-key description and its retry,
// and the buttons that hand on to the program's steps.
#include <gtest/gtest.h>

#include <cwctype>
#include <deque>
#include <fstream>

#include "apps/keygen/ferrow_parameters.h"
#include "apps/keygen/resources/ferrow.rh"
#include "apps/keygen/tests/fake_wizard.h"
#include "apps/keygen/wizard_key_type.h"
#include "apps/keygen/wizard_location.h"
#include "apps/keygen/wizard_master_key.h"
#include "common/tests/message_box_recorder.h"
#include "platform/codepage.h"
#include "testing/settings_registry.h"

namespace {

using keygen_test::FakeWizard;
using testing_support::number_value;
using testing_support::text_value;

// The page headers show this identifier whole, while the key file expected on the drive,
// sign_AB12ZZ03.key, takes only its first eight characters.
constexpr wchar_t identifier[] = L"AB12ZZ03sЛи";

std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

// The queried letter is upper-cased before the comparison but the argument is not, so it must be
// passed as a capital. Passing 0 matches no drive letter, which gives a machine without a
// removable drive.
common::DriveTypeOf only_removable(wchar_t removable) {
  return [removable](wchar_t letter) {
    return std::towupper(letter) == removable ? platform::DriveType::removable : platform::DriveType::fixed;
  };
}

// Holds the program's state and steps with the outside effects replaced by recorders. A test
// writes its registry values and changes steps_ or state_ first and only then calls start() or
// to_page4(), since the sheet is built from them there and its pages read their settings as they
// initialise.
class Wizard : public ::testing::Test {
 protected:
  Wizard() {
    steps_.drive_type = only_removable(L'E');
    // Keeps the library paths asked about and answers with core_lacks_ as it stands at the time of
    // the call, so a test can set the flag after the constructor has run.
    steps_.core_lacks_master_key = [this](const std::string& path) {
      probed_.push_back(path);
      return core_lacks_;
    };
    // Only notes the code: the call returns here, so a test can still look at the page and its
    // messages after the program was told to end.
    steps_.exit_program = [this](int code) { exits_.push_back(code); };
    steps_.create_master_key = [this](keygen::FerrowState&, const keygen::MasterKeyPlace& place,
                                      common::DialogView&) { master_keys_.push_back(place); };
    // A core of the current generation (page 2 asks for its cr_init).
    state_.core.cr_init = [](int, const char*, const char*, const char*, char*, int*, int*, cr_handle*) {
      return 29;
    };
    // The main key kept with the signature key: page 6 checks no files.
    registry_.user("intGkuzDevice", number_value(1));
  }

  // The sheet made and started once the settings are in place.
  FakeWizard& start() {
    // A second call in the same test replaces the sheet and the wizard, so a reference from an
    // earlier call must not be used again; the tests that loop over rows take a new one each time.
    // state_ is not reset and carries over.
    sheet_ = std::make_unique<keygen::CWizardSheet>(state_, steps_);
    wizard_ = std::make_unique<FakeWizard>(*sheet_);
    // Page 6 can ask its retry question while it is being shown, before the test regains control,
    // so the answers have to be in its view beforehand. They are read from page6_answers_ when the
    // hook runs, which lets a test replace them up to that moment.
    wizard_->prepare = [this](int number, testing_support::FakeDialogView& view) {
      if (number == 6) view.box_answers = page6_answers_;
    };
    wizard_->start();
    return *wizard_;
  }
  // From page 1 through page 3 with the key type chosen.
  FakeWizard& to_page4(bool two_component) {
    // With two_component true the last Next lands on page 6, not 4, because the branch 6, 7, 8
    // then follows page 3. The steps are checked with EXPECT, as gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    FakeWizard& wizard = start();
    EXPECT_TRUE(wizard.next());
    wizard.view().click(two_component ? WIZARD_TWO_COMPONENT : WIZARD_ONE_COMPONENT);
    choose(wizard, two_component);
    EXPECT_TRUE(wizard.next());
    wizard.view().type(PAGE3_IDENTIFIER, identifier);
    EXPECT_TRUE(wizard.next());
    return wizard;
  }
  // Sets both radios, since the fake view is told the state of each control separately; setting
  // one alone would leave the other as it was.
  static void choose(FakeWizard& wizard, bool two_component) {
    wizard.view().set_checked(WIZARD_TWO_COMPONENT, two_component);
    wizard.view().set_checked(WIZARD_ONE_COMPONENT, !two_component);
  }
  // Reads back through the program's own reader, which goes by the old names, while the tests
  // write under the registry names: last_dir here is pathLastDirectoryForPKey there. An empty
  // optional means that nothing is stored.
  std::optional<int> stored_number(const char* old_name) { return keygen::ParameterReader().number(old_name); }
  std::optional<std::string> stored_text(const char* old_name) { return keygen::ParameterReader().text(old_name); }

  // The folder comes before the registry that is built on its path, so it is also destroyed after
  // it.
  testing_support::TestFolder folder_{"keygen-wizard"};
  testing_support::SettingsRegistry registry_{folder_.path()};
  keygen::FerrowState state_;
  keygen::WizardSteps steps_;
  bool core_lacks_ = false;
  // Answers to page 6's retry question.
  std::deque<int> page6_answers_{common::id_cancel};
  std::vector<std::string> probed_;
  std::vector<int> exits_;
  std::vector<keygen::MasterKeyPlace> master_keys_;
  // wizard_ is built on this sheet and the sheet on state_ and steps_; the order of declaration
  // makes them go in reverse, each before what it was built on.
  std::unique_ptr<keygen::CWizardSheet> sheet_;
  std::unique_ptr<FakeWizard> wizard_;
};

// Goes from the one-component branch to the other and back. The list of pages is compared whole
// each time, so a page left over from the earlier branch or added twice would show.
TEST_F(Wizard, Page2sNextPutsTheChosenBranchAfterPage3InPlaceOfTheLastOne) {
  registry_.user("pathSetupDll", text_value("c:\\zarn\\zarn_viz64.dll"));
  FakeWizard& wizard = to_page4(false);
  // A single probe, with the path from the registry: page 2 asks about the library once on the way
  // to page 4.
  EXPECT_EQ(probed_, (std::vector<std::string>{"c:\\zarn\\zarn_viz64.dll"}));
  EXPECT_EQ(wizard.pages, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(wizard.page(), 4);
  EXPECT_EQ(state_.wizard.kind, 1);
  // Next and not Finish, because page 4 is followed by page 5 in its branch.
  EXPECT_EQ(wizard.buttons, keygen::wizard_back | keygen::wizard_next);
  EXPECT_EQ(wizard.view().controls[WIZARD_HEADER].text,
            L"Создание однокомпонентного ключа ЭП с идентификатором\n\"AB12ZZ03sЛи\"");

  // Back to page 2, two-component: 4 and 5 go, 6, 7 and 8 follow page 3.
  wizard.back();
  // The second of two steps back, from 4 over 3 to 2; the branch can only be changed by leaving
  // page 2 with Next.
  wizard.back();
  choose(wizard, true);
  ASSERT_TRUE(wizard.next());
  // The new branch is already in place while page 3 is shown, before its own Next is pressed.
  EXPECT_EQ(wizard.pages, (std::vector<int>{1, 2, 3, 6, 7, 8}));
  EXPECT_EQ(state_.wizard.kind, 2);
  ASSERT_TRUE(wizard.next());
  EXPECT_EQ(wizard.page(), 6);
  EXPECT_EQ(wizard.view().controls[WIZARD_HEADER].text,
            L"Создание двухкомпонентного ключа ЭП с идентификатором\n\"AB12ZZ03sЛи\"");

  // And back again: one branch at a time, whichever was chosen last.
  wizard.back();
  wizard.back();
  choose(wizard, false);
  ASSERT_TRUE(wizard.next());
  EXPECT_EQ(wizard.pages, (std::vector<int>{1, 2, 3, 4, 5}));
  // The setting counts from 0 and kind from 1: a one-component key is stored as 0 with kind 1, a
  // two-component key as 1 with kind 2. Kind 0 is kept for no result.
  EXPECT_EQ(stored_number("key_type"), 0);
}

// A page's values live in its object, which stays when the page is taken out of the sheet; only
// the window is made anew. The test types into page 5, goes through the other branch and comes
// back to look.
TEST_F(Wizard, ARemovedPageKeepsWhatWasTypedAndThePage4DecisionSurvives) {
  registry_.user("intWizardSecretKeyTM", number_value(0));
  FakeWizard& wizard = to_page4(false);
  ASSERT_TRUE(wizard.next());  // page 4: E: is the removable drive
  EXPECT_TRUE(state_.wizard.location_decided);
  // Built from the removable drive, the first eight characters of the identifier and a fixed
  // prefix and extension.
  EXPECT_EQ(state_.wizard.private_key_path, L"E:\\sign_AB12ZZ03.key");
  ASSERT_EQ(wizard.page(), 5);
  EXPECT_EQ(wizard.buttons, keygen::wizard_back | keygen::wizard_finish);
  wizard.view().type(WIZARD_FOLDER, L"d:\\typed\\");
  wizard.view().set_checked(WIZARD_OUTPUT_KEY, false);
  wizard.view().set_checked(WIZARD_OUTPUT_REQUEST, true);
  // From 5 over 4 and 3 to page 2.
  for (int i = 0; i < 3; ++i) wizard.back();
  choose(wizard, true);
  // From 2 over 3 and 6 to page 7.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(wizard.next());
  ASSERT_EQ(wizard.page(), 7);  // the tablet's reserve area
  wizard.view().set_checked(WIZARD_LOCATION_FILE, false);
  wizard.view().set_checked(WIZARD_LOCATION_TABLET_RESERVE, true);
  ASSERT_TRUE(wizard.next());
  EXPECT_EQ(state_.wizard.carrier_mode, 1);
  EXPECT_TRUE(state_.wizard.reserve_area);
  // A carrier other than the file has no path, so the one page 4 had set is emptied and cannot be
  // mistaken for the place of this key.
  EXPECT_EQ(state_.wizard.private_key_path, L"");
  // Page 7 does not decide the location; page 4's decision stays.
  EXPECT_TRUE(state_.wizard.location_decided);
  EXPECT_EQ(stored_number("choose_tm"), 2);

  // From 8 over 7, 6 and 3 to page 2.
  for (int i = 0; i < 4; ++i) wizard.back();
  ASSERT_EQ(wizard.page(), 2);
  choose(wizard, false);
  // From 2 over 3 and 4 to page 5; page 4's Next is passed again with the radio its object kept.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(wizard.next());
  ASSERT_EQ(wizard.page(), 5);
  // A new window for the page, the values of the object.
  EXPECT_EQ(wizard.view().controls[WIZARD_FOLDER].text, L"d:\\typed\\");
  EXPECT_TRUE(wizard.view().controls[WIZARD_OUTPUT_REQUEST].checked);
  EXPECT_FALSE(wizard.view().controls[WIZARD_OUTPUT_KEY].checked);
  // Page 4 kept its own radio, not the setting page 7 wrote.
  wizard.back();
  EXPECT_TRUE(wizard.view().controls[WIZARD_LOCATION_FILE].checked);
}

// One pass through the two-component branch to Finish. Each setting is compared at the step that
// writes it, so a value stored too early or under the wrong name is noticed.
TEST_F(Wizard, TheRegistryTableReadAtInitialisationAndWrittenOnNextFinishAndSave) {
  registry_.user("intWizardKeyType", number_value(1));
  // 3 selects the token radio and the next line's 1 the record output. Neither is the radio shown
  // when the setting is unusable (file and key), so a page that ignored its setting would fail.
  registry_.user("intWizardSecretKeyTM", number_value(3));
  registry_.user("flagWizardGenerateCertificate", number_value(1));
  registry_.user("pathLastDirectoryForPKey", text_value("d:\\публичные\\"));
  registry_.user("pathWizardMaskKey", text_value("d:\\mk\\мастер.key"));
  registry_.user("intGkuzDevice", number_value(1));
  registry_.user("intSignSKeyDevice", number_value(2));
  registry_.user("fileSignSKey", text_value("c:\\keys\\sign.key"));
  FakeWizard& wizard = start();
  ASSERT_TRUE(wizard.next());
  EXPECT_TRUE(wizard.view().controls[WIZARD_TWO_COMPONENT].checked);
  EXPECT_FALSE(wizard.view().controls[WIZARD_ONE_COMPONENT].checked);
  ASSERT_TRUE(wizard.next());
  wizard.view().type(PAGE3_IDENTIFIER, identifier);
  ASSERT_TRUE(wizard.next());
  ASSERT_EQ(wizard.page(), 6);
  EXPECT_EQ(wizard.view().controls[WIZARD_MASTER_FILE].text, L"d:\\mk\\мастер.key");
  wizard.view().type(WIZARD_MASTER_FILE, L"e:\\новый.key");
  // Save and Next write different settings: Save puts the path into mask at once, Next puts it
  // into wizard_mask, the one page 6 prefers when it is opened again.
  wizard.view().click(WIZARD_MASTER_SAVE);
  EXPECT_EQ(stored_text("mask"), "e:\\новый.key");
  ASSERT_EQ(wizard.view().boxes.size(), 1u);
  EXPECT_EQ(wizard.view().boxes[0].text, keygen::master_key_saved);
  EXPECT_EQ(wizard.view().boxes[0].caption, L"Расположение записано");
  EXPECT_EQ(wizard.view().boxes[0].icon, platform::MessageIcon::information);
  ASSERT_TRUE(wizard.next());
  EXPECT_EQ(stored_text("wizard_mask"), "e:\\новый.key");
  EXPECT_EQ(state_.wizard.master_key_path, L"e:\\новый.key");
  EXPECT_TRUE(state_.wizard.master_key_on_main_key);

  // Page 7: the token radio from the setting, the list and its button off.
  EXPECT_TRUE(wizard.view().controls[WIZARD_LOCATION_TOKEN].checked);
  EXPECT_FALSE(wizard.view().controls[WIZARD_DRIVES].enabled);
  EXPECT_FALSE(wizard.view().controls[WIZARD_SAVE_LOCATION].enabled);
  wizard.view().set_checked(WIZARD_LOCATION_TOKEN, false);
  wizard.view().set_checked(WIZARD_LOCATION_FILE, true);
  // The checks alone do not change the other controls; the click runs the page's handler, which
  // enables the drive list and its button for the file radio.
  wizard.view().click(WIZARD_LOCATION_FILE);
  EXPECT_TRUE(wizard.view().controls[WIZARD_DRIVES].enabled);
  // A marker in the running program's own settings: the Save button writes the new path to the
  // registry and must leave this copy as it is, which the check after the click shows.
  state_.settings.dev_sys = "c:\\program\\own.key";
  wizard.view().click(WIZARD_SAVE_LOCATION);
  EXPECT_EQ(stored_text("dev_sys"), "E:\\sign_AB12ZZ03.key");
  EXPECT_EQ(state_.settings.dev_sys, "c:\\program\\own.key");
  // Page 7 has a view of its own, so its count starts afresh and the message shown by page 6 is
  // not in it.
  ASSERT_EQ(wizard.view().boxes.size(), 1u);
  EXPECT_EQ(wizard.view().boxes[0].text, keygen::location_saved);
  EXPECT_EQ(wizard.view().boxes[0].caption, keygen::location_saved_caption);
  ASSERT_TRUE(wizard.next());
  // Next replaces the stored 3 with 0, the number of the file radio chosen by hand.
  EXPECT_EQ(stored_number("choose_tm"), 0);

  // Page 8: the output kind and the folder from their settings.
  EXPECT_TRUE(wizard.view().controls[WIZARD_OUTPUT_RECORD].checked);
  EXPECT_EQ(wizard.view().controls[WIZARD_FOLDER].text, L"d:\\публичные\\");
  // The fake's answer to the folder dialog; it is taken over as given, with no backslash added at
  // the end.
  wizard.view().picked_folder = L"f:\\выбранная";
  wizard.view().click(WIZARD_CHOOSE_FOLDER);
  wizard.view().set_checked(WIZARD_OUTPUT_RECORD, false);
  wizard.view().set_checked(WIZARD_OUTPUT_REQUEST, true);
  EXPECT_EQ(stored_text("last_dir"), "d:\\публичные\\");  // not before Finish
  ASSERT_TRUE(wizard.finish());
  // The outputs are numbered like their radios: the record was 1 in the setting above, the request
  // is 2.
  EXPECT_EQ(state_.wizard.output_kind, 2);
  EXPECT_EQ(state_.wizard.public_key_folder, L"f:\\выбранная");
  EXPECT_EQ(stored_text("last_dir"), "f:\\выбранная");
  EXPECT_EQ(stored_number("gen_sertif"), 2);
  EXPECT_EQ(stored_number("key_type"), 1);
  EXPECT_EQ(state_.wizard.kind, 2);
}

// Checks the mapping function first and then the same radios through page 4, so that a page which
// reads its radios in another order is caught as well.
TEST_F(Wizard, TheLocationRadiosMapToCarrierModeAndArea) {
  struct Row {
    int radio;
    int mode;
    bool reserve;
  };
  // For radios 1 to 4 the mode is (radio + 1) / 2 in whole numbers and the even ones mean the
  // reserve area: 3 gives mode 2 without it, 4 gives mode 2 with it. Radio 0 and numbers outside
  // the range, here 5 and -1, give mode 0.
  for (const Row& row : {Row{0, 0, false}, Row{1, 1, false}, Row{2, 1, true}, Row{3, 2, false}, Row{4, 2, true},
                         Row{5, 0, false}, Row{-1, 0, false}}) {
    const keygen::CarrierChoice choice = keygen::carrier_for_radio(row.radio);
    EXPECT_EQ(choice.carrier_mode, row.mode) << row.radio;
    EXPECT_EQ(choice.reserve_area, row.reserve) << row.radio;
  }
  // Through the page: each radio's Next.
  const int radios[] = {WIZARD_LOCATION_FILE, WIZARD_LOCATION_TABLET, WIZARD_LOCATION_TABLET_RESERVE,
                        WIZARD_LOCATION_TOKEN, WIZARD_LOCATION_TOKEN_RESERVE};
  FakeWizard& wizard = to_page4(false);
  // Runs downwards so that the file radio comes last, after the others have left the path empty:
  // the path seen then was written by this Next and is not a remainder.
  for (int radio = 4; radio >= 0; --radio) {
    for (int id : radios) wizard.view().set_checked(id, id == radios[radio]);
    ASSERT_TRUE(wizard.next());
    EXPECT_EQ(state_.wizard.carrier_mode, keygen::carrier_for_radio(radio).carrier_mode);
    EXPECT_EQ(state_.wizard.reserve_area, keygen::carrier_for_radio(radio).reserve_area);
    EXPECT_EQ(state_.wizard.private_key_path, radio == 0 ? L"E:\\sign_AB12ZZ03.key" : L"");
    EXPECT_EQ(stored_number("choose_tm"), radio);
    // Returns to page 4 for the next radio, since its Next has moved the wizard on to page 5.
    wizard.back();
  }
}

// Neither 9 nor 7 belongs to a radio. Without a fallback the group would have nothing checked; the
// pages show the file and the key output instead, and the drive list is enabled to match.
TEST_F(Wizard, AStoredRadioValueNoRadioStandsForShowsTheFileRadio) {
  registry_.user("intWizardSecretKeyTM", number_value(9));
  registry_.user("flagWizardGenerateCertificate", number_value(7));
  FakeWizard& wizard = to_page4(false);
  EXPECT_TRUE(wizard.view().controls[WIZARD_LOCATION_FILE].checked);
  EXPECT_TRUE(wizard.view().controls[WIZARD_DRIVES].enabled);
  ASSERT_TRUE(wizard.next());
  EXPECT_TRUE(wizard.view().controls[WIZARD_OUTPUT_KEY].checked);
}

TEST_F(Wizard, WithoutARemovableDriveTheFileRadiosNextIsRefused) {
  steps_.drive_type = only_removable(0);
  FakeWizard& wizard = to_page4(false);
  // The notice fills the drive list as its only line, so the page must tell it from a real drive
  // when Next or Save asks for the path.
  EXPECT_EQ(wizard.view().controls[WIZARD_DRIVES].items, (std::vector<std::wstring>{L"Съемный носитель не найден"}));
  EXPECT_FALSE(wizard.next());
  EXPECT_EQ(wizard.page(), 4);
  ASSERT_EQ(wizard.view().boxes.size(), 1u);
  EXPECT_EQ(wizard.view().boxes[0].text, L"Путь к файлу закрытого ключа не выбран! Повторите ввод");
  // A refused Next changes neither the decision nor the registry; a half-written choice would be
  // read back at the next start.
  EXPECT_FALSE(state_.wizard.location_decided);
  EXPECT_FALSE(stored_number("choose_tm").has_value());
  // The save button is refused the same way and stores nothing.
  wizard.view().click(WIZARD_SAVE_LOCATION);
  // One message from Next and one from Save, both in page 4's view because the wizard never left
  // it.
  EXPECT_EQ(wizard.view().boxes.size(), 2u);
  EXPECT_FALSE(stored_text("dev_sys").has_value());
}

// The last folder wins over the library's, and the fixed folder serves when both are absent. The
// library's path is cut after its last backslash, so c:\zarn\zarn_viz64.dll would give c:\zarn\,
// while a last folder is shown exactly as stored, with or without the backslash.
TEST_F(Wizard, ThePublicKeyFolderComesFromTheLastFolderElseTheLibrarysElseTheDefault) {
  struct Row {
    std::optional<std::string> last_dir;
    std::optional<std::string> library;
    std::wstring folder;
  };
  const Row rows[] = {
      {std::nullopt, std::nullopt, L"c:\\quillmark\\"},
      {std::nullopt, "c:\\Программы\\zarn\\zarn_viz64.dll", L"c:\\Программы\\zarn\\"},
      {"d:\\pub\\", "c:\\zarn\\zarn_viz64.dll", L"d:\\pub\\"},
      {"d:\\pub", std::nullopt, L"d:\\pub"},
  };
  for (const Row& row : rows) {
    // Removes the earlier row's settings together with what its page 4 stored on Next. The
    // constructor's intGkuzDevice goes too, which does not matter here as the one-component branch
    // has no page 6.
    registry_.clear();
    if (row.last_dir) registry_.user("pathLastDirectoryForPKey", text_value(*row.last_dir));
    if (row.library) registry_.user("pathSetupDll", text_value(*row.library));
    FakeWizard& wizard = to_page4(false);
    ASSERT_TRUE(wizard.next());
    EXPECT_EQ(wizard.view().controls[WIZARD_FOLDER].text, row.folder);
    EXPECT_TRUE(wizard.view().controls[WIZARD_OUTPUT_KEY].checked);
  }
}

TEST_F(Wizard, ACoreWithoutMasterKeyGenerationOrOfTheOlderKindDisablesTheTwoComponentRadio) {
  for (const bool older : {false, true}) {
    // Each pass has just one of the two causes: first a core that lacks the generation but has
    // cr_init, then one that passes the probe but has no cr_init. The older pass has to be the
    // second, because the pointer stays null from then on.
    core_lacks_ = !older;
    if (older) state_.core.cr_init = nullptr;  // bound in the three-argument form
    FakeWizard& wizard = start();
    ASSERT_TRUE(wizard.next());
    EXPECT_FALSE(wizard.view().controls[WIZARD_TWO_COMPONENT].enabled) << older;
    EXPECT_TRUE(wizard.view().controls[WIZARD_ONE_COMPONENT].enabled) << older;
  }
}

// The same button on page 2 acts by the radio checked at the time of the click, so the test
// switches the radio between two clicks without leaving the page.
TEST_F(Wizard, Button1025RefusesTwoComponentKeysAndOtherwiseActivates) {
  int activations = 0;
  state_.operations.activate_one_component = [&](keygen::FerrowState&, common::DialogView&) { ++activations; };
  FakeWizard& wizard = start();
  ASSERT_TRUE(wizard.next());
  choose(wizard, true);
  wizard.view().click(WIZARD_ACTIVATE);
  EXPECT_EQ(activations, 0);
  ASSERT_EQ(wizard.view().boxes.size(), 1u);
  EXPECT_EQ(wizard.view().boxes[0].text, keygen::two_component_activation_refused);
  EXPECT_EQ(wizard.view().boxes[0].caption, L"Ошибка");
  EXPECT_EQ(wizard.view().boxes[0].icon, platform::MessageIcon::error);
  choose(wizard, false);
  wizard.view().click(WIZARD_ACTIVATE);
  EXPECT_EQ(activations, 1);
  // Still only the refusal: the activation that went through added no message from the page.
  EXPECT_EQ(wizard.view().boxes.size(), 1u);
}

// Page 2's Next has already set kind to 2 by the time of the cancel, so it has to be put back to
// 0; run_wizard takes kind 0 as a wizard that gave no result.
TEST_F(Wizard, CancelOnAnyPageLeavesNoResult) {
  FakeWizard& wizard = to_page4(true);
  EXPECT_EQ(state_.wizard.kind, 2);
  wizard.cancel();
  EXPECT_EQ(state_.wizard.kind, 0);
}

// One value of intSignSKeyDevice with what page 6 should make of it: the description shown and the
// UTF-8 paths of the main key and the S-box, both empty when they do not come from files.
struct DescriptionRow {
  int mode;
  std::wstring text;
  std::string main_key;
  std::string sbox;
};

// intGkuzDevice 1 ties the main key to the signature key's device. In mode 0 both files are looked
// for beside the signature key, so c:\ключи\sign.key leads to gk.db3 and uz.db3 in c:\ключи; mode
// 3 has no source to name and shows the opening text alone.
TEST_F(Wizard, Page6DescribesWhereTheMainKeyIsReadFromInEachMode) {
  const std::wstring start_text = keygen::main_key_description_start;
  const DescriptionRow rows[] = {
      {0,
       start_text + L"Главный ключ и узлы замены будут прочитаны из файловой системы:\r\nc:\\ключи\\gk.db3\r\n"
                    L"c:\\ключи\\uz.db3",
       "c:\\ключи\\gk.db3", "c:\\ключи\\uz.db3"},
      {1, start_text + L"Главный ключ и узлы замены будут прочитаны из TM-идентификатора", "", ""},
      {2, start_text + L"Главный ключ и узлы замены будут прочитаны из носителя Fobrix", "", ""},
      {3, start_text, "", ""},
  };
  for (const DescriptionRow& row : rows) {
    // Page 6's Next stores wizard_mask, which would hide the library's folder from the following
    // row. The constructor's intGkuzDevice is cleared as well and so set again.
    registry_.clear();
    registry_.user("intGkuzDevice", number_value(1));
    registry_.user("intSignSKeyDevice", number_value(static_cast<std::uint32_t>(row.mode)));
    // Present in each row, so the empty paths of modes 1 to 3 come from the mode and not from a
    // missing setting.
    registry_.user("fileSignSKey", text_value("c:\\ключи\\sign.key"));
    registry_.user("pathSetupDll", text_value("c:\\zarn\\zarn_viz64.dll"));
    FakeWizard& wizard = to_page4(true);
    ASSERT_EQ(wizard.page(), 6);
    EXPECT_EQ(wizard.view().controls[WIZARD_MAIN_KEY_TEXT].text, row.text) << row.mode;
    EXPECT_TRUE(wizard.view().controls[WIZARD_MASTER_ON_MAIN_KEY].checked);
    EXPECT_TRUE(wizard.view().controls[WIZARD_MAIN_KEY_TEXT].enabled);
    // Neither setting: the library's folder.
    EXPECT_EQ(wizard.view().controls[WIZARD_MASTER_FILE].text, L"c:\\zarn\\mask.key");
    // The button hands on the values of the page as they stand, before Next has put any of them
    // into state_.
    wizard.view().click(WIZARD_MASTER_CREATE);
    ASSERT_EQ(master_keys_.size(), 1u);
    EXPECT_EQ(master_keys_[0].library_path, "c:\\zarn\\zarn_viz64.dll");
    EXPECT_EQ(utf8(master_keys_[0].main_key_path), row.main_key);
    EXPECT_EQ(master_keys_[0].master_key_path, L"c:\\zarn\\mask.key");
    // Keeps the count of one valid for the next row, since the recorder belongs to the fixture and
    // not to the wizard.
    master_keys_.clear();
    ASSERT_TRUE(wizard.next());
    EXPECT_EQ(state_.settings.gk_db3, row.main_key);
    EXPECT_EQ(state_.settings.uz_db3, row.sbox);
    EXPECT_TRUE(exits_.empty());
  }
}

// The middle one of three sources: the wizard's own setting comes first, then fileMaskSKey, and
// the library's folder last. The choose button then replaces the text in the edit with the picked
// file.
TEST_F(Wizard, Page6TakesTheMaskSettingWhenTheWizardsIsAbsent) {
  registry_.user("intGkuzDevice", number_value(1));
  registry_.user("fileMaskSKey", text_value("g:\\mask.key"));
  FakeWizard& wizard = to_page4(true);
  EXPECT_EQ(wizard.view().controls[WIZARD_MASTER_FILE].text, L"g:\\mask.key");
  wizard.view().picked_file = L"h:\\другой.key";
  wizard.view().click(WIZARD_MASTER_CHOOSE);
  EXPECT_EQ(wizard.view().controls[WIZARD_MASTER_FILE].text, L"h:\\другой.key");
}

// The main key's files on a drive the test calls removable: a mapped
// letter on Linux, the test folder's own drive on Windows.
class Page6Files : public Wizard {
 protected:
  // Runs after the base constructor and so overrides its drive type and its intGkuzDevice: 0 makes
  // page 6 look for the two files itself.
  void SetUp() override {
#ifdef _WIN32
    const std::wstring base = folder_.wide() + L"\\";
    steps_.drive_type = only_removable(static_cast<wchar_t>(std::towupper(base[0])));
#else
    // Lets a path on q: reach the test folder. The scope is a member of the fixture, so the
    // mapping lasts for the whole test.
    environment_.set("ZARN_DRIVE_Q", folder_.wide());
    const std::wstring base = L"q:\\";
    steps_.drive_type = only_removable(L'Q');
#endif
    main_key_ = base + L"gk.db3";
    sbox_ = base + L"uz.db3";
    // Only the S-box is made here; a test that needs the main key writes it itself. The unnamed
    // stream is closed at the end of the statement, so the file is complete before a page looks
    // for it.
    std::ofstream(folder_ / "uz.db3") << "s-box";
    registry_.user("intGkuzDevice", number_value(0));
    registry_.user("fileName_gk.db3", text_value(utf8(main_key_)));
    registry_.user("fileName_uz.db3", text_value(utf8(sbox_)));
  }

  testing_support::EnvironmentScope environment_;
  std::wstring main_key_, sbox_;
};

TEST_F(Page6Files, BothFilesOnTheirDriveAreDescribedAndHandedOn) {
  std::ofstream(folder_ / "gk.db3") << "main key";
  // Catches the messages about unreadable files, which do not go through the page's view; the view
  // keeps the retry question. It has to exist before the wizard reaches page 6.
  MessageBoxRecorder boxes;
  FakeWizard& wizard = to_page4(true);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(wizard.view().controls[WIZARD_MAIN_KEY_TEXT].text,
            keygen::main_key_description_start + (L"      Главный ключ: " + main_key_ + L"\r\n      Узлы замены: ") +
                sbox_);
  ASSERT_TRUE(wizard.next());
  EXPECT_EQ(state_.settings.gk_db3, utf8(main_key_));
  EXPECT_EQ(state_.settings.uz_db3, utf8(sbox_));
}

// Follows the retry loop for two readings: the first fails and OK asks for another, the second
// fails and Cancel calls exit_program with 0.
TEST_F(Page6Files, AMissingMainKeyAsksForTheDriveAndCancelEndsTheProgramWithCode0) {
  MessageBoxRecorder boxes;
  // The retry question: OK reads again (the file still missing), Cancel ends.
  page6_answers_ = {common::id_ok, common::id_cancel};
  FakeWizard& wizard = start();
  ASSERT_TRUE(wizard.next());
  choose(wizard, true);
  ASSERT_TRUE(wizard.next());
  wizard.view().type(PAGE3_IDENTIFIER, identifier);
  ASSERT_TRUE(wizard.next());
  ASSERT_EQ(wizard.page(), 6);
  EXPECT_EQ(exits_, (std::vector<int>{0}));
  // Each reading: the main key's message (the S-box is there), then the question.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  // Both messages name the main key's path, which shows that the S-box, present on the drive, is
  // not reported.
  for (const platform::MessageBoxCall& box : boxes.boxes) {
    EXPECT_EQ(box.caption, "Ошибка доступа к файлу");
    EXPECT_NE(box.text.find(utf8(main_key_)), std::string::npos);
  }
  const auto& questions = wizard.view().boxes;
  ASSERT_EQ(questions.size(), 2u);
  for (const auto& question : questions) {
    EXPECT_EQ(question.text, keygen::insert_main_key_drive);
    EXPECT_EQ(question.caption, keygen::insert_main_key_caption);
    EXPECT_EQ(question.buttons, platform::MessageButtons::ok_cancel);
  }
  // wizard_mask is written by page 6's Next, which is not reached on this way out.
  EXPECT_FALSE(stored_text("wizard_mask").has_value());
}

TEST_F(Page6Files, BothFilesMissingGiveTwoMessagesBeforeTheQuestion) {
  // Takes away the file SetUp made, so that neither is on the drive.
  std::filesystem::remove(folder_ / "uz.db3");
  MessageBoxRecorder boxes;
  FakeWizard& wizard = to_page4(true);
  EXPECT_EQ(boxes.boxes.size(), 2u);
  // One question covers both files. The fixture's single default answer, Cancel, ends the loop
  // after the first reading.
  EXPECT_EQ(wizard.view().boxes.size(), 1u);
  EXPECT_EQ(exits_, (std::vector<int>{0}));
}

}  // namespace
