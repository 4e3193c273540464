/*
 * Shows the key list as a modal dialog that is at once the window and the list its behaviour
 * writes to. The behaviour fills columns and rows through the BaseListView overrides, and the
 * list's notifications travel back to it as column clicks or commands. Row colours ride along as
 * item data and are read again when the list paints.
 */
#include "apps/settings/windows/base_viewer_window.h"

#include <windows.h>
#include <commctrl.h>

#include "apps/settings/base_viewer.h"
#include "apps/settings/resources/tollend.rh"
#include "winui/behaviour_dialog.h"
#include "winui/controls.h"

namespace settings_windows {
namespace {

using settings::BaseListView;

COLORREF colour_of(LPARAM data) {
  return static_cast<BaseListView::Colour>(data) == BaseListView::Colour::red ? RGB(255, 0, 0) : RGB(0, 0, 0);
}

class BaseViewerWindow : public winui::BehaviourDialog, public BaseListView {
 public:
  // The base is built before viewer_, so during construction it may only keep the reference, not
  // call through it.
  explicit BaseViewerWindow(settings::TollendState& state)
      : BehaviourDialog(TOLLEND_VIEW_KEYS, viewer_), viewer_(state, *this) {}

  void set_columns(const std::vector<Column>& columns) override {
    list().clear_columns();
    for (const Column& column : columns) list().add_column(column.title, column.width);
  }
  void set_rows(const std::vector<Row>& rows) override {
    // Recomputed on each refill, so replacing red rows with plain ones also turns custom drawing
    // off.
    coloured_ = false;
    list().clear();
    for (const Row& row : rows) {
      list().add_row(row.cells, false, static_cast<LPARAM>(row.colour));
      coloured_ = coloured_ || row.colour != Colour::plain;
    }
  }
  std::vector<int> selected_rows() override { return list().selected_rows(); }

 protected:
  bool on_init() override {
    list().full_row_select();
    return BehaviourDialog::on_init();
  }
  bool on_notify(NMHDR* header, LRESULT& result) override {
    // False leaves notifications of other controls unhandled here.
    if (header->idFrom != VIEW_KEYS_LIST) return false;
    switch (header->code) {
      case LVN_COLUMNCLICK:
        viewer_.on_column_click(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
        result = 0;
        return true;
      case NM_DBLCLK:
        viewer_.on_command(*this, VIEW_KEYS_LIST, common::Notice::double_clicked);
        result = 0;
        return true;
      case NM_CUSTOMDRAW:
        // With plain rows only, the list keeps its default drawing.
        if (!coloured_) return false;
        result = winui::custom_draw_row(header, colour_of);
        return true;
      default:
        return false;
    }
  }

 private:
  winui::ListView list() const { return winui::ListView(handle(), VIEW_KEYS_LIST); }

  settings::CViewKeysDlg viewer_;
  bool coloured_ = false;
};

}  // namespace

int run_base_viewer(settings::TollendState& state, HWND owner) {
  BaseViewerWindow window(state);
  return static_cast<int>(window.run_modal(owner));
}

}  // namespace settings_windows
