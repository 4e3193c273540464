// Property pages for the shell's sheets and our own, our own modal sheets
// and wizards, and a sheet placed inside a dialog.
#pragma once

#include <windows.h>
#include <prsht.h>

#include <string>
#include <vector>

#include "winui/dialog.h"

namespace winui {

// A page from a dialog resource. The sheet owns the page's window; the
// object lives until the sheet lets the page go (then on_released runs,
// where a page made with new may delete itself).
class PropertyPage : public Dialog {
 public:
  explicit PropertyPage(int template_id, HINSTANCE module = nullptr);

  // The page for a sheet; null when it could not be made.
  HPROPSHEETPAGE create_page();
  // Adds the page through the shell's AddPages callback; false (and the
  // page destroyed) when the shell refused it.
  bool add_to(LPFNADDPROPSHEETPAGE add, LPARAM lparam);

  HWND sheet() const { return GetParent(handle()); }
  // Tells the sheet that the page has changes (Apply becomes live) or not.
  void set_modified(bool changed);

 protected:
  // Apply or OK: false keeps the sheet open on this page.
  virtual bool on_apply() { return true; }
  virtual void on_set_active() {}
  // Leaving the page (another page, Next, Back, OK): where a page keeps its
  // values, since a wizard may remove and add it again.
  virtual void on_kill_active() {}
  // Wizard buttons: the page to go to (its resource id), 0 for the next in
  // order, -1 to stay.
  virtual int on_wizard_next() { return 0; }
  virtual int on_wizard_back() { return 0; }
  virtual bool on_wizard_finish() { return true; }
  virtual void on_released() {}
  virtual bool on_page_notify(NMHDR*, LRESULT&) { return false; }

 private:
  bool on_notify(NMHDR* header, LRESULT& result) final;
  static UINT CALLBACK page_callback(HWND, UINT message, PROPSHEETPAGEW* page);
  static INT_PTR CALLBACK page_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  int page_template_;
  HINSTANCE page_module_;
};

struct SheetOptions {
  std::wstring caption;
  bool wizard = false;
  bool help = false;       // without: no Help button, no context help
  bool off_screen = false;  // placed out of sight (for a sheet run only for its pages' work)
  bool apply = true;        // the Apply button
};

// Runs a modal sheet of the pages, in order; the sheet's result (IDOK,
// IDCANCEL, or for wizards ID_PSREBOOTSYSTEM... as the system gives it).
INT_PTR run_sheet(HWND parent, const std::vector<PropertyPage*>& pages, const SheetOptions& options);

// A wizard's branch pages: removed or added while the wizard runs (on
// Next), each keeping its object and so its values.
bool add_sheet_page(HWND sheet, PropertyPage& page);
void remove_sheet_page(HWND sheet, int index);
int sheet_page_count(HWND sheet);

// A modeless sheet without frame, made a child of a dialog at the place of
// a placeholder control; the dialog's own buttons act on its pages.
class EmbeddedSheet {
 public:
  // False when the sheet could not be made.
  bool create(HWND dialog, int placeholder, const std::vector<PropertyPage*>& pages);
  HWND handle() const { return sheet_; }
  HWND active_page() const;
  // Sends the message to the active page (a "Save" of the dialog's).
  LRESULT send_to_active(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const;
  // Runs every page's Apply; false when a page refused.
  bool apply() const;

 private:
  HWND sheet_ = nullptr;
};

}  // namespace winui
