// Message boxes: MessageBoxW on Windows; standard error elsewhere. Tests
// install a hook that sees every box and gives its answer, on every system.
#pragma once

#include <functional>
#include <string>

namespace platform {

// An owner window (an HWND on Windows); null for a box without owner.
using WindowHandle = void*;

enum class MessageIcon { none, error, warning, information, question };
enum class MessageButtons { ok, ok_cancel, yes_no, yes_no_cancel };

// The button a box was closed with (the Windows IDOK... values).
enum MessageAnswer : int { answer_ok = 1, answer_cancel = 2, answer_yes = 6, answer_no = 7 };

struct MessageBoxCall {
  WindowHandle owner = nullptr;
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  MessageIcon icon = MessageIcon::none;
  MessageButtons buttons = MessageButtons::ok;
};

using MessageBoxHook = std::function<int(const MessageBoxCall&)>;

// Shows the box (or hands it to the hook) and returns the answer. Without a
// window system (Linux) the text goes to standard error and the answer is
// the first button's.
int message_box(const MessageBoxCall& call);

// The scripted mode, for tests of whole processes on every system: when no
// hook is installed and ZARN_MESSAGE_BOX_LOG names a file, each box is
// appended to it as one UTF-8 line, "caption<TAB>icon<TAB>text" with the
// text's line ends written as "\\n" (icon: none, error, warning,
// information, question), and nothing is shown. Boxes with Yes and No take
// their answers in turn from the letters of ZARN_MESSAGE_BOX_ANSWERS ('y',
// 'n', or 'c' for Cancel where the box has it); every other box, and one
// past the letters, gets its first button.
// Installs a hook (an empty one removes it); returns the previous one.
MessageBoxHook set_message_box_hook(MessageBoxHook hook);

}  // namespace platform
