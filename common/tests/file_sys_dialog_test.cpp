// The drive chooser over drive tables the test gives.
#include <gtest/gtest.h>

#include <map>

#include "common/file_sys_dialog.h"
#include "testing/fake_dialog_view.h"

namespace {

using common::CFileSysDialog;
using platform::DriveType;
using testing_support::FakeDialogView;

using Drives = std::map<wchar_t, DriveType>;

// Turns a map into the lookup that the chooser asks about letters. A letter missing from the map
// is reported as no drive. The lambda holds its own copy of the map, so it outlives the argument.
common::DriveTypeOf table(Drives drives) {
  return [drives](wchar_t letter) {
    const auto it = drives.find(letter);
    return it == drives.end() ? DriveType::none : it->second;
  };
}

// Runs the dialog as part of its construction, so a test starts with a filled dialog that is still
// open and waiting for clicks. The ids of the check box and the list come from the form, which
// lets one test body serve both forms.
struct Chooser {
  FakeDialogView view;
  CFileSysDialog dialog;
  int check, combo;
  Chooser(const common::FileSysForm& form, Drives drives)
      : dialog(form, table(std::move(drives))), check(form.removable_check), combo(form.combo) {
    view.run(dialog);
  }
  const std::vector<std::wstring>& items() { return view.controls[combo].items; }
};

const Drives three{{L'A', DriveType::removable}, {L'C', DriveType::fixed}, {L'E', DriveType::removable}};

TEST(FileSysDialog, RemovableDrivesFirstAndTheLastSelected) {
  for (const common::FileSysForm& form : {common::settings_file_sys, common::propsheet_file_sys}) {
    Chooser chooser(form, three);
    EXPECT_TRUE(chooser.view.checked(chooser.check));
    EXPECT_EQ(chooser.items(), (std::vector<std::wstring>{L"A:\\hash.adm", L"E:\\hash.adm"}));
    // Index 1 is the last of the two drives, E.
    EXPECT_EQ(chooser.view.selection(chooser.combo), 1);
    // Until OK is clicked the path holds a text that says no file is set, even though the list
    // already has a selection.
    EXPECT_EQ(chooser.dialog.path, L"файл не задан");
    chooser.view.click(common::id_ok);
    EXPECT_EQ(*chooser.view.result, common::id_ok);
    EXPECT_EQ(chooser.dialog.path, L"E:\\hash.adm");
  }
}

TEST(FileSysDialog, TheCheckBoxRefillsAndKeepsTheChosenDrive) {
  Chooser chooser(common::settings_file_sys, three);
  chooser.view.select(chooser.combo, 0);
  // The fake's click reports the event without toggling the box, so the new state must be set
  // first.
  chooser.view.set_checked(chooser.check, false);
  chooser.view.click(chooser.check);
  EXPECT_FALSE(chooser.dialog.removable_only);
  EXPECT_EQ(chooser.items(), (std::vector<std::wstring>{L"A:\\hash.adm", L"C:\\hash.adm", L"E:\\hash.adm"}));
  // A is at index 0 in both lists. Had the refill gone back to its default, the last drive would
  // be selected, at index 2.
  EXPECT_EQ(chooser.view.selection(chooser.combo), 0);

  // A drive that the filter drops gives way to the last one listed.
  chooser.view.select(chooser.combo, 1);
  chooser.view.set_checked(chooser.check, true);
  chooser.view.click(chooser.check);
  EXPECT_EQ(chooser.items(), (std::vector<std::wstring>{L"A:\\hash.adm", L"E:\\hash.adm"}));
  EXPECT_EQ(chooser.view.selection(chooser.combo), 1);
}

TEST(FileSysDialog, NoRemovableDriveGivesNotFoundAsThePath) {
  Chooser chooser(common::propsheet_file_sys, {{L'C', DriveType::fixed}});
  EXPECT_EQ(chooser.items(), std::vector<std::wstring>{L"Не найдено"});
  EXPECT_EQ(chooser.view.selection(chooser.combo), 0);
  chooser.view.click(common::id_ok);
  // The notice in the list is passed on as if it were a path, so whoever uses the result has to
  // expect this text.
  EXPECT_EQ(chooser.dialog.path, L"Не найдено");
}

TEST(FileSysDialog, WithOneItemTheWindowTextIsTheResult) {
  Chooser chooser(common::settings_file_sys, {{L'A', DriveType::removable}});
  EXPECT_EQ(chooser.items(), std::vector<std::wstring>{L"A:\\hash.adm"});
  // The text edited while the item stays selected.
  chooser.view.set_text(chooser.combo, L"A:\\keys\\hash.adm");
  EXPECT_EQ(chooser.view.selection(chooser.combo), 0);
  chooser.view.click(common::id_ok);
  // The window text wins over the selected item, which still reads "A:\hash.adm".
  EXPECT_EQ(chooser.dialog.path, L"A:\\keys\\hash.adm");
}

TEST(FileSysDialog, ATypedPathOver100CharactersIsRefusedNotCut) {
  Chooser chooser(common::settings_file_sys, three);
  // "D:\" and 98 letters make 101 characters, one too many. The Cyrillic letters count as one
  // each, so the limit is in characters and not in UTF-8 bytes.
  chooser.view.type(chooser.combo, L"D:\\" + std::wstring(98, L'к'));
  chooser.view.click(common::id_ok);
  // The refusal keeps the dialog open and the path as it was, so the user can correct the text and
  // click OK again.
  EXPECT_FALSE(chooser.view.ended());
  ASSERT_EQ(chooser.view.boxes.size(), 1u);
  EXPECT_EQ(chooser.view.boxes[0].caption, L"Ошибка");
  EXPECT_EQ(chooser.dialog.path, L"файл не задан");

  // 3 and 97 make exactly 100, which is accepted.
  chooser.view.type(chooser.combo, L"D:\\" + std::wstring(97, L'к'));
  chooser.view.click(common::id_ok);
  EXPECT_EQ(chooser.dialog.path, L"D:\\" + std::wstring(97, L'к'));
}

TEST(FileSysDialog, CancelLeavesThePathUnset) {
  Chooser chooser(common::settings_file_sys, three);
  chooser.view.click(common::id_cancel);
  EXPECT_EQ(*chooser.view.result, common::id_cancel);
  EXPECT_EQ(chooser.dialog.path, L"файл не задан");
}

TEST(FillDriveCombo, BareRootsWithoutAFileNameAndTheSelectedDrive) {
  FakeDialogView view;
  // Without a file name the items are bare roots, and all drive types are listed because the
  // filter is off.
  EXPECT_EQ(common::FillDriveCombo(view, 5, false, nullptr, table(three)), 0);
  EXPECT_EQ(view.controls[5].items, (std::vector<std::wstring>{L"A:\\", L"C:\\", L"E:\\"}));
  // The result is the letter's distance from A: the last drive, E, is selected after the fill and
  // gives 4, and C gives 2 below.
  EXPECT_EQ(common::GetSelectedDrive(view, 5), 4);
  view.select(5, 1);
  EXPECT_EQ(common::GetSelectedDrive(view, 5), 2);
  view.select(5, -1);
  EXPECT_EQ(common::GetSelectedDrive(view, 5), -1);
  // No drive at all makes the fill return 1.
  EXPECT_EQ(common::FillDriveCombo(view, 5, true, nullptr, table({})), 1);
  EXPECT_EQ(common::GetSelectedDrive(view, 5), -1);  // one item only
}

}  // namespace
