// The key drive list (removable drives only, the selected letter kept, the
// refusal when there is none), the location read back, the folder probe
// that never touches a user's file, and remembering the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "apps/keygen/key_location.h"
#include "common/registry_params.h"
#include "platform/codepage.h"
#include "testing/fake_dialog_view.h"
#include "testing/settings_registry.h"

namespace {

using testing_support::FakeDialogView;
constexpr int list = 1053;
constexpr int field = 1008;

// Captures the table by value, so the returned lookup outlives the argument; a letter missing from
// the table reports no drive.
common::DriveTypeOf drives(std::map<wchar_t, platform::DriveType> table) {
  return [table](wchar_t letter) {
    const auto found = table.find(letter);
    return found == table.end() ? platform::DriveType::none : found->second;
  };
}

// Each removable drive gives a row with a file named after the identifier's first eight
// characters, or all of it when shorter, as with 0042. The fixed C: is left out. With no earlier
// choice the selection is the second row, E:.
TEST(KeyDriveList, RemovableDrivesWithTheIdentifiersFileAndTheLetterKept) {
  const auto three = drives({{L'A', platform::DriveType::removable},
                             {L'C', platform::DriveType::fixed},
                             {L'E', platform::DriveType::removable}});
  FakeDialogView view;
  keygen::FillKeyDriveList(view, list, L"ABCDEF01sИванов", three);
  EXPECT_EQ(view.controls[list].items,
            (std::vector<std::wstring>{L"A:\\sign_ABCDEF01.key", L"E:\\sign_ABCDEF01.key"}));
  EXPECT_EQ(view.controls[list].selection, 1);
  // Moves off the default, so that selection 0 after the refill shows the choice kept, not the
  // default made again.
  view.choose(list, 0);
  keygen::FillKeyDriveList(view, list, L"0042", three);
  EXPECT_EQ(view.controls[list].items, (std::vector<std::wstring>{L"A:\\sign_0042.key", L"E:\\sign_0042.key"}));
  EXPECT_EQ(view.controls[list].selection, 0);
  EXPECT_EQ(keygen::ReadKeyLocation(view, list, L"0042", three).value_or(L"refused"), L"A:\\sign_0042.key");

  // Typed over: the text as typed, at most 100 characters.
  view.type(list, L"f:\\keys\\" + std::wstring(200, L'k'));
  // Typed text of 8 + 200 characters is cut to 100; its drive F: is not in the table, yet no box
  // appears.
  EXPECT_EQ(keygen::ReadKeyLocation(view, list, L"0042", three).value_or(L"refused").size(), 100u);
  EXPECT_TRUE(view.boxes.empty());
}

// The notice takes a row and the selection just as a drive would, so ReadKeyLocation has to tell
// it from a path: it returns nothing and shows one error box.
TEST(KeyDriveList, NoRemovableDriveIsRefused) {
  const auto fixed_only = drives({{L'C', platform::DriveType::fixed}});
  FakeDialogView view;
  keygen::FillKeyDriveList(view, list, L"X", fixed_only);
  EXPECT_EQ(view.controls[list].items, (std::vector<std::wstring>{L"Съемный носитель не найден"}));
  EXPECT_EQ(view.controls[list].selection, 0);
  EXPECT_FALSE(keygen::ReadKeyLocation(view, list, L"X", fixed_only).has_value());
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, L"Путь к файлу закрытого ключа не выбран! Повторите ввод");
  EXPECT_EQ(view.boxes[0].caption, L"Выберите расположение");
  EXPECT_EQ(view.boxes[0].icon, platform::MessageIcon::error);
}

