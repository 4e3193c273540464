// Where the keys go: the removable drives offered for the private key, the
// location read back from that list, and the public-key folder chosen and
// remembered.
#pragma once

#include <optional>
#include <string>

#include "apps/keygen/ferrow_state.h"
#include "common/dialog_view.h"
#include "common/drive_choice.h"

namespace keygen {

inline constexpr wchar_t no_removable_drive[] = L"Съемный носитель не найден";

// "X:\sign_<first 8 characters of the identifier>.key" for each removable
// drive; keeps the selected drive, else selects the last; the single item
// no_removable_drive when none.
void FillKeyDriveList(common::DialogView& view, int list, const std::wstring& identifier,
                      const common::DriveTypeOf& drive_type = platform::drive_type);

// The private-key file path chosen in the list; nothing, after the box and
// with the list refilled, when no removable drive was found.
std::optional<std::wstring> ReadKeyLocation(common::DialogView& view, int list, const std::wstring& identifier,
                                            const common::DriveTypeOf& drive_type = platform::drive_type);

// The folder button: the folder browser (nothing more when cancelled), then a probe that the folder
// takes a new file (made exclusively under a name of its own and deleted
// at once); when it does not, the offer to create the folder (No puts the
// previous folder back). `field` is the page's folder edit.
void ChooseKeyFolder(common::DialogView& view, int field);

// The public-key folder becomes the program's and the user's setting.
void SaveLastDirectory(platform::WindowHandle owner, FerrowState& state, const std::wstring& folder);

// Creates every folder of `path` in turn; false when the last cannot be made.
bool create_folders(const std::wstring& path);

}  // namespace keygen
