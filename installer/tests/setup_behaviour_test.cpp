/*
 * Runs the whole installation against a recording system, a fake dialog and a temporary folder
 * mapped to drive Q:. A test scripts the answers, calls run with a command line, clicks OK where
 * the dialog waits, and then compares calls, boxes, files or the exit code. The calls are compared
 * in order, so a misplaced step fails like a missing one. Assigning a new view clears the boxes
 * and their answers, but what was scripted in system_ stays in force for the next run.
 */
#include "installer/setup_behaviour.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "installer/setup_texts.h"
#include "platform/codepage.h"
#include "recording_setup_system.h"
#include "testing/fake_dialog_view.h"
#include "testing/test_folder.h"

namespace installer {
namespace {

using Calls = std::vector<std::string>;

std::wstring wide(const char* utf8) { return platform::to_wide(utf8, platform::CodePage::utf8); }

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The drive Q: is the test's folder; the suite goes to Q:\Quillmark.
class SetupFlow : public ::testing::Test {
 protected:
  SetupFlow() : root_("setup") {
    // Has to be set before the first run, since Q: paths lead to the test's folder through this
    // variable.
    environment_.set("ZARN_DRIVE_Q", root_.wide());
  }

  void run(const wchar_t* line) {
    // A new behaviour for each run, as the options, the kind and the exit code live in it.
    behaviour_ = std::make_unique<SetupBehaviour>(system_, L"Q:\\Quillmark", line);
    view_.run(*behaviour_);
  }
  std::filesystem::path installed(const char* name) const { return root_ / "Quillmark" / name; }
  Calls registrations(bool system_64) const {
    Calls calls = {"extract", "register Q:\\Quillmark\\Lumeron.dll", "register Q:\\Quillmark\\Caskel.dll"};
    if (system_64) calls.insert(calls.end(), {"register Q:\\Quillmark\\Lumeron64.dll", "register Q:\\Quillmark\\Caskel64.dll"});
    return calls;
  }
  static Calls group() {
    return {"dde [CreateGroup(Quillmark 5.7.5)]", "dde [ShowGroup(Quillmark 5.7.5,1)]",
            "dde [AddItem(Q:\\Quillmark\\Ferrow.exe,Ferrow)]", "dde [AddItem(Q:\\Quillmark\\Tollend.exe,Tollend)]",
            "dde [AddItem(Q:\\Quillmark\\Tollend.exe,Tollend)]"};
  }
  static Calls joined(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  testing_support::TestFolder root_;
  testing_support::EnvironmentScope environment_;
  RecordingSetupSystem system_;
  testing_support::FakeDialogView view_;
  // Declared after system_ and so destroyed before it: the behaviour keeps a reference to that
  // object.
  std::unique_ptr<SetupBehaviour> behaviour_;
};

TEST_F(SetupFlow, SilentFreshInstallFillsRegistersImportsAndMakesTheGroup) {
  // The folder ends in a backslash before the closing quote; the calls below show it trimmed to
  // Q:\Quillmark.
  run(L"/d=\"Q:\\Quillmark\\\" /silent");
  EXPECT_TRUE(view_.boxes.empty());
  EXPECT_EQ(view_.result, common::id_ok);
  EXPECT_EQ(behaviour_->exit_code(), 0);
  EXPECT_EQ(behaviour_->kind(), InstallKind::fresh);
  EXPECT_EQ(system_.calls, joined(joined(registrations(true), {"import Q:\\Quillmark\\registry.key",
                                                               "import Q:\\Quillmark\\dontload.reg",
                                                               "import Q:\\Quillmark\\install.reg"}),
                                  group()));
  const std::string& registry = system_.imported["registry.key"];
  // The registry file itself holds doubled backslashes, and the C++ literal doubles them once
  // more.
  EXPECT_NE(registry.find("\"dll_path\"=\"Q:\\\\Quillmark\\\\zarn_adm.dll\"\r\n"), std::string::npos);
  EXPECT_NE(system_.imported["install.reg"].find("[-HKEY_CURRENT_USER\\SOFTWARE\\Korvane\\Quillmark60]"),
            std::string::npos);
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(file_bytes(installed("testhash.cmd")).rfind("@echo off\r\nQ:\r\ncd \"Q:\\Quillmark\"\r\n", 0), 0u);
  EXPECT_NE(file_bytes(installed("uninstall.dat")).find("Q:\\Quillmark\\Valtrum.exe\r\n"), std::string::npos);
  for (const char* gone : {"registry.key", "registr2.key", "install.reg", "DdeCmd.txt"}) {
    EXPECT_FALSE(std::filesystem::exists(installed(gone))) << gone;
  }
  for (const char* folder : {"cert", "CryDir", "DeCryDir"}) EXPECT_TRUE(std::filesystem::is_directory(installed(folder)));
}

// What a previous installation and the command line make of the kind.
TEST_F(SetupFlow, KindsOverAPreviousInstallation) {
  system_.library = L"Q:\\Quillmark\\zarn_adm.dll";
  run(L"/silent");
  EXPECT_EQ(behaviour_->kind(), InstallKind::update_in_place);
  // An update in place imports neither registry.key nor registr2.key.
  EXPECT_EQ(system_.calls, joined(joined(registrations(true), {"import Q:\\Quillmark\\dontload.reg",
                                                               "import Q:\\Quillmark\\install.reg"}),
                                  group()));
  EXPECT_EQ(system_.imported["install.reg"].find("[-HKEY_CURRENT_USER"), std::string::npos);

  // The two folders differ only in case, and the comparison is letter for letter, so the second
  // counts as another folder.
  for (const auto& [line, kind] : {std::pair{L"/d=Q:\\Quillmark /silent", InstallKind::update_in_place},
                                   std::pair{L"/d=Q:\\QUILLMARK /silent", InstallKind::update_elsewhere}}) {
    view_ = {};
    system_.calls.clear();
    run(line);
    EXPECT_EQ(behaviour_->kind(), kind);
  }
  // Only the last run's calls are left. The extraction and four registrations take 0 to 4, so 5 is
  // the first import.
  EXPECT_EQ(system_.calls[5], "import Q:\\QUILLMARK\\registr2.key");
  // The added header ends its lines in LF, while the line taken from registry.key keeps its CR LF.
  EXPECT_EQ(system_.imported["registr2.key"].rfind(
                "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane\\Quillmark50]\n"
                "\"dll_path\"=\"Q:\\\\QUILLMARK\\\\zarn_adm.dll\"\r\n",
                0),
            0u);
}

TEST_F(SetupFlow, NoToThePreviousVersionWaitsThenInstallsFreshDeletingUserSettings) {
  system_.library = L"Q:\\Old\\zarn_adm.dll";
  // No declines the settings of the version in Q:\Old. Nothing starts until OK is clicked, and the
  // installation is then a fresh one.
  view_.box_answers = {common::id_no};
  run(L"");
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_NE(view_.boxes[0].text.find(L"\nQ:\\Old\n"), std::wstring::npos);
  EXPECT_EQ(view_.boxes[0].caption, wide(texts::caption_64));
  EXPECT_FALSE(view_.ended());
  EXPECT_TRUE(system_.calls.empty());
  view_.click(common::id_ok);
  EXPECT_EQ(behaviour_->kind(), InstallKind::fresh);
  EXPECT_NE(system_.imported["install.reg"].find("[-HKEY_CURRENT_USER"), std::string::npos);
  EXPECT_EQ(view_.boxes.back().text, wide(texts::installed));
  EXPECT_EQ(view_.boxes.back().caption, L"Ok");
}

TEST_F(SetupFlow, UnknownOptionShowsUsageAndInstallsNothing) {
  // One bad option spoils the whole line, even after a usable /d; exit code 2 tells this from a
  // failed installation's 1.
  run(L"/d=Q:\\Quillmark /x");
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].text, wide(texts::usage));
  EXPECT_EQ(view_.result, common::id_cancel);
  EXPECT_EQ(behaviour_->exit_code(), 2);
  EXPECT_TRUE(system_.calls.empty());
}

TEST_F(SetupFlow, RefusedFolderIsAnEmergencyExit) {
  // Refused for lacking a drive, for the bar and for being empty: /d="" does not fall back to the
  // default folder.
  for (const wchar_t* line : {L"/d=Quillmark", L"/d=\"Q:\\a|b\"", L"/d=\"\""}) {
    view_ = {};
    run(line);
    view_.click(common::id_ok);
    ASSERT_EQ(view_.boxes.size(), 1u);
    EXPECT_EQ(view_.boxes[0].text, wide(texts::emergency_exit));
    EXPECT_EQ(view_.result, common::id_cancel);
  }
  system_.programs_found = false;
  view_ = {};
  run(L"/silent");
  EXPECT_EQ(behaviour_->exit_code(), 1);
  // The calls are not cleared in this test, so this also shows that the refused folders above
  // started nothing.
  EXPECT_TRUE(system_.calls.empty());
}

TEST_F(SetupFlow, FilesThatCannotBeWrittenRestartTheShellOnceThenAskForARestart) {
  // Both extractions fail with 2: the first failure restarts Explorer and tries again, the second
  // asks about restarting the computer. After No there is no reboot, only the advice to repeat
  // later.
  system_.extract_results = {2, 2};
  view_.box_answers = {common::id_no};
  run(L"/d=Q:\\Quillmark");
  view_.click(common::id_ok);
  EXPECT_EQ(system_.calls, (Calls{"extract", "restart shell", "extract"}));
  ASSERT_EQ(view_.boxes.size(), 2u);
  EXPECT_EQ(view_.boxes[0].text, wide(texts::restart_and_repeat));
  EXPECT_EQ(view_.boxes[1].text, wide(texts::repeat_later));
  EXPECT_EQ(behaviour_->exit_code(), 1);

  // Silent, without a way to restart the shell: the restart at once.
  system_.calls.clear();
  system_.extract_results = {2};
  // Without a shell restart there is no second try, and a silent run does not ask before the
  // reboot.
  system_.shell_restartable = false;
  view_ = {};
  run(L"/silent");
  EXPECT_EQ(system_.calls, (Calls{"extract", "reboot"}));
  EXPECT_EQ(behaviour_->exit_code(), 1);

  system_.calls.clear();
  // Result 1, an unreadable archive, ends the run without a reboot.
  system_.extract_results = {1};
  view_ = {};
  run(L"/silent");
  EXPECT_EQ(system_.calls, Calls{"extract"});
  EXPECT_EQ(behaviour_->exit_code(), 1);
}

TEST_F(SetupFlow, FailedRegistrationStopsWithTheRightsMessage) {
  // The second registration fails, so the 64-bit libraries, the imports and the group are not
  // reached, and registry.key stays because its removal comes later.
  system_.server_exits[L"Caskel.dll"] = 5;
  run(L"/d=Q:\\Quillmark");
  view_.click(common::id_ok);
  EXPECT_EQ(system_.calls, (Calls{"extract", "register Q:\\Quillmark\\Lumeron.dll", "register Q:\\Quillmark\\Caskel.dll"}));
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].text, wide(texts::needs_rights));
  EXPECT_EQ(behaviour_->exit_code(), 1);
  EXPECT_TRUE(std::filesystem::exists(installed("registry.key")));
}

