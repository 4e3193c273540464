/*
 * Puts Dialog objects into the system's property sheets. create_page stores the object's address
 * in the page; page_procedure takes it out at WM_INITDIALOG and passes it to Dialog's procedure,
 * and page_callback uses it again when the page is released. In between, on_notify turns the
 * sheet's notifications into the virtual hooks. run_sheet runs a modal sheet, while EmbeddedSheet
 * turns a modeless one into a child of a dialog.
 */
#include "winui/property_sheet.h"

#include <commctrl.h>

#include "winui/module.h"

namespace winui {

// Keeps its own copies of the template and module, since Dialog's are private; a null module is
// resolved here because create_page hands it straight to the system.
PropertyPage::PropertyPage(int template_id, HINSTANCE module)
    : Dialog(template_id, module), page_template_(template_id), page_module_(module ? module : current_module()) {}

HPROPSHEETPAGE PropertyPage::create_page() {
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_USECALLBACK;
  page.hInstance = page_module_;
  page.pszTemplate = MAKEINTRESOURCEW(page_template_);
  page.pfnDlgProc = page_procedure;
  page.pfnCallback = page_callback;
  // Read back at WM_INITDIALOG and on release, so the object must outlive the page.
  page.lParam = reinterpret_cast<LPARAM>(this);
  return CreatePropertySheetPageW(&page);
}

bool PropertyPage::add_to(LPFNADDPROPSHEETPAGE add, LPARAM lparam) {
  HPROPSHEETPAGE page = create_page();
  if (page == nullptr) return false;
  if (add(page, lparam)) return true;
  // Destroying the page runs the release callback, and on_released may delete this object: nothing
  // of it may be touched after this line.
  DestroyPropertySheetPage(page);
  return false;
}

void PropertyPage::set_modified(bool changed) {
  SendMessageW(sheet(), changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(handle()), 0);
}

UINT CALLBACK PropertyPage::page_callback(HWND, UINT message, PROPSHEETPAGEW* page) {
  if (message == PSPCB_RELEASE) reinterpret_cast<PropertyPage*>(page->lParam)->on_released();
  // For PSPCB_CREATE a nonzero answer lets the page be made; for the other messages the value is
  // ignored.
  return 1;
}

INT_PTR CALLBACK PropertyPage::page_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The page's WM_INITDIALOG carries its PROPSHEETPAGE; the dialog's
  // procedure wants the object.
  if (message == WM_INITDIALOG) lparam = reinterpret_cast<PROPSHEETPAGEW*>(lparam)->lParam;
  return procedure(window, message, wparam, lparam);
}

bool PropertyPage::on_notify(NMHDR* header, LRESULT& result) {
  // The PSN_ codes come from the sheet, the page's parent. What the page's own controls send goes
  // straight to on_page_notify.
  if (header->hwndFrom != sheet()) return on_page_notify(header, result);
  switch (header->code) {
    case PSN_APPLY:
      result = on_apply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
      return true;
    case PSN_SETACTIVE:
      on_set_active();
      result = 0;
      return true;
    case PSN_KILLACTIVE:
      on_kill_active();
      // FALSE lets the page lose activation, so on_kill_active can store values but cannot hold
      // the user back.
      result = FALSE;
      return true;
    case PSN_WIZNEXT:
    case PSN_WIZBACK: {
      const int target = header->code == PSN_WIZNEXT ? on_wizard_next() : on_wizard_back();
      result = target;
      return true;
    }
    case PSN_WIZFINISH:
      // Turned round on purpose: for PSN_WIZFINISH, TRUE keeps the wizard open.
      result = on_wizard_finish() ? FALSE : TRUE;
      return true;
    default:
      return on_page_notify(header, result);
  }
}

