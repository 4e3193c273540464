// The user's clicks, mouse moves and key presses with their timings, from a
// small modal window (Windows).
#include "rnglib/random_events.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#endif

namespace rnglib {

#ifndef _WIN32

bool collect_from_window(void*, std::vector<InputEvent>&) { return false; }

#else

namespace {

const wchar_t kClassName[] = L"ZarnRandomNumbers";

struct Collection {
  std::vector<InputEvent>* events = nullptr;
  bool finished = false;
  bool cancelled = false;
  POINT last_move{-1, -1};
};

std::uint64_t ticks() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart);
}

void record(HWND window, Collection& c, EventKind kind, std::uint32_t code, LPARAM position) {
  InputEvent event;
  event.kind = kind;
  event.code = code;
  event.x = static_cast<short>(LOWORD(position));
  event.y = static_cast<short>(HIWORD(position));
  event.time = ticks();
  c.events->push_back(event);
  InvalidateRect(window, nullptr, TRUE);
  if (c.events->size() >= events_needed) c.finished = true;
}

void paint(HWND window, const Collection& c) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  SetBkMode(dc, TRANSPARENT);
  wchar_t text[160];
  std::swprintf(text, 160, L"Нажимайте клавиши, щёлкайте и двигайте мышью.\nEsc - отмена.\nСобрано %u из %u",
                static_cast<unsigned>(c.events->size()), static_cast<unsigned>(events_needed));
  RECT area = client;
  InflateRect(&area, -10, -10);
  area.bottom -= 30;
  DrawTextW(dc, text, -1, &area, DT_LEFT | DT_TOP | DT_WORDBREAK);
  RECT bar{client.left + 10, client.bottom - 30, client.right - 10, client.bottom - 12};
  FrameRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT fill = bar;
  InflateRect(&fill, -2, -2);
  fill.right = fill.left + static_cast<LONG>((fill.right - fill.left) * static_cast<LONG>(c.events->size()) /
                                             static_cast<LONG>(events_needed));
  FillRect(dc, &fill, GetSysColorBrush(COLOR_HIGHLIGHT));
  EndPaint(window, &ps);
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* c = reinterpret_cast<Collection*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, w, l);
  }
  if (c == nullptr) return DefWindowProcW(window, message, w, l);
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (w == VK_ESCAPE) {
        c->cancelled = true;
        c->finished = true;
      } else {
        record(window, *c, EventKind::key, static_cast<std::uint32_t>(w), 0);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      record(window, *c, EventKind::click, message, l);
      return 0;
    case WM_MOUSEMOVE: {
      POINT p{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
      if (p.x != c->last_move.x || p.y != c->last_move.y) {
        c->last_move = p;
        record(window, *c, EventKind::move, 0, l);
      }
      return 0;
    }
    case WM_PAINT:
      paint(window, *c);
      return 0;
    case WM_CLOSE:
      c->cancelled = true;
      c->finished = true;
      return 0;
    default:
      return DefWindowProcW(window, message, w, l);
  }
}

HINSTANCE this_module() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&window_procedure), &module);
  return module;
}

}  // namespace

bool collect_from_window(void* owner, std::vector<InputEvent>& events) {
  HINSTANCE instance = this_module();
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_CROSS);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kClassName;
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

  Collection c;
  events.clear();
  c.events = &events;
  HWND owner_window = static_cast<HWND>(owner);
  if (owner_window != nullptr && !IsWindow(owner_window)) owner_window = nullptr;
  HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, kClassName, L"Датчик случайных чисел",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, 360,
                                160, owner_window, nullptr, instance, &c);
  if (window == nullptr) return false;
  // Modal to the owner, as a dialog would be.
  bool owner_enabled = owner_window != nullptr && IsWindowEnabled(owner_window);
  if (owner_enabled) EnableWindow(owner_window, FALSE);
  SetForegroundWindow(window);
  SetFocus(window);

  MSG message;
  while (!c.finished) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));  // keep the quit for the caller's loop
      c.cancelled = true;
      break;
    }
    if (got < 0) {
      c.cancelled = true;
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (owner_enabled) EnableWindow(owner_window, TRUE);
  DestroyWindow(window);
  if (owner_enabled) SetForegroundWindow(owner_window);
  return !c.cancelled && events.size() >= events_needed;
}

#endif

}  // namespace rnglib
