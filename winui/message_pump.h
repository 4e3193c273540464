// Keeping a thread's windows alive while it waits for work done elsewhere:
// messages are pumped in slices, never blocking past a slice.
#pragma once

#include <windows.h>

#include <functional>

namespace winui {

inline constexpr unsigned pump_slice_ms = 200;

// Handles the messages waiting for this thread (modeless dialogs' keys
// included) for at most `slice_ms`; returns at once when none waits. False
// when WM_QUIT was met (it is posted again for the outer loop).
bool pump_messages(unsigned slice_ms = pump_slice_ms);

// Pumps until `done` holds, sleeping in the system's wait for a message or
// a slice between checks, so that workers' posts and the user's clicks are
// served at once. False when WM_QUIT came first.
bool pump_until(const std::function<bool()>& done, unsigned slice_ms = pump_slice_ms);

}  // namespace winui
