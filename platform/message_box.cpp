#include "platform/message_box.h"

#include <cstdio>
#include <utility>

#include "platform/codepage.h"
#include "platform/lock.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {
namespace {

Lock& hook_lock() {
  static Lock lock;
  return lock;
}

MessageBoxHook& installed_hook() {
  static MessageBoxHook hook;
  return hook;
}

#ifdef _WIN32
UINT style_of(const MessageBoxCall& call) {
  UINT style = call.buttons == MessageButtons::ok_cancel ? MB_OKCANCEL
               : call.buttons == MessageButtons::yes_no  ? MB_YESNO
                                                         : MB_OK;
  switch (call.icon) {
    case MessageIcon::error: style |= MB_ICONERROR; break;
    case MessageIcon::warning: style |= MB_ICONWARNING; break;
    case MessageIcon::information: style |= MB_ICONINFORMATION; break;
    case MessageIcon::question: style |= MB_ICONQUESTION; break;
    case MessageIcon::none: break;
  }
  return style;
}
#endif

}  // namespace

int message_box(const MessageBoxCall& call) {
  MessageBoxHook hook;
  {
    LockGuard guard(hook_lock());
    hook = installed_hook();
  }
  if (hook) return hook(call);
#ifdef _WIN32
  return MessageBoxW(static_cast<HWND>(call.owner), to_wide(call.text, CodePage::utf8).c_str(),
                     to_wide(call.caption, CodePage::utf8).c_str(), style_of(call));
#else
  std::fprintf(stderr, "[%s] %s\n", call.caption.c_str(), call.text.c_str());
  return call.buttons == MessageButtons::yes_no ? answer_yes : answer_ok;
#endif
}

MessageBoxHook set_message_box_hook(MessageBoxHook hook) {
  LockGuard guard(hook_lock());
  std::swap(installed_hook(), hook);
  return hook;
}

}  // namespace platform
