/*
 * Lists the entries of a key or certificate base and shows the selected ones. Loading parses the
 * file into entries_ and draws the rows from it; a row number is then an index into entries_, so
 * each change of order must be followed by show_rows. Showing an entry looks its record up again
 * by path and identifier, then opens a key message or the certificate dialog. The flag
 * state_.certificate_base, set while loading, picks the form in the later steps. The core context
 * is held only around the loading and around the showing.
 */
#include "apps/settings/base_viewer.h"

#include <algorithm>

#include "apps/settings/resources/tollend.rh"
#include "apps/settings/settings_page.h"
#include "apps/settings/tollend_core.h"
#include "base/whole_file.h"

namespace settings {
namespace {

// The most characters of an identifier taken from a row.
constexpr std::size_t row_identifier_limit = 630;

std::wstring format_path(const wchar_t* before, const std::wstring& path, const wchar_t* after) {
  return before + path + after;
}

void error_box(common::DialogView& view, const std::wstring& text) {
  view.message_box(text, L"Ошибка", platform::MessageIcon::error);
}

// Identifiers compared without regard to the case of Latin letters.
bool identifier_less(const std::wstring& a, const std::wstring& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
    // Only A to Z are folded; Cyrillic letters still differ by case. "Ab" and "aB" count as equal,
    // and the stable sort then leaves them in their former order.
    const auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; };
    return fold(x) < fold(y);
  });
}

}  // namespace

void CViewKeysDlg::on_init(common::DialogView& view) {
  entries_.clear();
  const int slot = state_.viewed_slot;
  // Slots count from 1, so the range must be tested before slot - 1 is used as an index. A slot
  // out of range or empty closes the dialog without a message.
  if (!operations::in_slot_range(slot) || state_.key_slots[static_cast<std::size_t>(slot - 1)].empty()) {
    view.end(common::id_cancel);
    return;
  }
  if (EnsureCoreContext(view.window(), state_, state_.viewer_context) != 0) {
    view.end(common::id_cancel);
    return;
  }
  const int loaded = LoadKeyBaseList(view, wide(state_.key_slots[static_cast<std::size_t>(slot - 1)]));
  // Released before the result is looked at, so a failed load gives the context back too.
  ReleaseCoreContext(state_, state_.viewer_context);
  if (loaded != 0) view.end(common::id_cancel);
}

int CViewKeysDlg::LoadKeyBaseList(common::DialogView& view, const std::wstring& path) {
  // The old state goes first: a base that cannot be read must leave neither the rows nor the
  // certificate form of the one before.
  state_.certificate_base = false;
  entries_.clear();
  list_.set_rows({});
  std::vector<std::uint8_t> bytes;
  if (read_whole_file(path, bytes) != WHOLE_FILE_OK) {
    error_box(view, format_path(L"Ошибка открытия файла ", path, L" !\n"));
    return 1;
  }
  BaseListing listing = list_base(bytes.data(), bytes.size());
  // The kind is settled before the empty check, so the box for an empty certificate base already
  // appears over the right caption.
  if (listing.certificates) {
    state_.certificate_base = true;
    view.set_caption(L"Просмотр сертификатов");
    view.set_text(common::id_ok, L"Просмотр сертификата");
  }
  if (listing.outcome == BaseListing::Outcome::empty) {
    error_box(view, format_path(L"База ", path, L" пуста!\n"));
    return 1;
  }
  if (listing.certificates)
    list_.set_columns({{L"Список идентификаторов", 198}, {L"Дата начала", 80}, {L"Дата окончания", 80}});
  else
    list_.set_columns({{L"Список идентификаторов", 358}});
  entries_ = std::move(listing.entries);
  show_rows();
  // The records read before the short one are already in the list while the box is up; the 1 then
  // makes on_init close the dialog.
  if (listing.outcome == BaseListing::Outcome::short_record) {
    error_box(view, format_path(L"Ошибка чтения файла ", path, L""));
    return 1;
  }
  const int count = static_cast<int>(entries_.size());
  // The total is announced from ten entries on; nine give no box.
  if (count > 9) {
    if (state_.certificate_base)
      view.message_box(L"Прочитано " + std::to_wstring(count) + L" сертификатов", L"Общее число сертификатов",
                       platform::MessageIcon::information);
    else
      view.message_box(L"Прочитано " + std::to_wstring(count) + L" открытых ключей", L"Общее число открытых ключей",
                       platform::MessageIcon::information);
  }
  return 0;
}

void CViewKeysDlg::show_rows() {
  // Taken once for the whole list, so all rows are coloured against the same day.
  const std::wstring today = date_text(state_.today());
  std::vector<BaseListView::Row> rows;
  for (const BaseEntry& entry : entries_) {
    if (!state_.certificate_base) {
      rows.push_back({{entry.identifier}, BaseListView::Colour::plain});
      continue;
    }
    rows.push_back({{entry.identifier, entry.start, entry.end},
                    outside_validity(today, entry.start, entry.end) ? BaseListView::Colour::red
                                                                    : BaseListView::Colour::black});
  }
  list_.set_rows(rows);
}

