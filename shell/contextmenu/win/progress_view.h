// The run's progress dialog (resource 130) over the dialog layer's
// progress dialog, and the owner window enabled and disabled by posted
// WM_ENABLE.
#pragma once

#include <windows.h>

#include <memory>

#include "shell/contextmenu/command_run.h"
#include "winui/progress_dialog.h"

namespace contextmenu {

class ProgressView : public RunView {
 public:
  explicit ProgressView(HWND owner);
  ~ProgressView() override;

  void enable_owner(bool on) override;
  bool create() override;
  platform::WindowHandle window() override;
  void show(int count) override;
  void progress(const std::wstring& text, const std::wstring& path) override;
  void pump() override;
  void wait(const std::function<bool()>& done) override;
  bool cancelled() override;
  void destroy() override;

 private:
  HWND owner_;
  std::unique_ptr<winui::ProgressDialog> dialog_;
};

}  // namespace contextmenu
