/*
 * Offers key-file paths on removable drives, reads back the one selected or typed, and lets the
 * user pick the folder for public keys. The drive list can hold a notice in place of a path, so
 * ReadKeyLocation compares its result with that notice before returning it. ChooseKeyFolder finds
 * out whether a folder is usable by creating a file there.
 */
#include "apps/keygen/key_location.h"

#include <cstdio>

#include "apps/keygen/ferrow_parameters.h"
#include "base/work_file_names.h"
#include "platform/codepage.h"
#include "platform/file_system.h"

namespace keygen {
namespace {

constexpr std::size_t typed_location_max = 100;

std::wstring key_file_name(const std::wstring& identifier) { return L"sign_" + identifier.substr(0, 8) + L".key"; }

// Whether the folder takes a new file: one made exclusively under a name no
// file has, then deleted. A user's file is never opened.
bool folder_takes_files(const std::wstring& folder) {
  // Starting from the clock makes a clash with a name left by an earlier probe unlikely.
  const std::uint32_t start = platform::time_stamp_low();
  for (std::uint32_t i = 0; i < work_file_name_tries; ++i) {
    const std::wstring name = work_file_name_at(folder, L"zarnprobe", start + i);
    if (std::FILE* file = platform::create_new_file(name)) {
      std::fclose(file);
      platform::delete_file(name);
      return true;
    }
    // Creation failed and nothing has that name, so the folder itself refuses files and more tries
    // are pointless. If the name exists, it was a clash and the next number is tried.
    if (!platform::path_exists(name)) return false;
  }
  return false;
}

}  // namespace

void FillKeyDriveList(common::DialogView& view, int list, const std::wstring& identifier,
                      const common::DriveTypeOf& drive_type) {
  const std::wstring file = key_file_name(identifier);
  common::FillDriveCombo(view, list, true, file.c_str(), drive_type, no_removable_drive);
}

std::optional<std::wstring> ReadKeyLocation(common::DialogView& view, int list, const std::wstring& identifier,
                                            const common::DriveTypeOf& drive_type) {
  const int selected = view.selection(list);
  std::wstring location;
  // With a single item the box's own text is read first, so a path typed over that item is used.
  if (selected >= 0 && view.item_count(list) >= 2) {
    location = view.item_text(list, selected);
  } else {
    // A drop-down list's text is its selected item's unless the user typed.
    location = view.text(list).substr(0, typed_location_max);
    if (location.empty() && selected >= 0) location = view.item_text(list, selected);
  }
  if (location == no_removable_drive) {
    view.message_box(L"Путь к файлу закрытого ключа не выбран! Повторите ввод", L"Выберите расположение",
                     platform::MessageIcon::error);
    FillKeyDriveList(view, list, identifier, drive_type);
    return std::nullopt;
  }
  return location;
}

bool create_folders(const std::wstring& path) {
  // Makes the parents from the left, passing over a leading separator and a drive root: "C:\a\b"
  // makes "C:\a", then the whole path. Results for parents are ignored; the last folder decides
  // the return value.
  for (std::size_t i = path.find_first_of(L"\\/"); i != std::wstring::npos; i = path.find_first_of(L"\\/", i + 1))
    if (i > 0 && path[i - 1] != L':') platform::make_folder(path.substr(0, i));
  return platform::make_folder(path);
}

void ChooseKeyFolder(common::DialogView& view, int field) {
  const std::wstring previous = view.text(field);
  const std::optional<std::wstring> chosen = view.pick_folder(L"Выберите папку для записи ключа");
  if (!chosen) return;
  // Shown before the probe, so the new path stays in the field on success and on Yes; `previous`
  // had to be read earlier for No.
  view.set_text(field, *chosen);
  if (folder_takes_files(*chosen)) return;
  if (view.message_box(L"Директория не существует, хотите создать директорию?", L"Ошибка",
                       platform::MessageIcon::none, platform::MessageButtons::yes_no) == common::id_yes)
    create_folders(*chosen);
  else
    view.set_text(field, previous);
}

void SaveLastDirectory(platform::WindowHandle owner, FerrowState& state, const std::wstring& folder) {
  state.settings.last_dir = platform::from_wide(folder, platform::CodePage::utf8);
  WriteFerrowParameter(owner, "last_dir", state.settings.last_dir);
}

}  // namespace keygen