namespace {

// Carries SheetOptions::off_screen to sheet_callback, which gets no pointer to the options.
// run_sheet sets it before each sheet, so a value from an earlier run does not linger.
bool sheet_off_screen = false;

int CALLBACK sheet_callback(HWND sheet, UINT message, LPARAM lparam) {
  if (message == PSCB_INITIALIZED && sheet_off_screen)
    SetWindowPos(sheet, nullptr, -32000, -32000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  (void)lparam;
  return 0;
}

int CALLBACK embedded_callback(HWND, UINT message, LPARAM lparam) {
  // Before the sheet is made: a child without caption or frame. The
  // template is a DLGTEMPLATEEX (version 1, signature 0xFFFF; the style at
  // byte 12) or a DLGTEMPLATE (the style first).
  if (message == PSCB_PRECREATE) {
    auto* words = reinterpret_cast<WORD*>(lparam);
    // Six WORDs skip the version, signature, help id and extended style: 2 + 2 + 4 + 4 = 12 bytes.
    DWORD* style = words[0] == 1 && words[1] == 0xFFFF ? reinterpret_cast<DWORD*>(words + 6)
                                                       : reinterpret_cast<DWORD*>(lparam);
    *style = (*style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)) | WS_CHILD | DS_CONTROL;
  }
  return 0;
}

// Keeps the order but leaves out a page that could not be made, so later pages move up by one
// index. The callers give up only when no page is left.
std::vector<HPROPSHEETPAGE> pages_of(const std::vector<PropertyPage*>& pages) {
  std::vector<HPROPSHEETPAGE> handles;
  for (PropertyPage* page : pages)
    if (HPROPSHEETPAGE handle = page->create_page()) handles.push_back(handle);
  return handles;
}

}  // namespace

INT_PTR run_sheet(HWND parent, const std::vector<PropertyPage*>& pages, const SheetOptions& options) {
  std::vector<HPROPSHEETPAGE> handles = pages_of(pages);
  // The same value PropertySheetW returns for a modal sheet that failed.
  if (handles.empty()) return -1;
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_USECALLBACK | (options.wizard ? PSH_WIZARD : 0) | (options.help ? PSH_HASHELP : 0) |
                   (options.apply ? 0 : PSH_NOAPPLYNOW) | (options.help ? 0 : PSH_NOCONTEXTHELP);
  header.hwndParent = parent;
  header.hInstance = current_module();
  header.pszCaption = options.caption.c_str();
  header.nPages = static_cast<UINT>(handles.size());
  header.phpage = handles.data();
  header.pfnCallback = sheet_callback;
  sheet_off_screen = options.off_screen;
  return PropertySheetW(&header);
}

bool add_sheet_page(HWND sheet, PropertyPage& page) {
  HPROPSHEETPAGE handle = page.create_page();
  if (handle == nullptr) return false;
  if (SendMessageW(sheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(handle))) return true;
  // The sheet owns a page only once it has accepted it; a refused one is still ours to destroy,
  // which also runs on_released.
  DestroyPropertySheetPage(handle);
  return false;
}

void remove_sheet_page(HWND sheet, int index) { SendMessageW(sheet, PSM_REMOVEPAGE, index, 0); }

int sheet_page_count(HWND sheet) {
  HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  return tabs ? static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
}

bool EmbeddedSheet::create(HWND dialog, int placeholder, const std::vector<PropertyPage*>& pages) {
  std::vector<HPROPSHEETPAGE> handles = pages_of(pages);
  if (handles.empty()) return false;
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  // PSH_MODELESS makes PropertySheetW return the sheet's window at once instead of running a loop,
  // hence the cast of its result.
  header.dwFlags = PSH_MODELESS | PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP | PSH_USECALLBACK;
  header.hwndParent = dialog;
  header.hInstance = current_module();
  header.nPages = static_cast<UINT>(handles.size());
  header.phpage = handles.data();
  header.pfnCallback = embedded_callback;
  sheet_ = reinterpret_cast<HWND>(PropertySheetW(&header));
  if (sheet_ == nullptr) return false;
  // The sheet's own buttons give way to the dialog's.
  for (int button : {IDOK, IDCANCEL, IDHELP, 0x3021 /* Apply */}) ShowWindow(GetDlgItem(sheet_, button), SW_HIDE);
  RECT place{};
  HWND holder = GetDlgItem(dialog, placeholder);
  GetWindowRect(holder, &place);
  // GetWindowRect gives screen coordinates, while a child is placed in its parent's client
  // coordinates; the two points are the rectangle's corners.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  // Inserted right behind the placeholder in the Z order, the sheet also takes its place in the
  // tab order. It keeps its own size; the placeholder gives only the position.
  SetWindowPos(sheet_, holder, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(holder, SW_HIDE);
  ShowWindow(sheet_, SW_SHOW);
  return true;
}

HWND EmbeddedSheet::active_page() const {
  return reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
}

LRESULT EmbeddedSheet::send_to_active(UINT message, WPARAM wparam, LPARAM lparam) const {
  // The message reaches the page's window directly, so a PropertyPage can answer it in on_message.
  return SendMessageW(active_page(), message, wparam, lparam);
}

bool EmbeddedSheet::apply() const { return SendMessageW(sheet_, PSM_APPLY, 0, 0) != 0; }

}  // namespace winui
