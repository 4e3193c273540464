// The set-up of each command over the settings of a test's own, a library
// folder holding the real libraries or builds lacking functions, key files
// on a removable A: and simulated carriers; the key dialogs are played by a
// recorder that loads the keys as the real dialogs do.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../../common/tests/message_box_recorder.h"
#include "../../../tools/console/tests/console_keyset.h"
#include "common/error_texts.h"
#include "common/operation_log.h"
#include "common/registry_params.h"
#include "core/cr_api.h"
#include "operations/files/core_text.h"
#include "operations/keys/prompter.h"
#include "platform/device_sim.h"
#include "platform/library.h"
#include "shell/contextmenu/command_setup.h"
#include "shell/contextmenu/library_binders.h"
#include "shell/contextmenu/operation_table.h"
#include "shell/contextmenu/sign_operation.h"
#include "shell/contextmenu/summaries.h"
#include "testing/carrier_fixture.h"
#include "testing/settings_registry.h"
#include "carrier_keys.h"
#include "dialog_script.h"
#include "common/shared_dialog_forms.h"
#include "platform/codepage.h"
#include "shell/contextmenu/resource_key_dialogs.h"

namespace contextmenu {
namespace {

namespace fs = std::filesystem;

// Gives the file name on disk for the platform: "Derkel64" becomes Derkel64.dll on Windows and
// libDerkel64.so elsewhere. The dll_path setting names zarn_viz64.dll on either platform.
std::string library_file(const std::string& base) {
#ifdef _WIN32
  return base + ".dll";
#else
  return "lib" + base + ".so";
#endif
}

// The key dialogs as a recorder: each call noted; the keys loaded from the
// key set as the real dialogs load them.
class RecordingDialogs : public KeyDialogs {
 public:
  // The call is noted before answer_ok is looked at, so a cancelled dialog still appears in calls.
  // On success it leaves a new context in the state, made by the core the set-up has bound.
  bool open_main_key(CommandState& state, const std::string& prompt) override {
    calls.push_back("main key:" + prompt);
    if (!answer_ok) return false;
    int flags = 0;
    // When the main key is not in files, as with tm_use 2 and tm_gkuz 1, both paths go to the core
    // empty.
    const std::string gk = state.keys.main_key_in_files ? operations::core_path(state.keys.gk) : std::string();
    const std::string uz = state.keys.main_key_in_files ? operations::core_path(state.keys.uz) : std::string();
    state.core.init(0, gk.c_str(), uz.c_str(), "", nullptr, nullptr, &flags, &state.context);
    return true;
  }
  // Notes the key path the set-up derived, which lets a test check it. The short-circuit means a
  // cancelled dialog loads no key.
  bool load_key_with_password(CommandState& state) override {
    calls.push_back("password:" + state.keys.signature_key);
    return answer_ok && load_user_key(state);
  }
  bool load_key_from_carrier(CommandState& state, const std::string& prompt) override {
    calls.push_back("carrier:" + prompt);
    return answer_ok && load_user_key(state);
  }
  // The number offered is recorded first, then replaced with 25, which differs from the setting's
  // 2 so that a test can tell the answer from the stored value.
  bool ask_number(int& number) override {
    calls.push_back("number:" + std::to_string(number));
    if (!answer_ok) return false;
    number = 25;
    return true;
  }
  int load_cert_stores(CommandState&) override {
    calls.push_back("stores");
    return 0;
  }
  void check_key_certificate(CommandState&) override { calls.push_back("certificate"); }

  bool answer_ok = true;
  std::vector<std::string> calls;

 private:
  // Reads user.key from the key set's own folder whichever dialog is being played and whatever
  // path the state holds, so carrier modes work without a key on a carrier. Needs a context in the
  // state already.
  bool load_user_key(CommandState& state) {
    const console_test::KeySet& keys = console_test::key_set();
    char id[40] = {};
    int id_size = 33;
    const std::string path = operations::core_path((keys.folder / "user.key").u8string());
    return state.core.cr_read_skey(state.context, keys.password.c_str(), static_cast<int>(keys.password.size()),
                                   path.c_str(), id, &id_size, &state.private_key) == 0;
  }
};

class CommandSetup : public carrier_test::SimTest {
 protected:
  // The base runs first because the registry, drive and library folder are all built on folder_.
  // Tests then change values_ and call apply(); nothing reaches the registry before that.
  void SetUp() override {
    SimTest::SetUp();
    console_test::key_set();
    registry_ = std::make_unique<testing_support::SettingsRegistry>(folder_.path());
    drive_ = std::make_unique<console_test::RemovableDrive>(folder_.path());
    for (const char* name : {"gk.db3", "uz.db3", "user.key", "mk_user.key", "mask.key", "net2.skl"})
      drive_->put(name);
    fresh_library_folder();
    // This replaces the whole map, including the dll_path that fresh_library_folder() has just
    // stored, so that entry is repeated here. The keys are the old setting names; apply()
    // translates them.
    values_ = {{"dll_path", (lib_ / "zarn_viz64.dll").u8string()},
               {"sys_key", "a.dat"}, {"sys_key2", "b.dat"}, {"sys_key3", "c.dat"}, {"sys_key4", "d.dat"},
               {"sys_key5", "e.dat"}, {"check_signdat", "0"}, {"publman", "admin.dat"}, {"use_mask", "0"},
               {"gk_db3", drive_->path("gk.db3")}, {"uz_db3", drive_->path("uz.db3")},
               {"dev_sys", drive_->path("user.key")}, {"tm_use", "0"}, {"tm_gkuz", "0"}, {"log_use", "0"},
               {"skey", drive_->path("net2.skl")}, {"ask_number", "0"}, {"cr_number", "2"}};
    host_.dialogs = &dialogs_;
    host_.encryption_support = encryption_present;
  }
  // Undoes SetUp in reverse. The handles and the core go first, then the CMS module, which is
  // freed here on its own. The drive and registry, built on folder_, go before the base.
  void TearDown() override {
    release_after_run(state_);
    if (state_.cms_module != nullptr) platform::free_library(state_.cms_module);
    drive_.reset();
    registry_.reset();
    SimTest::TearDown();
  }