TEST(KeyDriveList, TheSystemsDrivesThroughTheirSetting) {
  testing_support::TestFolder folder("keygen-drives");
  testing_support::EnvironmentScope environment;
#ifndef _WIN32
  // Overwrites the variable of each letter first, so a drive set where the tests run adds no row.
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter)
    environment.set(("ZARN_DRIVE_" + std::string(1, static_cast<char>(letter))).c_str(), L"");
  // The prefix makes B: removable; D:, a bare folder, is not listed.
  environment.set("ZARN_DRIVE_B", L"removable:" + folder.wide());
  environment.set("ZARN_DRIVE_D", folder.wide());
  FakeDialogView view;
  keygen::FillKeyDriveList(view, list, L"ABCDEFGHIJ");
  EXPECT_EQ(view.controls[list].items, (std::vector<std::wstring>{L"B:\\sign_ABCDEFGH.key"}));
#else
  GTEST_SKIP() << "the system's drives";
#endif
}

class KeyFolder : public ::testing::Test {
 protected:
  testing_support::TestFolder folder_{"keygen-folder"};
  std::wstring wide(const std::string& name) const { return (folder_ / name).wstring(); }
  // Counts only regular files directly in the folder; subfolders and what they hold are left out.
  std::size_t files_in(const std::filesystem::path& at) const {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(at)) count += entry.is_regular_file() ? 1 : 0;
    return count;
  }
};

TEST_F(KeyFolder, TheProbeLeavesAUsersFilesAlone) {
  // The temporary stream is destroyed at the end of the statement, so the text is written out
  // before the probe runs.
  std::ofstream(folder_ / "temptemp.tmp") << "the user's own";
  FakeDialogView view;
  view.picked_folder = folder_.wide();
  keygen::ChooseKeyFolder(view, field);
  EXPECT_EQ(view.controls[field].text, folder_.wide());
  EXPECT_TRUE(view.boxes.empty());
  std::ifstream kept(folder_ / "temptemp.tmp");
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "the user's own");
  // One file means the probe left nothing of its own beside the user's.
  EXPECT_EQ(files_in(folder_), 1u);
}

TEST_F(KeyFolder, AMissingFolderIsMadeOrTheOldOneComesBack) {
  FakeDialogView view;
  view.controls[field].text = L"old";
  // Three levels are missing, so the answer yes must create new, keys and pub.
  view.picked_folder = wide("new") + L"\\keys\\pub";
  view.box_answers = {common::id_no};
  keygen::ChooseKeyFolder(view, field);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, L"Директория не существует, хотите создать директорию?");
  EXPECT_EQ(view.boxes[0].buttons, platform::MessageButtons::yes_no);
  EXPECT_EQ(view.controls[field].text, L"old");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "new"));

  view.box_answers = {common::id_yes};
  keygen::ChooseKeyFolder(view, field);
  EXPECT_EQ(view.controls[field].text, wide("new") + L"\\keys\\pub");
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "new" / "keys" / "pub"));
  // The probe's file must be gone from a newly made folder as well.
  EXPECT_EQ(files_in(folder_ / "new" / "keys" / "pub"), 0u);

  // Cancelled: nothing changes, nothing is probed.
  view.picked_folder.reset();
  keygen::ChooseKeyFolder(view, field);
  // The two boxes are the questions of the first two calls; the cancelled one adds none.
  EXPECT_EQ(view.boxes.size(), 2u);
}

TEST_F(KeyFolder, TheLastFolderIsRememberedForTheUser) {
  testing_support::SettingsRegistry registry(folder_.path());
  keygen::FerrowState state;
  keygen::SaveLastDirectory(nullptr, state, L"c:\\публ\\");
  // The state keeps the path as a narrow string, the registry as a wide one; both must hold the
  // final backslash.
  EXPECT_EQ(state.settings.last_dir, "c:\\публ\\");
  std::wstring text;
  ASSERT_TRUE(platform::registry_read_string(platform::RegistryRoot::current_user, L"SOFTWARE\\Korvane\\Quillmark60",
                                             L"pathLastDirectoryForPKey", text, common::ree_view()));
  EXPECT_EQ(text, L"c:\\публ\\");
}

}  // namespace
