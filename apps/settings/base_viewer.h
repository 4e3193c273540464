// "Просмотр базы открытых ключей" (129): the identifiers of the viewed
// slot's key base, or of its certificate base with validity dates (rows
// outside their validity in red), sorted by a column on a header click;
// OK or a double click shows the selected entries. "Просмотр сертификата
// ТРЕВС" (138) shows one certificate and offers its card.
#pragma once

#include <string>
#include <vector>

#include "apps/settings/base_entry_text.h"
#include "apps/settings/tollend_state.h"
#include "common/dialog_view.h"

namespace settings {

// The viewer's report list as the behaviour fills it.
class BaseListView {
 public:
  enum class Colour { plain, black, red };
  struct Column {
    std::wstring title;
    int width;
  };
  struct Row {
    std::vector<std::wstring> cells;
    Colour colour;
  };

  virtual ~BaseListView() = default;
  virtual void set_columns(const std::vector<Column>& columns) = 0;
  virtual void set_rows(const std::vector<Row>& rows) = 0;
  // The selected rows in list order.
  virtual std::vector<int> selected_rows() = 0;
};

class CViewKeysDlg : public common::DialogBehaviour {
 public:
  CViewKeysDlg(TollendState& state, BaseListView& list) : state_(state), list_(list) {}

  void on_init(common::DialogView& view) override;
  void on_command(common::DialogView& view, int control, common::Notice notice) override;
  // A click on a column's header: the rows ascending by that column.
  void on_column_click(int column);

  const std::vector<BaseEntry>& entries() const { return entries_; }

 private:
  // 0 with the list filled; 1 after the box.
  int LoadKeyBaseList(common::DialogView& view, const std::wstring& path);
  void ShowKeyBaseEntry(common::DialogView& view);
  void show_entry(common::DialogView& view, const std::wstring& path, const BaseEntry& entry);
  void show_rows();

  TollendState& state_;
  BaseListView& list_;
  std::vector<BaseEntry> entries_;
};

class CSertView : public common::DialogBehaviour {
 public:
  CSertView(TollendState& state, const BaseRecord& record);

  void on_init(common::DialogView& view) override;
  void on_command(common::DialogView& view, int control, common::Notice notice) override;

  const std::wstring& header() const { return header_; }
  const std::wstring& body() const { return body_; }

 private:
  TollendState& state_;
  const BaseRecord& record_;
  std::wstring header_, body_, identifier_;
};

}  // namespace settings