  static fs::path program_dir() { return fs::path(platform::program_directory()); }
  // The base name is that of the file in the variant folder and can differ from the installed one:
  // a zarn_usr64 build is copied in under the name zarn_viz64.
  static fs::path variant(const char* row, const std::string& base) {
    return fs::path(VARIANTS_DIR) / row / library_file(base);
  }
  // A library folder of its own holding the suite's three libraries: a
  // library once loaded keeps its file name in the process (the CMS library
  // holds the ASN.1 library it loaded), so no file is replaced in place.
  void fresh_library_folder() {
    // The counter only rises, giving lib0, lib1 and so on, so a folder name is not reused within
    // one test. dll_path is moved along in values_, and takes effect only at the next apply().
    lib_ = folder_.path() / ("lib" + std::to_string(library_folders_++));
    fs::create_directories(lib_);
    use_core(program_dir() / library_file("zarn_viz64"));
    copy_library(program_dir() / library_file("Derkel64"), "Derkel64");
    copy_library(program_dir() / library_file("Sigmora64"), "Sigmora64");
    values_["dll_path"] = (lib_ / "zarn_viz64.dll").u8string();
  }
  void copy_library(const fs::path& from, const std::string& base) {
    // copy_file without an overwrite option fails on an existing target, so the old file is
    // removed first. Removing a file that is not there is no error.
    fs::remove(lib_ / library_file(base));
    fs::copy_file(from, lib_ / library_file(base));
  }
  void use_core(const fs::path& from) { copy_library(from, "zarn_viz64"); }

  // Writes values_ under the user key by new name: numbers as REG_DWORD.
  void apply() {
    // Only writes. A name erased from values_ keeps its earlier registry value unless the test
    // clears the registry first.
    for (const auto& [name, value] : values_) {
      // A value of digits alone becomes a number: "0" is stored as REG_DWORD 0, while "N 15" and
      // an empty string are stored as text.
      const bool number = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
      registry_->user(common::ReeParamName(name.c_str(), 1),
                      number ? testing_support::number_value(static_cast<std::uint32_t>(std::stoul(value)))
                             : testing_support::text_value(value));
    }
  }

  // Joins each box as "caption|text" in the order shown, so one comparison covers the count,
  // order, captions and wording.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const platform::MessageBoxCall& box : boxes_.boxes) out.push_back(box.caption + "|" + box.text);
    return out;
  }

