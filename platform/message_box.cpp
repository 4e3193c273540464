#include "platform/message_box.h"

#include <cstdio>
#include <utility>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_system.h"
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

const char* icon_name(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::error: return "error";
    case MessageIcon::warning: return "warning";
    case MessageIcon::information: return "information";
    case MessageIcon::question: return "question";
    case MessageIcon::none: break;
  }
  return "none";
}

bool has_yes(const MessageBoxCall& call) {
  return call.buttons == MessageButtons::yes_no || call.buttons == MessageButtons::yes_no_cancel;
}

int first_button(const MessageBoxCall& call) { return has_yes(call) ? answer_yes : answer_ok; }

// The scripted mode; false when it is not in force.
bool scripted_box(const MessageBoxCall& call, int& answer) {
  const std::wstring log_path = environment("ZARN_MESSAGE_BOX_LOG");
  if (log_path.empty()) return false;
  std::string line = call.caption + "\t" + icon_name(call.icon) + "\t";
  for (char c : call.text) line += c == '\n' ? std::string("\\n") : std::string(1, c);
  line += "\n";
  if (std::FILE* log = open_file(log_path, "ab")) {
    write_all(log, line.data(), line.size());
    std::fclose(log);
  }
  answer = first_button(call);
  if (has_yes(call)) {
    static Lock turn_lock;
    static std::size_t turn = 0;
    LockGuard guard(turn_lock);
    const std::wstring answers = environment("ZARN_MESSAGE_BOX_ANSWERS");
    if (turn < answers.size()) {
      const wchar_t letter = answers[turn];
      answer = letter == L'n' || letter == L'N' ? answer_no : answer_yes;
      if ((letter == L'c' || letter == L'C') && call.buttons == MessageButtons::yes_no_cancel) answer = answer_cancel;
    }
    ++turn;
  }
  return true;
}

#ifdef _WIN32
UINT style_of(const MessageBoxCall& call) {
  UINT style = call.buttons == MessageButtons::ok_cancel ? MB_OKCANCEL
               : call.buttons == MessageButtons::yes_no  ? MB_YESNO
               : call.buttons == MessageButtons::yes_no_cancel ? MB_YESNOCANCEL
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
  int answer = 0;
  if (scripted_box(call, answer)) return answer;
#ifdef _WIN32
  return MessageBoxW(static_cast<HWND>(call.owner), to_wide(call.text, CodePage::utf8).c_str(),
                     to_wide(call.caption, CodePage::utf8).c_str(), style_of(call));
#else
  std::fprintf(stderr, "[%s] %s\n", call.caption.c_str(), call.text.c_str());
  return first_button(call);
#endif
}

MessageBoxHook set_message_box_hook(MessageBoxHook hook) {
  LockGuard guard(hook_lock());
  std::swap(installed_hook(), hook);
  return hook;
}

}  // namespace platform