void CViewKeysDlg::on_column_click(int column) {
  // A key base has the identifier column alone, so the column number counts only for certificates:
  // 1 is the start date, 2 the end date, anything else the identifier.
  const int by = state_.certificate_base ? column : 0;
  // Being stable, the sort keeps the earlier order among equals: a click on the start date and
  // then on the identifier leaves the rows of one identifier by start date.
  std::stable_sort(entries_.begin(), entries_.end(), [by](const BaseEntry& a, const BaseEntry& b) {
    if (by == 1) return compare_date_texts(a.start, b.start) < 0;
    if (by == 2) return compare_date_texts(a.end, b.end) < 0;
    return identifier_less(a.identifier, b.identifier);
  });
  show_rows();
}

void CViewKeysDlg::on_command(common::DialogView& view, int control, common::Notice notice) {
  if ((control == common::id_ok && notice == common::Notice::clicked) ||
      (control == VIEW_KEYS_LIST && notice == common::Notice::double_clicked)) {
    ShowKeyBaseEntry(view);
    return;
  }
  if (control == common::id_cancel && notice == common::Notice::clicked) {
    entries_.clear();
    view.end(common::id_cancel);
  }
}

void CViewKeysDlg::ShowKeyBaseEntry(common::DialogView& view) {
  const bool certificates = state_.certificate_base;
  const std::vector<int> rows = list_.selected_rows();
  if (rows.empty()) {
    error_box(view, certificates ? L"Выберите сертификат из списка для просмотра"
                                 : L"Выберите ключ из списка для просмотра");
    return;
  }
  if (EnsureCoreContext(view.window(), state_, state_.viewer_context) != 0) return;
  // The slot is not tested again here; this relies on on_init having closed the dialog for a slot
  // out of range.
  const std::wstring path = wide(state_.key_slots[static_cast<std::size_t>(state_.viewed_slot - 1)]);
  // The entries are shown one after another, and a row number with no entry behind it is skipped.
  // The context is released after the loop, so an early return put in here would have to release
  // it as well.
  for (int row : rows)
    if (row >= 0 && static_cast<std::size_t>(row) < entries_.size()) show_entry(view, path, entries_[row]);
  view.focus(VIEW_KEYS_LIST);
  ReleaseCoreContext(state_, state_.viewer_context);
}

void CViewKeysDlg::show_entry(common::DialogView& view, const std::wstring& path, const BaseEntry& entry) {
  const bool certificates = state_.certificate_base;
  const std::wstring identifier = entry.identifier.substr(0, row_identifier_limit);
  BaseRecord record;
  // A failed lookup ends only this entry; the loop in ShowKeyBaseEntry goes on with the next
  // selected row.
  const int result = FindBaseRecord(path, identifier, record, certificates);
  if (result != record_found) {
    error_box(view, L"Ошибка " + std::to_wstring(result) + (certificates ? L" чтения сертификата " : L" чтения ключа ") +
                        identifier + L"\nиз базы " + path);
    return;
  }
  if (!certificates) {
    // The caption and the printed card take the identifier from the record found, not the row's
    // text, which may have been cut.
    const std::wstring caption = record_identifier(record);
    if (view.message_box(key_entry_text(record), caption, platform::MessageIcon::none,
                         platform::MessageButtons::ok_cancel) == common::id_ok)
      state_.print_key_card(view, record, caption);
    return;
  }
  // The dialog object keeps a reference to `record`, so the record must be declared before it and
  // outlive run_dialog.
  CSertView certificate(state_, record);
  state_.run_dialog(TOLLEND_CERT_VIEW, certificate);
}

// All texts are built here, so on_init only puts them in place and the validity is judged by the
// day of construction. The record stays a reference because the card is printed from it later.
CSertView::CSertView(TollendState& state, const BaseRecord& record) : state_(state), record_(record) {
  const CertificateFields fields = certificate_fields(record);
  identifier_ = fields.identifier;
  header_ = certificate_header(fields, state.today());
  body_ = certificate_entry_text(record);
}

void CSertView::on_init(common::DialogView& view) {
  view.set_text(CERT_VIEW_HEADER, header_);
  view.set_text(CERT_VIEW_BODY, body_);
}

void CSertView::on_command(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::clicked) return;
  if (control == common::id_ok) {
    // OK both prints the card and closes the dialog; Cancel closes it without printing.
    state_.print_certificate_card(view, record_, identifier_, certificate_integrity_text);
    view.end(common::id_ok);
  } else if (control == common::id_cancel) {
    view.end(common::id_cancel);
  }
}

}  // namespace settings