  fs::path lib_;
  int library_folders_ = 0;
  std::unique_ptr<testing_support::SettingsRegistry> registry_;
  std::unique_ptr<console_test::RemovableDrive> drive_;
  // Ordered by old setting name; a test edits it freely and then calls apply().
  std::map<std::string, std::string> values_;
  RecordingDialogs dialogs_;
  SetupHost host_;
  // One state serves all the set-ups of a test, so tests that run several release it in between.
  CommandState state_;
  MessageBoxRecorder boxes_;
};

// With tm_use 0 and use_mask 0 the only dialog is the password one, given the path from dev_sys.
// No main key dialog is recorded, yet a context exists, so the set-up made it itself from the gk
// and uz files.
TEST_F(CommandSetup, SignsWithAKeyFileUnderItsPassword) {
  apply();
  EXPECT_EQ(InitSignSession(host_, state_), 0);
  EXPECT_TRUE(texts().empty());
  EXPECT_EQ(dialogs_.calls, std::vector<std::string>{"password:" + drive_->path("user.key")});
  EXPECT_NE(state_.context, 0);
  EXPECT_NE(state_.private_key, 0);
  EXPECT_TRUE(state_.core.current_forms());
  EXPECT_EQ(state_.keys.gk, drive_->path("gk.db3"));
}

// Two CMS sign commands in one process over the libraries loaded by name:
// the CMS library keeps the core the first command handed it, which the
// first summary's release of the core must not unload. Each command signs
// with the chain walk's user (its key under the fixture master key).
TEST_F(CommandSetup, TwoCmsSignCommandsInOneProcessBothSign) {
  const fs::path walk = WALK_PKI_DIR, main_key = MAINKEY_DATA_DIR, master = MASTER_KEY_DIR;
  values_["use_sertif"] = "1";
  apply();
  fs::create_directories(folder_.path() / "trusted");
  for (const char* name : {"root.der", "inter.der"}) fs::copy_file(walk / name, folder_.path() / "trusted" / name);
  const std::vector<std::uint8_t> certificate = console_test::read_bytes(walk / "user.der");
  const std::vector<std::uint8_t> record = console_test::read_bytes(master / "mask.key");
  const std::string data = (folder_.path() / "a.txt").u8string();
  console_test::write_bytes(data, {'d', 'a', 't', 'a'});
  // A generator state under the main key, made by the linked core (seeded
  // by the key set), for the loaded core's contexts.
  const std::string gk = operations::core_path((main_key / "gk_plain.db3").u8string());
  const std::string uz = operations::core_path((main_key / "uz.db3").u8string());
  const std::string prnd = operations::core_path((folder_.path() / "prnd.db3").u8string());
  {
    // These calls go to the core linked into the test, not to state_.core. The context is closed
    // at the end of the block, so only the file prnd.db3 carries the generator state over to the
    // loaded core.
    int flags = 0;
    cr_handle context = 0;
    ASSERT_EQ(cr_init(0, gk.c_str(), uz.c_str(), "", nullptr, nullptr, &flags, &context), 0);
    EXPECT_EQ(cr_write_prnd(context, prnd.c_str()), 0);
    cr_uninit(context);
  }
  // The command number is also the expected signer count: both commands sign the same a.txt, so
  // a.txt.p7s holds one signer after the first and two after the second.
  for (std::uint32_t command = 1; command <= 2; ++command) {
    ASSERT_EQ(InitSignSession(host_, state_), 0) << command;
    // The walk user's key in a context under the master key's main key.
    state_.release_handles();
    int flags = 0;
    ASSERT_EQ(state_.core.init(0, gk.c_str(), uz.c_str(), "", nullptr, nullptr, &flags, &state_.context), 0);
    ASSERT_EQ(state_.core.cr_init_prnd(state_.context, prnd.c_str(), 0), 0);
    char id[100] = {};
    int id_size = sizeof id;
    ASSERT_EQ(state_.core.cr_load_elgkey_mk(state_.context, record.data(), static_cast<int>(record.size()),
                                            operations::core_path((walk / "user_suite.key").u8string()).c_str(), 0,
                                            nullptr, nullptr, id, &id_size, &state_.private_key),
              0);
    // The recorder's load_cert_stores() loads nothing, so the certificate and the trusted folder
    // are put into the state by hand, after the set-up and before signing.
    state_.signer_certificate = certificate;
    state_.ca_store_path = (folder_.path() / "trusted" / "*.der").u8string();
    SignOneFile(nullptr, state_, data);
    ShowSignSummary(nullptr, state_, 1, data);
    // The summary has released the core. The call below still goes through state_.cms, so the CMS
    // library must stay loaded past this point.
    EXPECT_EQ(state_.core_module, nullptr);
    std::uint32_t signers = 0, content = 0;
    EXPECT_EQ(state_.cms.GetCmsDataAndInformation(operations::core_path(data + ".p7s").c_str(), nullptr, &content,
                                                  nullptr, nullptr, &signers, nullptr, nullptr),
              0);
    EXPECT_EQ(signers, command);
    // rfind with position 0 can match only at the start, so this checks the beginning of the last
    // box and leaves the rest of its text open.
    EXPECT_EQ(texts().back().rfind("Подпись завершена|Подписан файл: " + data, 0), 0u)
        << testing::PrintToString(texts());
  }
}

// A leading '-' is dropped from the line and a leading '+' is kept. The match at position 0 also
// shows that the set-up wrote nothing ahead of the first message.
TEST_F(CommandSetup, TheLogTakesThisProgramsLineForm) {
  const fs::path log = folder_.path() / "ctx.log";
  values_["log_use"] = "1";
  values_["log_file"] = log.u8string();
  apply();
  EXPECT_EQ(InitSignSession(host_, state_), 0);
  common::log_message("-detail");
  common::log_message("+summary");
  // Logging is switched off before the file is read back, and so that the shared log object does
  // not go on writing to this test's file.
  common::operation_log().configure(false, "");
  std::string text;
  ASSERT_TRUE(platform::sim::read_file(log.wstring(), text));
  EXPECT_EQ(text.rfind("\tdetail\n\n", 0), 0u) << text;  // one tab; a '+' text is headed
  EXPECT_NE(text.find("\t+summary\n"), std::string::npos) << text;
}

// The first case is a file that exists but lies on a fixed disk, the second a path on the
// removable drive with no file behind it. Each has its own caption and text, and both stop the
// set-up before a library is loaded.
TEST_F(CommandSetup, TheKeyFileMustLieOnARemovableDisk) {
  // A copy of a real key, so that its place is the only thing wrong with it.
  const fs::path fixed = folder_.path() / "fixed.key";
  fs::copy_file(console_test::key_set().folder / "user.key", fixed);
  struct Case {
    std::string dev_sys;
    std::string caption;
    std::string text;
  } cases[] = {
      {fixed.u8string(), "Ошибка файла", "Файл " + fixed.u8string() + " должен лежать на съемном носителе!"},
      {drive_->path("none.key"), "Ошибка доступа к файлу",
       "Файл " + drive_->path("none.key") + " не найден на съемном носителе!"},
  };
  for (const Case& c : cases) {
    // The recorder collects boxes for the whole test, so it is emptied before each set-up whose
    // boxes are counted.
    boxes_.boxes.clear();
    values_["dev_sys"] = c.dev_sys;
    apply();
    EXPECT_EQ(InitSignSession(host_, state_), 1);
    ASSERT_EQ(boxes_.boxes.size(), 1u) << c.dev_sys;
    EXPECT_EQ(boxes_.boxes[0].caption, c.caption);
    // Only the start of the text is compared, since the message may go on after the sentence given
    // in the case.
    EXPECT_EQ(boxes_.boxes[0].text.rfind(c.text, 0), 0u) << boxes_.boxes[0].text;
    EXPECT_EQ(state_.core_module, nullptr);  // stopped before the library
    // Extraction reads the same set and stops before any file.
    boxes_.boxes.clear();
    EXPECT_EQ(InitExtractSession(host_, state_), 1);
    EXPECT_EQ(boxes_.boxes.size(), 1u);
  }
  EXPECT_TRUE(dialogs_.calls.empty());
}

// Some settings are needed only because of others. With check_signdat 1, check_admin must be
// present, and if that is 1 too, the control value device is asked for. With check_signdat 0,
// check_admin 1 asks for nothing more. An absent sys_key9 is accepted, while an absent sys_key5 is
// an error.
TEST_F(CommandSetup, MissingSettingsAreToldByTheirNewNames) {
  struct Case {
    std::map<std::string, std::string> set;
    std::vector<std::string> erase;
    std::string missing;  // new name; empty: the set reads whole
  } cases[] = {
      {{}, {"sys_key9"}, ""},
      {{}, {"sys_key5"}, "fileSignPKBase5"},
      {{}, {"dll_path"}, "pathSetupDll"},
      {{{"check_signdat", "1"}}, {}, "flagCheckAdminPKBaseByControlValue"},
      {{{"check_signdat", "1"}, {"check_admin", "0"}}, {}, ""},
      {{{"check_signdat", "1"}, {"check_admin", "1"}}, {}, "intControlValueDevice"},
      {{{"check_signdat", "0"}, {"check_admin", "1"}}, {}, ""},
      {{{"use_mask", "1"}}, {}, "fileMaskSKey"},
      {{}, {"log_use"}, "flagUseLog"},
  };
  for (const Case& c : cases) {
    // apply() does not delete, so without this an erased setting would still be found from the
    // case before.
    registry_->clear();
    // Each case edits the shared map, and the copy is put back at the end of the pass so that
    // cases do not build on one another.
    auto saved = values_;
    for (const auto& [k, v] : c.set) values_[k] = v;
    for (const std::string& k : c.erase) values_.erase(k);
    apply();
    boxes_.boxes.clear();
    EXPECT_EQ(ReadSignSettings(nullptr, state_), c.missing.empty() ? 0 : 1) << c.missing;
    if (c.missing.empty()) {
      EXPECT_TRUE(boxes_.boxes.empty());
    } else {
      ASSERT_EQ(boxes_.boxes.size(), 1u);
      EXPECT_EQ(boxes_.boxes[0].caption, "Ошибка");
      EXPECT_EQ(boxes_.boxes[0].text,
                "Ошибка чтения параметра реестра!\n\nИмя параметра:\nHCU\\SOFTWARE\\Korvane\\Quillmark60\\" +
                    c.missing);
    }
    values_ = saved;
  }
}

// A value of the form "N 14" refers to a numbered slot: sertif_def "N 14" yields slot14.dat, the
// value of sys_key14. With stop_list "N 15" and sertif_crl "N", stop_list_path stays empty and the
// signers path is a.dat, the value of sys_key.
TEST_F(CommandSetup, SlotsDefaultsAndDerivedPaths) {
  // SetUp gives values up to sys_key5; with these, slots up to 14 are filled and 15 lies past the
  // last.
  for (int i = 6; i <= 14; ++i) values_["sys_key" + std::to_string(i)] = "slot" + std::to_string(i) + ".dat";
  values_["use_stop_list"] = "1";
  values_["stop_list"] = "N 15";
  values_["sertif_crl"] = "N";
  values_["sertif_def"] = "N 14";
  values_["cert_add"] = "7";
  apply();
  ASSERT_EQ(ReadSignSettings(nullptr, state_), 0);
  EXPECT_EQ(state_.stop_list_path, "");
  EXPECT_EQ(state_.stop_list_signers_path, "a.dat");
  EXPECT_EQ(state_.ca_store_path, "slot14.dat");
  EXPECT_EQ(state_.sign.cert_add, 0);  // outside 0..2 counts as 0
  // Neither this nor path_user_cert below has an entry in values_, so both show the defaults.
  EXPECT_EQ(state_.sign.num_cert_add, 2);
  EXPECT_EQ(state_.sign.path_user_cert, "c:\\quillmark\\cert\\*.cer");
  EXPECT_EQ(state_.library_folder, lib_.u8string() + "/");
  // Only the last path component is compared. Both names are derived from the library folder and
  // come out in lower case.
  EXPECT_EQ(fs::path(state_.asn1_path).filename(), "derkel64.dll");
  EXPECT_EQ(fs::path(state_.cms_path).filename(), "sigmora64.dll");

  // The same state is read a second time, so the a.dat left from the first read must be cleared
  // and not merely left unset.
  values_["stop_list"] = "N 0";
  values_["use_stop_list"] = "0";
  apply();
  ASSERT_EQ(ReadSignSettings(nullptr, state_), 0);
  EXPECT_EQ(state_.stop_list_path, "");
  EXPECT_EQ(state_.stop_list_signers_path, "");

  // Modes 0 and 1 give the fixed codes -2 and -1 and ignore the number; only mode 2 passes it
  // through.
  EXPECT_EQ(CertificateCount(0, 5), -2);
  EXPECT_EQ(CertificateCount(1, 5), -1);
  EXPECT_EQ(CertificateCount(2, 5), 5);
}

TEST(KeyPaths, FollowTheCarrierSettings) {
  struct Case {
    int tm_use, tm_gkuz;
    std::string dev_sys;
    std::string key, gk, uz;
    bool in_files;
  } cases[] = {
      {0, 0, "A:\\keys\\user.key", "A:\\keys\\user.key", "C:\\gk.db3", "C:\\uz.db3", true},
      {0, 1, "A:\\keys\\user.key", "A:\\keys\\user.key", "A:\\keys\\gk.db3", "A:\\keys\\uz.db3", true},
      {0, 1, "user.key", "user.key", "gk.db3", "uz.db3", true},
      {1, 0, "A:\\user.key", "", "C:\\gk.db3", "C:\\uz.db3", true},
      {2, 1, "A:\\user.key", "", "", "", false},
  };
  for (const Case& c : cases) {
    const KeyPaths p = DeriveKeyPaths(c.tm_use, c.tm_gkuz, c.dev_sys, "C:\\gk.db3", "C:\\uz.db3");
    EXPECT_EQ(p.carrier_mode, c.tm_use);
    EXPECT_EQ(p.signature_key, c.key);
    EXPECT_EQ(p.gk, c.gk);
    EXPECT_EQ(p.uz, c.uz);
    EXPECT_EQ(p.main_key_in_files, c.in_files);
  }
}

// A missing final backslash is added to the output folders and an existing one is not doubled. In
// dll_path the file name is replaced and the folder kept, so other.dll, which has no folder,
// becomes zarn_viz64.dll.
TEST_F(CommandSetup, TheEncryptionSetRewritesTheLibraryPath) {
  values_["cry_dir_ext"] = "C:\\out";
  values_["decry_dir_ext"] = "C:\\in\\";
  apply();
  ASSERT_EQ(ReadCryptSettings(nullptr, state_), 0);
  EXPECT_EQ(state_.crypt.dll_path, (lib_ / "zarn_viz64.dll").u8string());
  EXPECT_EQ(state_.crypt.cry_dir_ext, "C:\\out\\");
  EXPECT_EQ(state_.crypt.decry_dir_ext, "C:\\in\\");
  values_["dll_path"] = "other.dll";
  apply();
  ASSERT_EQ(ReadCryptSettings(nullptr, state_), 0);
  EXPECT_EQ(state_.crypt.dll_path, "zarn_viz64.dll");
}

// Binding: each library missing, and builds lacking a required function.
TEST_F(CommandSetup, BindersTellWhatTheLibraryFolderLacks) {
  values_["use_sertif"] = "1";
  // The {} is filled with the library's full path when the expected box is built in the loop.
  const std::string r61 = "Ошибка загрузки библиотеки zarn_viz64.dll\n{}\nВозможно, нужна версия R.61 и выше\n\nПроверьте "
                          "параметры в реестре";
  const std::string r81 = "Ошибка загрузки библиотеки zarn_viz64.dll\n{}\nВозможно, нужна версия Торвекс 4.0 (R.81) и "
                          "выше\n\nПроверьте параметры в реестре";
  struct Case {
    std::string name;
    // Damages the folder of the current pass: the lambdas capture by reference and therefore see
    // lib_ as it is when they are called.
    std::function<void()> arrange;
    std::string shown;  // the library named in the message
    std::string box;    // {} the library's path
  } cases[] = {
      {"core missing", [&] { fs::remove(lib_ / library_file("zarn_viz64")); }, "zarn_viz64.dll",
       "Не могу найти библиотеку zarn_viz64.dll\n{}\nПроверьте параметры в реестре"},
      {"R.61", [&] { use_core(variant("no_sign_hash", "zarn_usr64")); }, "zarn_viz64.dll", r61},
      {"R.81", [&] { use_core(variant("no_read_skey", "zarn_usr64")); }, "zarn_viz64.dll", r81},
      {"asn1 missing", [&] { fs::remove(lib_ / library_file("Derkel64")); }, "derkel64.dll",
       "Не могу найти библиотеку derkel64.dll\n{}\nПроверьте параметры в реестре"},
      {"cms missing", [&] { fs::remove(lib_ / library_file("Sigmora64")); }, "sigmora64.dll",
       "Не могу найти библиотеку sigmora64.dll\n{}\nПроверьте параметры в реестре"},
      {"cms lacking", [&] { copy_library(variant("cms_no_node", "Sigmora64"), "Sigmora64"); }, "sigmora64.dll",
       "Ошибка загрузки библиотеки sigmora64.dll\n{}\nПроверьте параметры в реестре"},
      {"asn1 lacking", [&] { copy_library(variant("asn1_no_cn", "Derkel64"), "Derkel64"); }, "derkel64.dll",
       "Ошибка загрузки библиотеки derkel64.dll\n{}\nПроверьте параметры в реестре"},
  };
  for (const Case& c : cases) {
    // The state still holds what the previous case loaded. The CMS pointer is cleared after the
    // free so that TearDown does not free it again.
    release_after_run(state_);
    if (state_.cms_module != nullptr) platform::free_library(state_.cms_module);
    state_.cms_module = nullptr;
    // The order matters: the new folder changes dll_path, apply() writes it to the registry, and
    // only then is the folder damaged, since a later copy would repair it.
    fresh_library_folder();
    apply();
    c.arrange();
    boxes_.boxes.clear();
    dialogs_.calls.clear();
    EXPECT_EQ(InitSignSession(host_, state_), 1) << c.name;
    // The message shows the lower-case .dll name from the case, not the name library_file() gives,
    // so the expected path is joined from that.
    const std::string box = "Error|" + operations::fill_text(c.box, {(lib_ / c.shown).u8string()});
    EXPECT_EQ(texts(), std::vector<std::string>{box}) << c.name;
    EXPECT_TRUE(dialogs_.calls.empty()) << c.name;
    EXPECT_EQ(state_.context, 0) << c.name;
    // Holds for the cases where only the CMS library is at fault too: a failed binding leaves no
    // ASN.1 module in the state.
    EXPECT_EQ(state_.asn1_module, nullptr) << c.name;
  }
}

// With the older init form the set-up still loads the password key, using the older entry points
// checked here. Turning on use_mask then makes the same core fail, before any dialog opens.
TEST_F(CommandSetup, AnOlderCoreSignsButRefusesTheMasterKey) {
  use_core(variant("three_arg_init", "zarn_usr64"));
  apply();
  EXPECT_EQ(InitSignSession(host_, state_), 0);
  EXPECT_FALSE(state_.core.current_forms());
  EXPECT_NE(state_.core.cr_init3, nullptr);
  EXPECT_NE(state_.core.cr_init_zarn4_7, nullptr);
  EXPECT_NE(state_.private_key, 0);
  release_after_run(state_);

  values_["use_mask"] = "1";
  values_["mask"] = drive_->path("mask.key");
  values_["dev_sys"] = drive_->path("mk_user.key");
  apply();
  // Emptied so that the final check speaks of the second set-up alone. The boxes are not emptied,
  // so the single text also shows that the first set-up raised none.
  dialogs_.calls.clear();
  EXPECT_EQ(InitSignSession(host_, state_), 1);
  EXPECT_EQ(texts(), std::vector<std::string>{"Error|zarn_adm.DLL не поддерживает работу с Мастер-Ключом"});
  EXPECT_TRUE(dialogs_.calls.empty());
}

// The master key record takes the place of a password: the calls hold the main key dialog and the
// certificate check but no password dialog. A bad record must end with one box and with both
// handles released.
TEST_F(CommandSetup, TheMasterKeyRecordLoadsTheKeyOrTellsWhy) {
  values_["use_mask"] = "1";
  values_["mask"] = drive_->path("mask.key");
  values_["dev_sys"] = drive_->path("mk_user.key");
  apply();
  EXPECT_EQ(InitSignSession(host_, state_), 0);
  EXPECT_EQ(dialogs_.calls, (std::vector<std::string>{"main key:", "certificate"}));
  EXPECT_NE(state_.private_key, 0);
  release_after_run(state_);

  struct Case {
    std::string mask;
    std::function<void()> arrange;
    std::string box;
  } cases[] = {
      {drive_->path("none.key"), [] {}, "Ошибка|Ошибка чтения мастер-ключа"},
      {drive_->path("short.key"),
       [&] { console_test::write_bytes(drive_->native("short.key"), std::vector<std::uint8_t>(100, 1)); },
       "Ошибка|Ошибка чтения мастер-ключа"},
      {drive_->path("other.key"),
       [&] { console_test::write_bytes(drive_->native("other.key"), std::vector<std::uint8_t>(108, 7)); },
       ""},
  };
  for (const Case& c : cases) {
    c.arrange();
    values_["mask"] = c.mask;
    apply();
    boxes_.boxes.clear();
    dialogs_.calls.clear();
    EXPECT_EQ(InitSignSession(host_, state_), 1) << c.mask;
    ASSERT_EQ(boxes_.boxes.size(), 1u) << c.mask;
    if (!c.box.empty()) {
      EXPECT_EQ(texts().front(), c.box);
    }
    EXPECT_EQ(state_.context, 0);  // released
    EXPECT_EQ(state_.private_key, 0);
    release_after_run(state_);
  }
}

// The cases depend on their order: the first needs a process without a reader, and the reader
// installed by the second stays for those after it. The main key prompt is empty unless tm_gkuz is
// 1 with a carrier mode. With use_mask 1, mode 2 reaches its dialogs, whereas with use_mask 0 it
// stops at the driver message.
TEST_F(CommandSetup, CarrierModesAskForTheirDriversAndCarriers) {
  struct Case {
    int tm_use;
    int use_mask;
    int tm_gkuz;
    std::function<void()> arrange;
    int result;
    std::vector<std::string> calls;
    std::vector<std::string> boxes;
  } cases[] = {
      {1, 0, 0, [] {}, 1, {}, {"Error 9|Не найден драйвер таблетки Hollet"}},
      {1, 0, 0, [this] { install_reader(1); }, 0, {"carrier:Приложите таблетку с ключом ЭП"}, {}},
      {2, 0, 0, [] {}, 1, {}, {"Error 9|Не найден драйвер Fobrix"}},
      {1, 1, 0, [] {}, 0, {"main key:", "carrier:Приложите таблетку с ключом ЭП"}, {}},
      {1, 1, 1, [] {}, 0,
       {"main key:Приложите таблетку с Главным ключом", "carrier:Приложите таблетку с ключом ЭП"}, {}},
      {2, 1, 1, [] {}, 0,
       {"main key:Вставьте носитель FOBRIX с Главным ключом", "carrier:Вставьте FOBRIX с ключом ЭП"}, {}},
      {0, 0, 1, [] {}, 0, {"password:"}, {}},
  };
  for (const Case& c : cases) {
    values_["tm_use"] = std::to_string(c.tm_use);
    values_["use_mask"] = std::to_string(c.use_mask);
    values_["tm_gkuz"] = std::to_string(c.tm_gkuz);
    // Set in every case, since a set-up with use_mask 1 needs a record to read; with use_mask 0 it
    // plays no part in the expected calls.
    values_["mask"] = drive_->path("mask.key");
    apply();
    c.arrange();
    boxes_.boxes.clear();
    dialogs_.calls.clear();
    const int result = InitSignSession(host_, state_);
    const std::string name = std::to_string(c.tm_use) + "/" + std::to_string(c.use_mask) + "/" +
                             std::to_string(c.tm_gkuz);
    EXPECT_EQ(result, c.result) << name;
    // The table cannot spell out the drive's path conveniently, so a bare "password:" entry is
    // completed with it here. Carrier and main key entries are compared as they stand.
    std::vector<std::string> calls = c.calls;
    for (std::string& call : calls)
      if (call == "password:") call += drive_->path("user.key");
    EXPECT_EQ(dialogs_.calls, calls) << name;
    EXPECT_EQ(texts(), c.boxes) << name;
    release_after_run(state_);
  }
}

// In the first run the context exists before the password dialog opens, so a cancel there must
// release it; in the second the main key dialog is cancelled and none is made. A cancel is the
// user's choice and shows no box.
TEST_F(CommandSetup, CancelledKeyDialogsLeaveNoContext) {
  apply();
  dialogs_.answer_ok = false;
  EXPECT_EQ(InitSignSession(host_, state_), 1);
  EXPECT_EQ(state_.context, 0);
  values_["use_mask"] = "1";
  values_["mask"] = drive_->path("mask.key");
  apply();
  EXPECT_EQ(InitSignSession(host_, state_), 1);
  EXPECT_EQ(state_.context, 0);
  EXPECT_TRUE(boxes_.boxes.empty());
}

// Decryption opens the main key dialog and loads the network key without a dialog of its own.
// Encryption with ask_number 1 then offers the stored number 2 and uses the answer 25 for this run
// only.
TEST_F(CommandSetup, EncryptionLoadsTheNetworkKeyAndAsksTheNumber) {
  apply();
  EXPECT_EQ(InitDecryptSession(host_, state_), 0);
  EXPECT_NE(state_.network_key, 0);
  EXPECT_EQ(dialogs_.calls, std::vector<std::string>{"main key:"});
  release_after_run(state_);

  values_["ask_number"] = "1";
  apply();
  dialogs_.calls.clear();
  EXPECT_EQ(InitEncryptSession(host_, state_), 0);
  EXPECT_EQ(state_.crypt.cr_number, 25);
  EXPECT_EQ(dialogs_.calls, (std::vector<std::string>{"main key:", "number:2"}));
  release_after_run(state_);
  // The registry keeps its number.
  EXPECT_EQ(ReadCryptSettings(nullptr, state_), 0);
  EXPECT_EQ(state_.crypt.cr_number, 2);

  // Cancel in the number dialog stops the run.
  struct CancelNumber : RecordingDialogs {
    bool ask_number(int&) override { return false; }
  } cancel_number;
  // Points at a local object, so the fixture's recorder is put back below before the test goes on.
  host_.dialogs = &cancel_number;
  EXPECT_EQ(InitEncryptSession(host_, state_), 1);
  EXPECT_TRUE(texts().empty());
  release_after_run(state_);
  host_.dialogs = &dialogs_;

  host_.encryption_support = encryption_absent;
  EXPECT_EQ(InitEncryptSession(host_, state_), 1);
  // The list covers the whole test, so the single entry also shows that the earlier set-ups, the
  // cancelled one included, raised no box.
  EXPECT_EQ(texts(), std::vector<std::string>{"Error|zarn_adm.DLL не поддерживает шифрование\n" +
                                              (lib_ / "zarn_viz64.dll").u8string()});
}

// The set-up's own message is checked only for its caption and for naming the missing file. The
// exact wording is checked below by calling ShowEncryptError directly.
TEST_F(CommandSetup, ANetworkKeyTableThatDoesNotLoadIsTold) {
  values_["skey"] = drive_->path("none.skl");
  apply();
  EXPECT_EQ(InitDecryptSession(host_, state_), 1);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].caption, "Ошибка");
  EXPECT_NE(boxes_.boxes[0].text.find(drive_->path("none.skl")), std::string::npos) << boxes_.boxes[0].text;

  struct Case {
    int code;
    std::string text;
  } cases[] = {
      {37, "Не могу открыть файл ключей\nk.skl\n"},
      {40, "Ошибка загрузки файла ключей,\nk.skl\n\n(также проблема может быть в Главном ключе)\n"},
      {42, "Файл ключей имеет неверный формат\nk.skl\n"},
      {22, std::string("Ошибка шифрования номер 22\n") + common::CrErrorText(22)},
  };
  for (const Case& c : cases) {
    boxes_.boxes.clear();
    ShowEncryptError(nullptr, c.code, "k.skl");
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, c.text);
  }
}

