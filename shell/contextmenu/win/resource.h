// Identifiers of the context-menu extension's resources.
#pragma once

#include "../key_dialog_ids.rh"

#define IDB_MENU_BITMAP 129
#define IDD_PROGRESS 130
#define IDC_PROGRESS_BAR 1000
#define IDC_PROGRESS_TEXT 1037
#define IDC_CURRENT_FILE 1039
