/*
 * Lists drives in a combo box, reads back which one is selected, and checks that a file lies on a
 * removable disk. Filling the combo first asks GetSelectedDrive for the current choice, so a
 * refill with another filter can keep it. The combo's item texts are the only state: the drive is
 * read from an item's first letter. Drive types come through a callable the caller may replace,
 * and results are 0 for success and 1 for failure.
 */
#include "common/drive_choice.h"

#include <cstdio>

#include "platform/codepage.h"
#include "platform/file.h"

namespace common {
namespace {

std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

void error_box(platform::WindowHandle owner, const std::string& text, const char* caption) {
  platform::MessageBoxCall call;
  call.owner = owner;
  call.text = text;
  call.caption = caption;
  call.icon = platform::MessageIcon::error;
  platform::message_box(call);
}

}  // namespace

int FillDriveCombo(DialogView& view, int combo, bool removable_only, const wchar_t* file_name,
                   const DriveTypeOf& drive_type, const wchar_t* none_text) {
  // Must run before the items are cleared, since the drive is read from the old items' text. On a
  // first fill it is -1, which matches no letter below.
  const int remembered = GetSelectedDrive(view, combo);
  view.clear_items(combo);
  int remembered_item = -1, last_item = -1;
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    const platform::DriveType type = drive_type(letter);
    if (type == platform::DriveType::none) continue;
    if (removable_only && type != platform::DriveType::removable) continue;
    // Letters come in order, so each item lands last even in a sorted combo.
    last_item = view.add_item(combo, std::wstring(1, letter) + L":\\" + (file_name ? file_name : L""));
    // Compared by letter and not by position, because the filter shifts positions: with D:
    // selected the index is 3, wherever D: now lands.
    if (letter - L'A' == remembered) remembered_item = last_item;
  }
  // The placeholder is added only when no drive passed the filter, so the combo is not left empty.
  if (last_item < 0) {
    view.select(combo, view.add_item(combo, none_text));
    return 1;
  }
  view.select(combo, remembered_item >= 0 ? remembered_item : last_item);
  return 0;
}

int GetSelectedDrive(DialogView& view, int combo) {
  const int selected = view.selection(combo);
  // A one-item list may hold just the placeholder, so it counts as no choice even when the item is
  // a real drive.
  if (selected < 0 || view.item_count(combo) < 2) return -1;
  const std::wstring item = view.item_text(combo, selected);
  if (item.empty() || item[0] < L'A' || item[0] > L'Z') return -1;
  return item[0] - L'A';
}

int CheckRemovableMedia(platform::WindowHandle owner, const std::wstring& path, const DriveTypeOf& drive_type) {
  // Opening for reading proves the file is there before the drive is examined, so a missing file
  // gets its own message.
  std::FILE* file = platform::open_file(path, "rb");
  if (file == nullptr) {
    const std::string name = utf8(path);
    error_box(owner,
              "Файл " + name +
                  " не найден на съемном носителе!\n\nПроверьте наличие съемного носителя (дискета, "
                  "флеш–накопитель) в компьютере\nи наличие файла " +
                  name + " на съемном носителе",
              "Ошибка доступа к файлу");
    return 1;
  }
  std::fclose(file);
  // Only a path shaped "X:\name" has a drive letter to ask about; relative and network paths, and
  // a bare root of three characters, fall through to the error box.
  if (path.size() > 3 && path[1] == L':' && path[2] == L'\\' &&
      drive_type(path[0]) == platform::DriveType::removable)
    return 0;
  error_box(owner,
            "Файл " + utf8(path) +
                " должен лежать на съемном носителе!\n\nПеренесите файл на съемный носитель (дискета, "
                "флеш–накопитель) и измените настройки Quillmark",
            "Ошибка файла");
  return 1;
}

}  // namespace common
