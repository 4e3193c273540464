// Driving a dialog that runs modally on the test's main thread from a
// second thread: find its window (polling, with a deadline), read its
// controls, post it messages, and take its picture for the run's artifacts.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace winui_test {

// A visible dialog window of this process, the caption equal when given;
// null when none came within the time.
HWND wait_for_dialog(const wchar_t* caption = nullptr, unsigned timeout_ms = 20000, HWND other_than = nullptr);

// Polls until the condition holds or the time is out; whether it held.
bool wait_until(const std::function<bool()>& condition, unsigned timeout_ms = 10000);

std::wstring control_text(HWND dialog, int control);
std::vector<std::wstring> list_items(HWND dialog, int control);  // list box or combo box
void post_click(HWND dialog, int control);
void post_notice(HWND dialog, int control, int code);

// Saves the window's picture as <artifacts>/<name>.png with ImageMagick's
// import (started through Wine's Z: drive); true when the file was made.
bool screenshot(HWND window, const std::string& name);

// Runs the driver on its own thread for the life of the object; a driver
// that fails leaves no dialog open (every dialog of the process is told to
// cancel when the driver returns false).
class DialogDriver {
 public:
  explicit DialogDriver(std::function<bool()> driver);
  ~DialogDriver();
  // Waits for the driver to return; whether it succeeded.
  bool finish();

 private:
  bool succeeded_ = false;
  std::thread thread_;
};

}  // namespace winui_test
