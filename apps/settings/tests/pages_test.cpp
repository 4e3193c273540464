// The pages over settings keys of the test's own and the real core: the
// tabs, the first missing required value, writes failing part-way,
// defaults, the rules between controls, Cancel, and the library checks.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "apps/settings/checking_page.h"
#include "apps/settings/encryption_page.h"
#include "apps/settings/general_page.h"
#include "apps/settings/keygen_page.h"
#include "apps/settings/resources/tollend.rh"
#include "apps/settings/signing_page.h"
#include "apps/settings/tests/tollend_fixture.h"
#include "apps/settings/tollend_core.h"
#include "apps/settings/tollend_tabs.h"
#include "common/error_texts.h"
#include "platform/file_faults.h"

namespace settings_test {
namespace {

using testing_support::number_value;
using testing_support::text_value;

// Head of the box shown when a value cannot be read. Tests append the value's name and compare the
// whole text, so the trailing backslash and the blank line are part of what is checked.
const std::string read_error = "Ошибка чтения параметра реестра!\n\nИмя параметра:\nHCU\\SOFTWARE\\Korvane\\Quillmark60\\";

class Pages : public TollendTest {
 protected:
  // Returns the texts of the view's boxes in order, so comparing with a one-element list also
  // proves that no other box came up.
  std::vector<std::string> view_boxes() const {
    std::vector<std::string> texts;
    for (const auto& box : view_.boxes) texts.push_back(utf8(box.text));
    return texts;
  }
  // Looks for the caption of the box that follows a completed save. It may stand after a warning,
  // so the whole list is searched.
  bool confirmed() const {
    for (const auto& box : view_.boxes)
      if (box.caption == L"Сохранено") return true;
    return false;
  }
};

// tollend_tabs both returns the list and stores its finding in state_.encryption, hence the pair
// of checks after each call. Tab 135 goes only when the core is known to lack encryption; with the
// answer unknown it stays.
TEST_F(Pages, TabsFollowTheCoresEncryption) {
  EXPECT_EQ(settings::tollend_tabs(state_), (std::vector<int>{134, 136, 102, 142, 135, 141}));
  EXPECT_EQ(state_.encryption, settings::encryption_present);
  use_core_variant("three_arg_init");
  EXPECT_EQ(settings::tollend_tabs(state_), (std::vector<int>{134, 136, 102, 142, 141}));
  EXPECT_EQ(state_.encryption, settings::encryption_absent);
  values_.erase("pathSetupDll");
  put_settings();
  EXPECT_EQ(settings::tollend_tabs(state_), (std::vector<int>{134, 136, 102, 142, 135, 141}));
  EXPECT_EQ(state_.encryption, settings::encryption_unknown);
  use_folder_without_core();
  EXPECT_EQ(settings::IsEncryptionSupported(), settings::encryption_unknown);
}

// Checks the table both ways: each listed code gives exactly its text, and each unlisted code in
// the range gives the common "no text" answer.
TEST_F(Pages, TheProgramsTextsOfResultCodes) {
  settings::install_error_texts();
  std::ifstream file(SETTINGS_DATA_DIR "/error_texts.txt", std::ios::binary);
  ASSERT_TRUE(file.is_open());
  std::set<int> listed;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    // A line without a tab fails the comparison, barring a text equal to the line: find gives
    // npos, npos + 1 wraps to 0, and the whole line becomes the expected text.
    const std::size_t tab = line.find('\t');
    const int code = std::stoi(line.substr(0, tab));
    EXPECT_STREQ(common::CrErrorText(code), line.substr(tab + 1).c_str()) << code;
    listed.insert(code);
  }
  // The set holds distinct codes, so a code repeated in the file counts once and cannot make up
  // for a lost one.
  EXPECT_EQ(listed.size(), 65u);
  for (int code = -2; code <= 12000; ++code)
    if (listed.count(code) == 0) {
      // ASSERT rather than EXPECT, so a broken fallback reports one code instead of thousands.
      ASSERT_STREQ(common::CrErrorText(code), common::no_error_text) << code;
    }
  // CrErrorText takes its texts from a shared overlay, which is cleared here so that later tests
  // do not see the program's texts.
  common::set_error_text_overlay(nullptr, 0);
}

// Binding returns 0 for success and 1 for failure. The context is released before the core is
// bound again, so no handle is carried from one binding to the next.
TEST_F(Pages, BindingFailuresAndTheCoresContext) {
  const std::string dll_path = *stored_text("dll_path");
  EXPECT_EQ(settings::BindCoreForSettings(nullptr, dll_path, state_), 0);
  EXPECT_NE(state_.core.cr_check_hash, nullptr);
  EXPECT_EQ(settings::settings_required_rows().size(), 16u);
  EXPECT_EQ(settings::settings_core_names().size(), 18u);
  // Zero means "no context yet". The first EnsureCoreContext call makes one, the second finds it
  // non-zero and leaves it alone, and ReleaseCoreContext sets it back to zero.
  cr_handle context = 0;
  EXPECT_EQ(settings::EnsureCoreContext(nullptr, state_, context), 0);
  EXPECT_NE(context, 0);
  const cr_handle kept = context;
  EXPECT_EQ(settings::EnsureCoreContext(nullptr, state_, context), 0);
  EXPECT_EQ(context, kept);
  settings::ReleaseCoreContext(state_, context);
  EXPECT_EQ(context, 0);

  EXPECT_EQ(settings::BindCoreForSettings(nullptr, utf8(folder_.wide()) + "/zarn_adm.dll", state_), 1);
  // This variant fails for another reason than the path before it: the module is found, but the
  // set of functions is incomplete, which has its own message.
  use_core_variant("no_init");
  EXPECT_EQ(settings::BindCoreForSettings(nullptr, *stored_text("dll_path"), state_), 1);
  // One box for each failed binding, in order. The exact comparison also shows that the successful
  // calls above raised none.
  EXPECT_EQ(module_boxes_, (std::vector<std::string>{settings::message_no_core, settings::message_core_incomplete}));
}

// The general page: what it shows, then each required value missing in
// turn stops the reading at it.
TEST_F(Pages, GeneralShowsItsValuesAndStopsAtTheFirstMissing) {
  // Only the capital letter A is reported as a removable drive. The stored folder is "a:\" in
  // lower case, and the list compares by case, so both spellings appear and the stored one, at
  // index 1, is selected.
  state_.drive_type = [](wchar_t letter) {
    return letter == L'A' ? platform::DriveType::removable : platform::DriveType::none;
  };
  values_["fileStopList"] = text_value("x 3");
  values_["fileCertBaseForCRL"] = text_value("N 4");
  put_settings();
  settings::COpisDlg page(state_);
  open(page);
  EXPECT_TRUE(page.read_complete());
  EXPECT_EQ(view_.controls[GENERAL_GKUZ_FOLDER].items, (std::vector<std::wstring>{L"A:\\", L"a:\\"}));
  EXPECT_EQ(view_.selection(GENERAL_GKUZ_FOLDER), 1);
  EXPECT_EQ(view_.selection(GENERAL_STOP_LIST), 0);  // not beginning with N: "N 1"
  // The number after N counts from one and the selection from zero: "N 4" selects entry 3.
  EXPECT_EQ(view_.selection(GENERAL_STOP_CERTS), 3);
  EXPECT_EQ(utf8(view_.text(GENERAL_LIBRARY_FOLDER)), settings::library_folder(*stored_text("dll_path")));
  EXPECT_TRUE(view_.checked(GENERAL_LOG_USE));
  EXPECT_FALSE(view_.controls[GENERAL_STOP_LIST].enabled);
  EXPECT_TRUE(view_.controls[GENERAL_COPY_TABLET].enabled);

  for (const char* name : {"fileName_gk.db3", "intGkuzDevice", "pathSetupDll", "fileLog", "flagUseLog"}) {
    SCOPED_TRACE(name);
    // The whole map is copied and put back after each round, so exactly one value is missing at a
    // time and the single box can only be about it.
    const auto saved = values_;
    values_.erase(name);
    put_settings();
    settings::COpisDlg missing(state_);
    open(missing);
    EXPECT_FALSE(missing.read_complete());
    EXPECT_EQ(view_boxes(), (std::vector<std::string>{read_error + name}));
    values_ = saved;
  }
}

// The list gives the order in which the page writes. Round n makes the n-th write fail: earlier
// values must be new, that one and the later ones old or absent. The last round, one past the
// list, has no failure and must end with the confirmation.
TEST_F(Pages, GeneralSavesInOrderAndStopsAtAFailedWrite) {
  const std::vector<const char*> order = {"log_file", "log_use", "gk_db3", "uz_db3", "tm_gkuz",
                                          "use_stop_list", "stop_list", "sertif_crl"};
  for (std::size_t failing = 1; failing <= order.size() + 1; ++failing) {
    SCOPED_TRACE(failing);
    put_settings();
    settings::COpisDlg page(state_);
    open(page);
    view_.type(GENERAL_LOG_FILE, L"d:\\журнал.txt");
    // A folder typed by hand instead of picked: selection -1 means no list entry, so the page must
    // take the text. It has no trailing backslash, and the page adds one before the file names.
    view_.controls[GENERAL_GKUZ_FOLDER].text = L"b:\\keys";
    view_.controls[GENERAL_GKUZ_FOLDER].selection = -1;
    view_.set_checked(GENERAL_USE_STOP_LIST, true);
    module_boxes_.clear();
#ifndef _WIN32
    // Armed only after the settings are laid out and the page is open, so counting starts at the
    // page's own first write. Each write ends in one rename, which makes the n-th rename the n-th
    // value.
    platform::file_fault_arm(platform::FileStep::rename, static_cast<int>(failing));
#else
    // No fault is armed in this build, so only the round that expects every write to succeed can
    // run.
    if (failing <= order.size()) continue;
#endif
    view_.click(common::id_ok);
    platform::file_fault_disarm();
    const bool complete = failing > order.size();
    EXPECT_EQ(confirmed(), complete);
    EXPECT_EQ(stored_text("log_file").value_or(""), failing > 1 ? "d:\\журнал.txt" : "c:\\quillmark\\log.txt");
    // gk_db3 is third in the order and uz_db3 fourth. With failing = 4 the first already points to
    // b:\keys while the second still points to a:\, and nothing is rolled back.
    EXPECT_EQ(stored_text("gk_db3").value_or(""), failing > 3 ? "b:\\keys\\gk.db3" : "a:\\gk.db3");
    EXPECT_EQ(stored_text("uz_db3").value_or(""), failing > 4 ? "b:\\keys\\uz.db3" : "a:\\uz.db3");
    EXPECT_EQ(stored_number("use_stop_list").has_value(), failing > 6);
    EXPECT_EQ(stored_text("sertif_crl").has_value(), complete);
    // A failed write is reported through the module's boxes, not the view's, so confirmed() cannot
    // mistake it for success.
    EXPECT_EQ(module_boxes_.size(), complete ? 0u : 1u);
  }
}

TEST_F(Pages, GeneralDefaultsCancelAndTheRestartWarning) {
  settings::COpisDlg page(state_);
  open(page);
  // Defaults fill the controls only. Cancel must then close the page with the store untouched.
  view_.click(settings::command_defaults);
  EXPECT_EQ(view_.focused, GENERAL_LOG_USE);
  EXPECT_EQ(view_.controls[GENERAL_GKUZ_FOLDER].items, (std::vector<std::wstring>{L"a:\\"}));
  EXPECT_EQ(view_.text(GENERAL_LOG_FILE), L"C:\\Quillmark\\logfile.txt");
  EXPECT_TRUE(view_.checked(GENERAL_GKUZ_REMOVABLE));
  EXPECT_FALSE(stored_text("stop_list").has_value());  // nothing written yet
  view_.click(common::id_cancel);
  EXPECT_EQ(closed_, 1);
  EXPECT_FALSE(stored_text("stop_list").has_value());

  // dll_path changed by hand to a core of the older kind, then saved.
  settings::COpisDlg again(state_);
  open(again);
  // The core is swapped after the page has been opened, so OK finds another library than the one
  // present at opening. The warning comes first and does not prevent the save.
  use_core_variant("three_arg_init");
  view_.click(common::id_ok);
  ASSERT_EQ(view_.boxes.size(), 2u);
  EXPECT_EQ(view_.boxes[0].caption, L"Изменилась библиотека DLL");
  EXPECT_EQ(view_.boxes[1].text, L"Общие параметры были сохранены в реестре");

  // With that core the main key's group is hidden; its values still saved.
  settings::COpisDlg older(state_);
  open(older);
  EXPECT_FALSE(view_.controls[GENERAL_GKUZ_FOLDER].shown);
  EXPECT_FALSE(view_.controls[GENERAL_GKUZ_GROUP].shown);
  view_.click(common::id_ok);
  EXPECT_EQ(stored_text("gk_db3").value_or(""), "a:\\gk.db3");
  // -1 stands for a missing value, so an absent key cannot pass for the expected 0.
  EXPECT_EQ(stored_number("tm_gkuz").value_or(-1), 0);
}

// The first four fields are stored values that go in; the last four tell which controls must then
// be enabled.
struct SigningRule {
  int carrier, protection, format, addition;
  bool key_file, mask, slots, count;
};

TEST_F(Pages, SigningEnableRules) {
  // The rows follow four rules: the key file needs carrier 0, the mask needs protection 1, the
  // slots need format 1, and the count needs format 1 together with addition 2. Row {0, 1, 1, 0}
  // therefore enables everything but the count.
  const SigningRule rules[] = {
      {0, 0, 0, 0, true, false, false, false},  {1, 0, 0, 0, false, false, false, false},
      {2, 1, 0, 2, false, true, false, false},  {0, 1, 1, 0, true, true, true, false},
      {1, 0, 1, 2, false, false, true, true},   {2, 0, 1, 1, false, false, true, false},
  };
  for (const SigningRule& rule : rules) {
    // Packs the row into one number for the failure message: {1, 0, 1, 2} gives 1012.
    SCOPED_TRACE(rule.carrier * 1000 + rule.protection * 100 + rule.format * 10 + rule.addition);
    values_["intSignSKeyDevice"] = number_value(rule.carrier);
    values_["flagUseMaskSKey"] = number_value(rule.protection);
    values_["flagSignWithCertificate"] = number_value(rule.format);
    values_["intCertificateAdd"] = number_value(rule.addition);
    put_settings();
    settings::CTestSignDlg page(state_);
    open(page);
    ASSERT_TRUE(page.read_complete());
    // The build tree has no CMS library under the program's name when the
    // check closes the program; the format then goes back to our own.
    const bool pkcs7 = rule.format == 1 && closed_ == 0;
    EXPECT_EQ(view_.controls[SIGNING_KEY_FILE].enabled, rule.key_file);
    EXPECT_EQ(view_.controls[SIGNING_MASK].enabled, rule.mask);
    EXPECT_EQ(view_.controls[SIGNING_CA_SLOT].enabled, rule.slots && pkcs7);
    EXPECT_EQ(view_.controls[SIGNING_COUNT].enabled, rule.count && pkcs7);
    // closed_ outlives the page, and the next round's pkcs7 depends on it, so a closing in this
    // round must not carry over.
    closed_ = 0;
  }
}

TEST_F(Pages, SigningOlderCoreAndTheRemovableGate) {
  values_["flagUseMaskSKey"] = number_value(1);
  values_["fileSignSKey"] = text_value("q:\\none\\sign.key");
  use_core_variant("three_arg_init");
  settings::CTestSignDlg page(state_);
  // Set by hand before the page opens, because this test does not call tollend_tabs, which fills
  // the field in the tabs test.
  state_.encryption = settings::encryption_absent;
  open(page);
  EXPECT_TRUE(view_.checked(SIGNING_KEY_MASTER));
  EXPECT_FALSE(view_.controls[SIGNING_KEY_MASTER].enabled);
  EXPECT_FALSE(view_.controls[SIGNING_MASK].enabled);
  // The master key option shows the stored 1 although it is disabled; clicking it moves the mark
  // to the password option.
  view_.click(SIGNING_KEY_MASTER);
  EXPECT_TRUE(view_.checked(SIGNING_KEY_PASSWORD));
  // The key file is on no removable disk: only the format is written.
  view_.click(common::id_ok);
  EXPECT_EQ(stored_number("use_sertif").value_or(-1), 0);
  EXPECT_EQ(stored_number("extsgn").value_or(-1), 0);
  // The save stops between the format and the certificate addition, so cert_add stays absent, and
  // one module box takes the place of the confirmation.
  EXPECT_FALSE(stored_number("cert_add").has_value());
  EXPECT_FALSE(confirmed());
  EXPECT_EQ(module_boxes_.size(), 1u);
}

TEST_F(Pages, SigningSavesWithTheCarriersDriverWarnings) {
  for (int carrier : {1, 2}) {
    SCOPED_TRACE(carrier);
    // The same setting has two names here: intSignSKeyDevice when laid out through values_, tm_use
    // when read back from the store.
    values_["intSignSKeyDevice"] = number_value(carrier);
    put_settings();
    settings::CTestSignDlg page(state_);
    open(page);
    view_.click(common::id_ok);
    // The driver warning comes first and the confirmation second: the warning does not stop the
    // save. ASSERT guards the indexing below.
    ASSERT_EQ(view_.boxes.size(), 2u);
    EXPECT_EQ(view_.boxes[0].caption, L"Предупреждение");
    EXPECT_EQ(view_.boxes[1].text, L"Параметры создания ЭП были сохранены в реестре");
    EXPECT_EQ(stored_number("tm_use").value_or(-1), carrier);
    EXPECT_EQ(stored_number("num_cert_add").value_or(-1), 2);
  }
}

struct CheckingRule {
  int format, signdat, admin, all;
  bool base, admin_check, places, count;
};

TEST_F(Pages, CheckingEnableRulesAndItsOrder) {
  // The base and its administrator check need the own format (0) and signdat 1; the control
  // value's places need admin 1 as well. The count follows only "all", whatever the format, as the
  // last row shows.
  const CheckingRule rules[] = {
      {0, 0, 0, 0, false, false, false, false}, {0, 1, 0, 1, true, true, false, true},
      {0, 1, 1, 0, true, true, true, false},    {1, 1, 1, 1, false, false, false, true},
  };
  for (const CheckingRule& rule : rules) {
    SCOPED_TRACE(rule.format * 1000 + rule.signdat * 100 + rule.admin * 10 + rule.all);
    values_["flagCheckWithPKCS7"] = number_value(rule.format);
    values_["flagCheckSignPKBasesByAdminPKBase"] = number_value(rule.signdat);
    values_["flagCheckAdminPKBaseByControlValue"] = number_value(rule.admin);
    values_["flagCheckAllSigns"] = number_value(rule.all);
    put_settings();
    settings::CTollendDlg page(state_);
    open(page);
    ASSERT_TRUE(page.read_complete());
    EXPECT_EQ(view_.controls[CHECKING_BASE].enabled, rule.base);
    EXPECT_EQ(view_.controls[CHECKING_ADMIN].enabled, rule.admin_check);
    EXPECT_EQ(view_.controls[CHECKING_VALUE_FILE].enabled, rule.places);
    EXPECT_EQ(view_.controls[CHECKING_COUNT].enabled, rule.count);
  }
  for (const char* name : {"pathSetupDll", "intNumofSignsToCheck", "flagCheckAdminPKBaseByControlValue",
                           "intControlValueDevice", "flagCheckAllSigns", "fileAdminPKBase",
                           "flagCheckSignPKBasesByAdminPKBase", "strOperatorName"}) {
    SCOPED_TRACE(name);
    const auto saved = values_;
    values_.erase(name);
    put_settings();
    settings::CTollendDlg missing(state_);
    open(missing);
    EXPECT_EQ(view_boxes(), (std::vector<std::string>{read_error + name}));
    values_ = saved;
  }
}

TEST_F(Pages, CheckingOwnFormatWithoutTheCmsLibrary) {
  use_core_variant("three_arg_init");  // a folder without the CMS library
  values_["flagCheckWithPKCS7"] = number_value(0);
  put_settings();
  settings::CTollendDlg page(state_);
  open(page);
  EXPECT_EQ(closed_, 0);
  EXPECT_TRUE(view_.boxes.empty());
  // Both radios are set before the click, so that its handler finds the state a user's choice
  // would leave. The click then runs the library check, which closes the page and returns the mark
  // to the own format.
  view_.set_checked(CHECKING_FORMAT_OWN, false);
  view_.set_checked(CHECKING_FORMAT_PKCS7, true);
  view_.click(CHECKING_FORMAT_PKCS7);
  EXPECT_EQ(closed_, 1);
  ASSERT_EQ(view_.boxes.size(), 1u);
  // rfind from position 0 is a "starts with" test: it gives 0 or npos. The rest of the message is
  // left unchecked.
  EXPECT_EQ(utf8(view_.boxes[0].text).rfind("Не могу найти библиотеку ", 0), 0u);
  EXPECT_TRUE(view_.checked(CHECKING_FORMAT_OWN));
  // Saved with PKCS#7: the separate-file flag follows it.
  put_settings();
  settings::CTollendDlg saved(state_);
  open(saved);
  // This time the radio is set without a click, so the check tied to the click does not run and OK
  // saves the PKCS#7 choice.
  view_.set_checked(CHECKING_FORMAT_OWN, false);
  view_.set_checked(CHECKING_FORMAT_PKCS7, true);
  view_.click(common::id_ok);
  EXPECT_EQ(stored_number("extsgn_check").value_or(-1), 1);
  EXPECT_EQ(stored_text("operator").value_or(""), "Иванов И. И.");
}

TEST_F(Pages, EncryptionFlagsAndDefaults) {
  // A flag other than 0 or 1: it shows as checked, disables the number field, and is saved back as
  // plain 1.
  values_["flagAskAbonentEncryptNumber"] = number_value(5);
  put_settings();
  settings::CCryptoDlg page(state_);
  open(page);
  EXPECT_TRUE(view_.checked(CRYPT_ASK_NUMBER));
  EXPECT_FALSE(view_.controls[CRYPT_NUMBER].enabled);
  EXPECT_TRUE(view_.checked(CRYPT_EXT_SAME));  // missing: the second radio
  view_.click(common::id_ok);
  EXPECT_EQ(stored_number("ask_number").value_or(-1), 1);
  // The second extension radio is saved as 0, so a value missing before the save is present after
  // it.
  EXPECT_EQ(stored_number("cry_ext").value_or(-1), 0);
  view_.click(settings::command_defaults);
  EXPECT_EQ(view_.focused, CRYPT_KEY_FILE);
  EXPECT_TRUE(view_.checked(CRYPT_EXT_CRY));
  EXPECT_EQ(view_.text(CRYPT_DIR), L"C:\\Quillmark\\CryDir");
  EXPECT_EQ(view_.text(CRYPT_NUMBER), L"1");
}

TEST_F(Pages, KeyGenerationTemplatesAndCancel) {
  values_.erase("filePKeyShablon");
  put_settings();
  settings::CFerrow missing(state_);
  open(missing);
  EXPECT_EQ(view_boxes(), (std::vector<std::string>{read_error + "filePKeyShablon"}));
  values_["filePKeyShablon"] = text_value("d:\\k.rtf");
  put_settings();
  settings::CFerrow page(state_);
  open(page);
  // The templates live in the shared state_ rather than in a control. Where no certificate
  // template is set, the field holds a notice text instead of a path.
  EXPECT_EQ(state_.key_card_template, "d:\\k.rtf");
  EXPECT_EQ(state_.cert_card_template, "не задан шаблон сертификатов");
  EXPECT_EQ(view_.text(KEYGEN_VALUE_FILE), L"C:\\Quillmark\\sign.dat");
  view_.click(common::id_cancel);
  // Unlike on the general page, Cancel does not close anything here, and the same page goes on to
  // take defaults and save them.
  EXPECT_EQ(closed_, 0);
  view_.click(settings::command_defaults);
  EXPECT_EQ(view_.focused, KEYGEN_USE_WIZARD);
  EXPECT_EQ(state_.cert_card_template, "C:\\Quillmark\\shab_cert.rtf");
  view_.click(common::id_ok);
  EXPECT_EQ(stored_text("shab_cert").value_or(""), "C:\\Quillmark\\shab_cert.rtf");
}

}  // namespace
}  // namespace settings_test
