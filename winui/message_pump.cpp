/*
 * Empties the calling thread's message queue in slices of limited time. pump_until alternates such
 * a slice with a wait that ends at new input or after slice_ms, and tests done around both.
 */
#include "winui/message_pump.h"

#include "winui/dialog.h"

namespace winui {

bool pump_messages(unsigned slice_ms) {
  const ULONGLONG start = GetTickCount64();
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    if (GetTickCount64() - start >= slice_ms) break;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) break;
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    if (is_modeless_dialog_message(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

bool pump_until(const std::function<bool()>& done, unsigned slice_ms) {
  while (!done()) {
    if (!pump_messages(slice_ms)) return false;
    // The messages just handled may have made done true; without this test the wait could last a
    // whole slice.
    if (done()) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, slice_ms, QS_ALLINPUT);
  }
  return true;
}

}  // namespace winui