// The set-ups with the extension's own key dialogs, each played by a
// script on a recording view: the keys load as a user loads them.
class DialogSetup : public CommandSetup {
 protected:
  // Runs after the base, which has pointed host_.dialogs at the recorder; the last line here
  // replaces it with the real dialogs driven by the script.
  void SetUp() override {
    CommandSetup::SetUp();
    drive_->put("prnd.db3");
    dialog_host_.run_dialog = script_.runner();
    dialog_host_.clock = [] { return std::time(nullptr); };
    shown_dialogs_ = std::make_unique<ResourceKeyDialogs>(dialog_host_);
    host_.dialogs = shown_dialogs_.get();
  }
  // A tablet in the reader; the generator key the set-up writes on it is
  // made from scripted input.
  void tablet_in_reader() {
    add_tablet("t", 0x0C);
    install_reader(1, "t");
    std::wstring input;
    // Builds 80 scripted key events: the first number cycles through 48 to 57 and the second grows
    // by 900 each time, from "key 48 0;" to "key 57 71100;".
    for (int i = 0; i < 80; ++i) input += L"key " + std::to_wstring(48 + i % 10) + L" " + std::to_wstring(900 * i) + L";";
    environment_.set("ZARN_RANDOM_SCRIPT", input);
  }

  // Declared before the host and the dialogs that use its runner, so it is destroyed after them.
  contextmenu_test::DialogScript script_;
  DialogHost dialog_host_;
  std::unique_ptr<ResourceKeyDialogs> shown_dialogs_;
};