TEST_F(SetupFlow, ThirtyTwoBitSystemRegistersTwoLibraries) {
  system_.system_64 = false;
  run(L"/silent");
  EXPECT_EQ(behaviour_->caption(), wide(texts::caption));
  EXPECT_EQ(Calls(system_.calls.begin(), system_.calls.begin() + 4),
            (Calls{"extract", "register Q:\\Quillmark\\Lumeron.dll", "register Q:\\Quillmark\\Caskel.dll",
                   "import Q:\\Quillmark\\registry.key"}));
}

TEST_F(SetupFlow, ProgramManagerFailureIsShownAndTheInstallationCompletes) {
  // A refused group is reported but is no failure: the closing text still appears and the exit
  // code stays 0.
  system_.program_manager_answers = false;
  run(L"");
  view_.click(common::id_ok);
  ASSERT_EQ(view_.boxes.size(), 2u);
  EXPECT_EQ(view_.boxes[0].text, L"DDE Error");
  EXPECT_EQ(view_.boxes[0].caption, L"Error adding group and item.");
  EXPECT_EQ(view_.boxes[1].text, wide(texts::installed));
  EXPECT_EQ(behaviour_->exit_code(), 0);
}

TEST_F(SetupFlow, ReplacedFilesAskForARestartAtTheEnd) {
  system_.files_replaced = true;
  // The restart question takes the place of the usual closing text, hence a single box; Yes
  // reboots.
  view_.box_answers = {common::id_yes};
  run(L"");
  view_.click(common::id_ok);
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].text, wide(texts::restart_to_finish));
  EXPECT_EQ(system_.calls.back(), "reboot");

  system_.calls.clear();
  // files_replaced is still true, so the silent run reboots too, without asking.
  view_ = {};
  run(L"/silent");
  EXPECT_TRUE(view_.boxes.empty());
  EXPECT_EQ(system_.calls.back(), "reboot");
}

}  // namespace
}  // namespace installer
