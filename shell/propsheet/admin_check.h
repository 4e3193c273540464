// Before the signatures page lists anything: the administrators' base must
// still have the control value registered for it (on a tablet, the token
// or in a "hash.adm" the user picks), and the selected base must carry a
// true signature of an administrator whose key is in that base. Every
// failure shows its box and writes its log line.
#pragma once

#include <functional>
#include <string>

#include "common/dialog_view.h"
#include "shell/propsheet/check_settings.h"
#include "shell/propsheet/crypto_libraries.h"

namespace propsheet {

constexpr std::size_t check_text_limit = 1000;
constexpr int result_mismatch = 46;
constexpr int result_check_failed = 39;

// What the check needs of its host: the owner of its boxes and a modal run
// of the shared dialogs (the tablet wait 129, the drive chooser 135) from
// the extension's resources; the dialog's end (IDOK, IDCANCEL) or 0.
struct CheckHost {
  platform::WindowHandle owner = nullptr;
  std::function<int(int dialog, common::DialogBehaviour& behaviour)> run_dialog;
};

// 0 when the stored value equals a value computed from `publman`;
// result_mismatch when it does not; otherwise the failing call's code, or
// result_check_failed.
int CheckAdminControlValue(const CheckHost& host, const Libraries& libraries, const CheckSettings& settings);

// 0 when both checks pass (or check_signdat is clear; in CMS mode only the
// control value is checked); otherwise the failing result (39 when there is
// none) and a text of at most check_text_limit bytes for the page.
int CheckAdminSignature(const CheckHost& host, const Libraries& libraries, const CheckSettings& settings,
                        const std::string& selected_base, std::string& text);

}  // namespace propsheet