TEST_F(DialogSetup, SignsWithATypedFileKey) {
  apply();
  // Queued before the set-up starts, because the dialog is answered from the script while
  // InitSignSession is running.
  script_.type(platform::to_wide(console_test::key_set().password, platform::CodePage::utf8));
  EXPECT_EQ(InitSignSession(host_, state_), 0);
  EXPECT_EQ(script_.shown, std::vector<int>{IDD_ENTER_PASSW});
  EXPECT_NE(state_.private_key, 0);
  EXPECT_TRUE(texts().empty());
}

TEST_F(DialogSetup, SignsWithATabletKey) {
  // The tablet must be in the reader before the key is made on it.
  tablet_in_reader();
  contextmenu_test::make_tablet_key();
  values_["tm_use"] = "1";
  apply();
  script_.wait();
  EXPECT_EQ(InitSignSession(host_, state_), 0) << testing::PrintToString(texts());
  EXPECT_EQ(script_.shown, std::vector<int>{common::contextmenu_attach_tm.dialog});
  EXPECT_NE(state_.private_key, 0);
}

// The main key and the signature key both lie on the tablet, so the attach dialog is shown twice
// and the script needs two waits. The master key record still comes from the removable drive.
TEST_F(DialogSetup, SignsWithAMasterKeyProtectedKeyAndTheMainKeyOnATablet) {
  const console_test::KeySet& keys = console_test::key_set();
  tablet_in_reader();
  const std::string gk = operations::core_path((keys.folder / "gk.db3").u8string());
  const std::string uz = operations::core_path((keys.folder / "uz.db3").u8string());
  const std::vector<std::uint8_t> record = console_test::read_bytes(keys.folder / "mask.key");
  // The key is made with the gk, uz and record that the set-up will use later; the main key is
  // then copied onto the same tablet.
  contextmenu_test::make_tablet_key_under_master_key(gk, uz, record.data());
  contextmenu_test::copy_main_key_to_tablet((keys.folder / "gk.db3").u8string(), gk, uz);
  values_["tm_use"] = "1";
  values_["tm_gkuz"] = "1";
  values_["use_mask"] = "1";
  values_["mask"] = drive_->path("mask.key");
  apply();
  script_.wait();
  script_.wait();
  EXPECT_EQ(InitSignSession(host_, state_), 0) << testing::PrintToString(texts());
  // Parentheses are needed here: they make two equal elements, whereas braces would make a list of
  // the number 2 and one dialog id.
  EXPECT_EQ(script_.shown, std::vector<int>(2, common::contextmenu_attach_tm.dialog));
  EXPECT_NE(state_.context, 0);
  EXPECT_NE(state_.private_key, 0);
}

}  // namespace
}  // namespace contextmenu
