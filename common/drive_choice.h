// Drive lists for the choice of the disk that holds the administrators'
// control value, and the check that a file lies on a removable disk.
#pragma once

#include <functional>
#include <string>

#include "common/dialog_view.h"
#include "platform/drives.h"

namespace common {

using DriveTypeOf = std::function<platform::DriveType(wchar_t letter)>;

inline constexpr const wchar_t drive_not_found[] = L"Не найдено";

// Fills the combo with "X:\<file>" (the bare root without a file name) for
// each drive, only the removable ones when asked; keeps the drive that was
// selected when it is listed again, else selects the last. 0 when a drive
// was listed; 1, with the single item `none_text` selected, when none.
int FillDriveCombo(DialogView& view, int combo, bool removable_only, const wchar_t* file_name,
                   const DriveTypeOf& drive_type = platform::drive_type, const wchar_t* none_text = drive_not_found);

// The selected drive's index (0 for A), or -1 when nothing is selected or
// the list holds fewer than two items.
int GetSelectedDrive(DialogView& view, int combo);

// 0 when the file opens and lies on a removable drive; else 1 after a box.
int CheckRemovableMedia(platform::WindowHandle owner, const std::wstring& path,
                        const DriveTypeOf& drive_type = platform::drive_type);

}  // namespace common
