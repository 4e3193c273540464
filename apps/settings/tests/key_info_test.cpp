// The key-information page and the base viewers over bases the core makes
// from keys it generates: the listing of key and certificate bases, their
// colours, sorts and count, the record look-up, the entry texts, and what
// viewing each kind of slot starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "apps/settings/base_viewer.h"
#include "apps/settings/key_info_page.h"
#include "apps/settings/tests/base_files.h"
#include "apps/settings/tests/tollend_fixture.h"
#include "apps/settings/tollend_core.h"
#include "platform/codepage.h"
#include "platform/launcher.h"

namespace settings_test {
namespace {

using settings::BaseListView;

// Keeps what the viewer last showed, so the tests can read columns, rows and colours. The
// selection goes the other way: a test sets it before it clicks.
struct FakeList : BaseListView {
  std::vector<Column> columns;
  std::vector<Row> rows;
  std::vector<int> selected;
  void set_columns(const std::vector<Column>& c) override { columns = c; }
  void set_rows(const std::vector<Row>& r) override { rows = r; }
  std::vector<int> selected_rows() override { return selected; }

  // One column's cells from top to bottom. at() throws for a row that has fewer cells than the
  // columns call for.
  std::vector<std::wstring> column(std::size_t i) const {
    std::vector<std::wstring> cells;
    for (const Row& row : rows) cells.push_back(row.cells.at(i));
    return cells;
  }
};

// Supplies a fixed date, five configured slots, and hooks that record what would open the viewer
// or print a card. view_base() then runs the real viewer over a file made by the test.
class KeyInfo : public TollendTest {
 protected:
  void SetUp() override {
    TollendTest::SetUp();
    // The first slot's value has no number in its name: "fileSignPKBase", then "fileSignPKBase2"
    // up to "fileSignPKBase5".
    for (int k = 1; k <= 5; ++k)
      values_[k == 1 ? "fileSignPKBase" : "fileSignPKBase" + std::to_string(k)] =
          testing_support::text_value("C:\\Quillmark\\base" + std::to_string(k) + ".dat");
    put_settings();
    state_.today = [this] { return today_; };
    // The page's tests need to know just whether the viewer was started, so it is counted and not
    // shown.
    state_.run_base_viewer = [this] {
      ++viewer_runs_;
      return common::id_cancel;
    };
    // The record is kept beside the identifier, so that a test can compare the bytes handed to the
    // printer with those in the base.
    state_.print_key_card = [this](common::DialogView&, const settings::BaseRecord& record, const std::wstring& id) {
      printed_.push_back(id);
      printed_record_ = record;
    };
    state_.print_certificate_card = [this](common::DialogView&, const settings::BaseRecord&, const std::wstring& id,
                                           const std::wstring& integrity) { printed_.push_back(id + L"|" + integrity); };
  }

  std::filesystem::path make_base(const std::string& name, const std::vector<std::string>& ids,
                                  const std::vector<Bytes>& extras = {}) {
    const std::filesystem::path path = folder_ / name;
    // Qualified because the member hides the free function of the same name; a plain call would
    // look no further than this method.
    settings_test::make_base(path, ids, extras);
    return path;
  }

  // The viewer on `path` as slot 2, with the core bound as the page does.
  void view_base(const std::filesystem::path& path) {
    // Slots are numbered from 1 and the array from 0, so slot 2 is key_slots[1].
    state_.key_slots[1] = utf8(path.wstring());
    state_.viewed_slot = 2;
    ASSERT_EQ(settings::BindCoreForSettings(nullptr, *stored_text("dll_path"), state_), 0);
    list_ = FakeList();
    // The viewer keeps a reference to list_, which is why the list is emptied in place before it.
    // It is a member because the tests go on clicking in it after run() has returned.
    viewer_ = std::make_unique<settings::CViewKeysDlg>(state_, list_);
    view_ = testing_support::FakeDialogView();
    view_.run(*viewer_);
  }

  std::vector<std::wstring> box_texts() const {
    std::vector<std::wstring> texts;
    for (const auto& box : view_.boxes) texts.push_back(box.text);
    return texts;
  }

  // Day, month, year: 18 December 2026. The expired and future dates below lie one day to each
  // side of it, so moving it means moving them.
  platform::LocalDate today_{18, 12, 2026};
  int viewer_runs_ = 0;
  std::vector<std::wstring> printed_;
  settings::BaseRecord printed_record_{};
  FakeList list_;
  std::unique_ptr<settings::CViewKeysDlg> viewer_;
};

TEST_F(KeyInfo, KeyBasesListEveryWholePiece) {
  const std::filesystem::path one = make_base("one.dat", {"USER0001"});
  Bytes bytes = read_bytes(one);
  ASSERT_EQ(bytes.size(), 288u);
  // 400 is one piece of 288 bytes and 112 bytes of a second, which must not appear in the list.
  bytes.resize(400, 0x41);  // a second piece cut short
  write_bytes(one, bytes);
  view_base(one);
  EXPECT_FALSE(view_.ended());
  EXPECT_FALSE(state_.certificate_base);
  ASSERT_EQ(list_.columns.size(), 1u);
  EXPECT_EQ(list_.columns[0].title, L"Список идентификаторов");
  EXPECT_EQ(list_.columns[0].width, 358);
  EXPECT_EQ(list_.column(0), std::vector<std::wstring>{L"USER0001"});
  EXPECT_EQ(list_.rows[0].colour, BaseListView::Colour::plain);
  EXPECT_TRUE(view_.boxes.empty());

  // Nine entries give no count; ten do. A free (zeroed) record is an
  // empty entry.
  std::vector<std::string> ids;
  // Nine is the largest number of entries that is listed without a message.
  for (int i = 1; i <= 9; ++i) ids.push_back("KEY000" + std::to_string(i));
  const std::filesystem::path nine = make_base("nine.dat", ids);
  view_base(nine);
  EXPECT_EQ(list_.rows.size(), 9u);
  EXPECT_TRUE(view_.boxes.empty());
  bytes = read_bytes(nine);
  // Adds 288 zero bytes, one whole piece, which brings the entries to ten.
  bytes.resize(bytes.size() + 288, 0);
  write_bytes(nine, bytes);
  view_base(nine);
  EXPECT_EQ(list_.rows.size(), 10u);
  // The zeroed record keeps its row with an empty text, so it is included in the count of ten.
  EXPECT_EQ(list_.rows[9].cells[0], L"");
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].text, L"Прочитано 10 открытых ключей");
  EXPECT_EQ(view_.boxes[0].caption, L"Общее число открытых ключей");
  EXPECT_FALSE(view_.ended());
}

TEST_F(KeyInfo, CertificateBasesWithDatesColoursAndSorts) {
  Owner current, expired, future;
  current.start = "01.01.2026";
  current.end = "01.04.2027";
  expired.start = "17.09.2025";
  expired.end = "17.12.2026";  // yesterday
  future.start = "19.12.2026";  // tomorrow
  future.end = "19.03.2028";
  const std::filesystem::path base =
      make_base("certs.dat", {"bravo001", "Alpha002", "charlie3"},
                {extra_part(current), extra_part(expired), extra_part(future)});
  // A certificate record is three pieces of 288 bytes: the key's, then 576 bytes of extra part.
  EXPECT_EQ(std::filesystem::file_size(base), 3u * 864u);
  view_base(base);
  // The kind of base is found from the file's contents alone; nothing here has told the viewer
  // that these are certificates.
  EXPECT_TRUE(state_.certificate_base);
  EXPECT_EQ(view_.caption, L"Просмотр сертификатов");
  EXPECT_EQ(view_.controls[common::id_ok].text, L"Просмотр сертификата");
  ASSERT_EQ(list_.columns.size(), 3u);
  const std::pair<std::wstring, int> columns[] = {
      {L"Список идентификаторов", 198}, {L"Дата начала", 80}, {L"Дата окончания", 80}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list_.columns[i].title, columns[i].first);
    EXPECT_EQ(list_.columns[i].width, columns[i].second);
  }
  EXPECT_EQ(list_.column(0), (std::vector<std::wstring>{L"bravo001", L"Alpha002", L"charlie3"}));
  EXPECT_EQ(list_.column(1), (std::vector<std::wstring>{L"01.01.2026", L"17.09.2025", L"19.12.2026"}));
  EXPECT_EQ(list_.column(2), (std::vector<std::wstring>{L"01.04.2027", L"17.12.2026", L"19.03.2028"}));
  using C = BaseListView::Colour;
  EXPECT_EQ(list_.rows[0].colour, C::black);
  // Red stands for a certificate that is not valid today, whether its term is over or has not
  // begun.
  EXPECT_EQ(list_.rows[1].colour, C::red);
  EXPECT_EQ(list_.rows[2].colour, C::red);

  // The ids come out the same for all three columns. For the dates that shows a comparison by year
  // first: as plain texts "01.01.2026" would come before "17.09.2025" and put bravo001 on top.
  const struct {
    int column;
    std::vector<std::wstring> ids;
  } sorts[] = {{0, {L"Alpha002", L"bravo001", L"charlie3"}},
               {1, {L"Alpha002", L"bravo001", L"charlie3"}},
               {2, {L"Alpha002", L"bravo001", L"charlie3"}}};
  // The file's order is bravo001, Alpha002, charlie3, so this click has to move a row to give the
  // expected ends.
  viewer_->on_column_click(2);
  EXPECT_EQ(list_.column(2), (std::vector<std::wstring>{L"17.12.2026", L"01.04.2027", L"19.03.2028"}));
  for (const auto& sort : sorts) {
    // For columns 0 and 2 this is the opposite one. For column 1 it is the same column twice, and
    // the order stays ascending: a second click does not reverse it.
    viewer_->on_column_click(2 - sort.column);  // another order first
    viewer_->on_column_click(sort.column);
    EXPECT_EQ(list_.column(0), sort.ids) << sort.column;
  }
  viewer_->on_column_click(1);
  EXPECT_EQ(list_.column(1), (std::vector<std::wstring>{L"17.09.2025", L"01.01.2026", L"19.12.2026"}));
  EXPECT_EQ(list_.rows[0].colour, C::red);  // the colour stays with its row

  // A start in 1999 is not taken for this century's: a key base of every
  // piece.
  Owner old;
  old.start = "01.01.1999";
  const std::filesystem::path earlier = make_base("old.dat", {"OLD00001", "OLD00002"}, {extra_part(old), extra_part(old)});
  view_base(earlier);
  EXPECT_FALSE(state_.certificate_base);
  // Two records of 864 bytes are read as six pieces of 288. The identifiers are therefore in rows
  // 0 and 3, and the rows between come from the extra parts.
  EXPECT_EQ(list_.rows.size(), 6u);
  EXPECT_EQ(list_.rows[0].cells, std::vector<std::wstring>{L"OLD00001"});
  EXPECT_EQ(list_.rows[3].cells, std::vector<std::wstring>{L"OLD00002"});
}

TEST_F(KeyInfo, BasesThatCannotBeListed) {
  const std::filesystem::path empty = folder_ / "empty.dat", short_one = folder_ / "short.dat";
  // One byte less than a piece, so the file has bytes but no entry and counts as empty.
  write_bytes(empty, Bytes(287, 0x20));
  Bytes cut = read_bytes(make_base("certs.dat", {"CERT0001", "CERT0002"}, {extra_part({}), extra_part({})}));
  // The first certificate is whole, so the base is taken for certificates; of the second, its key
  // piece and 100 of the 576 extra bytes remain. This is a read error, while a cut piece in a key
  // base is just left out.
  cut.resize(864 + 288 + 100);  // the second record's second piece cut short
  write_bytes(short_one, cut);
  const struct {
    std::filesystem::path path;
    std::wstring message;
  } cases[] = {
      {folder_ / "none.dat", L"Ошибка открытия файла " + (folder_ / "none.dat").wstring() + L" !\n"},
      {empty, L"База " + empty.wstring() + L" пуста!\n"},
      {short_one, L"Ошибка чтения файла " + short_one.wstring()},
  };
  for (const auto& c : cases) {
    view_base(c.path);
    ASSERT_EQ(view_.boxes.size(), 1u) << utf8(c.message);
    EXPECT_EQ(view_.boxes[0].text, c.message);
    EXPECT_EQ(view_.boxes[0].caption, L"Ошибка");
    EXPECT_EQ(view_.result, common::id_cancel);
  }
  // An empty slot closes the viewer at once.
  state_.key_slots[1].clear();
  // The same viewer runs again with a fresh view, so the result and the lack of boxes belong to
  // the empty slot and not to the last case above.
  view_ = testing_support::FakeDialogView();
  view_.run(*viewer_);
  EXPECT_EQ(view_.result, common::id_cancel);
  EXPECT_TRUE(view_.boxes.empty());
}

TEST_F(KeyInfo, RecordsFoundWithinTheirIdentifierField) {
  // The identifier field is the last 32 bytes of the 288-byte piece, from 256 on. Reading it up to
  // a zero would run into the next record.
  const std::string full(32, 'Z');  // no room for a terminating zero
  const Bytes keys = read_bytes(make_base("keys.dat", {"FIRST001", full, "LAST0001"}));
  settings::BaseRecord record;
  EXPECT_EQ(settings::find_base_record(keys.data(), keys.size(), full, false, record), settings::record_found);
  // Bytes 288 to 575 are the second piece, the one that carries the full identifier.
  EXPECT_TRUE(std::equal(keys.begin() + 288, keys.begin() + 576, record.begin()));
  // A key fills just the first 288 bytes of the record. The rest must be cleared, or a record used
  // again would keep parts of an earlier certificate.
  EXPECT_TRUE(std::all_of(record.begin() + 288, record.end(), [](std::uint8_t b) { return b == 0; }));
  // What goes beyond the 32 bytes of the field is not compared, so a longer request still finds
  // the key.
  EXPECT_EQ(settings::find_base_record(keys.data(), keys.size(), full + "more", false, record), settings::record_found);
  // A shorter request has to match up to its end and no further: 31 letters do not find the
  // identifier of 32.
  EXPECT_EQ(settings::find_base_record(keys.data(), keys.size(), std::string(31, 'Z'), false, record),
            settings::record_not_found);
  // The last key alone, its record cut short: not found.
  Bytes cut(keys.begin(), keys.end() - 1);
  EXPECT_EQ(settings::find_base_record(cut.data(), cut.size(), "LAST0001", false, record), settings::record_not_found);

  // In a certificate base an identifier inside an extra part is no record.
  Owner tricky;
  Bytes extra = extra_part(tricky);
  // Shaped like a key piece, with its identifier at 256, and put at the start of the extra part. A
  // search in steps of 288 would find it; one in steps of 864 does not.
  Bytes decoy(288, 0);
  std::memcpy(decoy.data() + 256, "DECOY001", 8);
  std::copy(decoy.begin(), decoy.end(), extra.begin());
  Bytes certs = read_bytes(make_base("certs.dat", {"CERT0001", "CERT0002"}, {extra, extra_part({})}));
  EXPECT_EQ(settings::find_base_record(certs.data(), certs.size(), "DECOY001", true, record),
            settings::record_not_found);
  EXPECT_EQ(settings::find_base_record(certs.data(), certs.size(), "CERT0002", true, record), settings::record_found);
  // The second record starts at 864 and ends with the file, so here all three pieces are returned,
  // not the key's alone.
  EXPECT_TRUE(std::equal(certs.begin() + 864, certs.end(), record.begin()));
  // The extra part of the last record: 348 bytes do, 347 do not.
  for (const auto& [size, result] : {std::pair<std::size_t, int>{864 + 288 + 348, settings::record_found},
                                     {864 + 288 + 347, settings::record_extra_short}}) {
    // The two sizes are 864 + 288 + 348 = 1500 bytes and one less. The rest of the extra part up
    // to 576 may be absent.
    Bytes part(certs.begin(), certs.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(settings::find_base_record(part.data(), part.size(), "CERT0002", true, record), result) << size;
  }
  // The variant that takes a path answers a file that cannot be read with a code of its own, apart
  // from "not found".
  EXPECT_EQ(settings::FindBaseRecord((folder_ / "none.dat").wstring(), L"CERT0002", record, true),
            settings::base_unreadable);
}

// The dump of 256 bytes as an independent formulation: sixteen lines of
// four groups of four bytes, each line after seven blanks.
std::wstring dump_model(const settings::BaseRecord& record, const std::wstring& line_break) {
  // Written without the viewer's own code, so that the two can be compared. The line break is a
  // parameter because the message box and the text field use different ones.
  std::wstring text;
  for (int line = 0; line < 16; ++line) {
    text += L"       ";
    for (int group = 0; group < 4; ++group) {
      for (int b = 0; b < 4; ++b) {
        wchar_t hex[3];
        std::swprintf(hex, 3, L"%02X", record[static_cast<std::size_t>(line * 16 + group * 4 + b)]);
        text += hex;
      }
      text += L"  ";
    }
    text += line_break;
  }
  // The indent is written after the last line as well; what follows the dump in the entry is
  // compared against text that begins there.
  return text + L"       ";
}

TEST_F(KeyInfo, TheKeysEntryAndItsCard) {
  view_base(make_base("keys.dat", {"USER0001", "Клиент 7"}));
  // Nothing is selected yet, so the viewer asks for a choice and stays open.
  view_.click(common::id_ok);
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].text, L"Выберите ключ из списка для просмотра");

  // Second row first, so that the order in which the entries are shown can be told from the order
  // of the file.
  list_.selected = {1, 0};
  view_.boxes.clear();
  // One answer for each entry: OK prints the first, Cancel passes over the second.
  view_.box_answers = {common::id_ok, common::id_cancel};
  // A double click starts the same showing of the selected rows that the button does.
  view_.notify(VIEW_KEYS_LIST, common::Notice::double_clicked);
  ASSERT_EQ(view_.boxes.size(), 2u);
  settings::BaseRecord record;
  ASSERT_EQ(settings::FindBaseRecord(settings::wide(state_.key_slots[1]), L"Клиент 7", record, false), 0);
  EXPECT_EQ(view_.boxes[0].caption, L"Клиент 7");
  EXPECT_EQ(view_.boxes[0].buttons, platform::MessageButtons::ok_cancel);
  EXPECT_EQ(view_.boxes[0].text, dump_model(record, L"\n") +
                                      L"\nИдентификатор абонента: Клиент 7\n\nВывести данный ключ в отдельный файл для "
                                      L"печати?");
  EXPECT_EQ(view_.boxes[1].caption, L"USER0001");
  EXPECT_EQ(printed_, std::vector<std::wstring>{L"Клиент 7"});  // OK on the first only
  // The whole record is compared, so its cleared tail has to match too and not just the key.
  EXPECT_EQ(printed_record_, record);
  EXPECT_EQ(view_.focused, VIEW_KEYS_LIST);
  EXPECT_FALSE(view_.ended());
  // The context used while the entries are shown must be closed again before control returns to
  // the list.
  EXPECT_EQ(state_.viewer_context, 0);

  // A row whose key is gone from the file: its error, the next row shown.
  write_bytes(settings::wide(state_.key_slots[1]), Bytes());
  view_.boxes.clear();
  // The list still has the row read earlier although the file is now empty. The key is looked up
  // in the file again each time, so the row's own text cannot stand in for it.
  list_.selected = {0};
  view_.click(common::id_ok);
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].text, L"Ошибка 3 чтения ключа USER0001\nиз базы " + settings::wide(state_.key_slots[1]));
}

TEST_F(KeyInfo, TheCertificatesEntry) {
  Owner newer, older;
  // This form lacks the centre and the relations, as the fields read at the end of the test show.
  // The end date lies one day before the fixture's today.
  older.form = 'A';
  older.end = "17.12.2026";
  view_base(make_base("certs.dat", {"ABCD0002sPetrov", "ABCD0003"}, {extra_part(newer), extra_part(older)}));
  std::vector<std::wstring> headers, bodies;
  // The texts are taken while the dialog is up, since its view exists just for the time of the
  // call.
  dialog_script = [&](int dialog, testing_support::FakeDialogView& view) {
    EXPECT_EQ(dialog, TOLLEND_CERT_VIEW);
    headers.push_back(view.controls[CERT_VIEW_HEADER].text);
    bodies.push_back(view.controls[CERT_VIEW_BODY].text);
    // The header has been added already, so size 1 means the first certificate: OK for it and
    // Cancel for the second.
    view.click(headers.size() == 1 ? common::id_ok : common::id_cancel);
    return view.result.value_or(-1);
  };
  list_.selected = {0, 1};
  view_.click(common::id_ok);
  EXPECT_TRUE(view_.boxes.empty());
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0], L"Информация о сертификате");
  // The ended term is announced in the header; the expired certificate is still shown like the
  // valid one.
  EXPECT_EQ(headers[1], L"Внимание! Сертификат недействителен. Срок действия закончен!");
  settings::BaseRecord record;
  ASSERT_EQ(settings::FindBaseRecord(settings::wide(state_.key_slots[1]), L"ABCD0002sPetrov", record, true), 0);
  const std::wstring fields =
      L"\r\nИдентификатор абонента: ABCD0002sPetrov\r\n\r\nФ.И.О.: Иванов Иван Иванович\r\nДолжность: "
      L"Бухгалтер\r\nКод организации участника ЭДО: ABCD\r\nНаименование подразделения: Отдел\r\nКраткое "
      L"наименование ПО: ZARNS\r\nДата начала действия: 01.01.2026\r\nДата окончания действия: 01.04.2027\r\n\r\nНе "
      L"включен режим проверки целостности сертификатов";
  // The dump is the same as for a key, but with \r\n, because a Windows multi-line edit field does
  // not break a line at \n alone.
  EXPECT_EQ(bodies[0], dump_model(record, L"\r\n") + fields);
  // One entry: just the first dialog was answered with OK. The integrity text shown in the dialog
  // is passed on to the card.
  EXPECT_EQ(printed_, std::vector<std::wstring>{L"ABCD0002sPetrov|Не включен режим проверки целостности сертификатов"});

  const settings::CertificateFields newer_fields = settings::certificate_fields(record);
  // The newer form is read with its centre and relations, which the dialog's text above does not
  // show.
  EXPECT_FALSE(newer_fields.older_form);
  EXPECT_EQ(newer_fields.centre, L"Центр, Москва");
  EXPECT_EQ(newer_fields.relations, L"Клиент");
  ASSERT_EQ(settings::FindBaseRecord(settings::wide(state_.key_slots[1]), L"ABCD0003", record, true), 0);
  const settings::CertificateFields older_fields = settings::certificate_fields(record);
  EXPECT_TRUE(older_fields.older_form);
  EXPECT_EQ(older_fields.centre, L"");
  EXPECT_EQ(older_fields.relations, L"");

  list_.selected.clear();
  view_.click(common::id_ok);
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].text, L"Выберите сертификат из списка для просмотра");
}

TEST_F(KeyInfo, DatesComparedAsTexts) {
  // Year, then month, then day decide: 31.12.2025 is before 01.01.2026 although its text is
  // greater. An empty or incomplete date comes before a full one.
  const struct {
    const wchar_t *a, *b;
    int sign;
  } cases[] = {
      {L"31.12.2025", L"01.01.2026", -1}, {L"01.02.2026", L"31.01.2026", 1}, {L"02.01.2026", L"01.01.2026", 1},
      {L"18.12.2026", L"18.12.2026", 0},  {L"", L"01.01.2026", -1},          {L"1.1", L"01.01.2026", -1},
  };
  for (const auto& c : cases) {
    const int got = settings::compare_date_texts(c.a, c.b);
    // Reduces the result to -1, 0 or 1, since the function promises just the sign.
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << utf8(c.a) << " " << utf8(c.b);
  }
  // Day and month are filled up to two digits, the width the comparison above needs.
  EXPECT_EQ(settings::date_text({5, 3, 2027}), L"05.03.2027");
}

TEST_F(KeyInfo, ViewingEachKindOfSlot) {
  settings::CBaseOpenKeys page(state_);
  open(page);
  ASSERT_TRUE(page.read_complete());
  // Opening the page has bound the core. The end of this test takes the module away again to reach
  // the message.
  ASSERT_NE(state_.core_module, nullptr);
  const std::wstring explorer = platform::windows_program(L"explorer.exe");
  const std::wstring rundll32 = platform::system_program(L"rundll32.exe");
  // The path's form decides. A folder, a mask or a name without extension goes to Explorer, the
  // mask and the last backslash cut off; ".cer" counts even before another extension. ".p7s" and
  // ".p7b" must end the name and need a folder, so "doc.p7s" and "x.p7s.exe" are left to the
  // viewer. Letter case does not matter.
  const struct {
    std::wstring path;
    std::wstring program;
    std::vector<std::wstring> arguments;
    std::wstring opened_folder, opened_file;
    bool viewer;
  } cases[] = {
      {L"C:\\Keys\\", explorer, {L"C:\\Keys"}, L"", L"", false},
      {L"C:\\Keys\\base", explorer, {L"C:\\Keys\\base"}, L"", L"", false},
      {L"C:\\Keys\\*.dat", explorer, {L"C:\\Keys"}, L"", L"", false},
      {L"C:\\Keys\\ca.cer", rundll32, {L"CRYPTEXT.dll,CryptExtOpenCER", L"C:\\Keys\\ca.cer"}, L"", L"", false},
      {L"C:\\Keys\\a.cer.dat", rundll32, {L"CRYPTEXT.dll,CryptExtOpenCER", L"C:\\Keys\\a.cer.dat"}, L"", L"", false},
      {L"C:\\Keys\\list.CRL", rundll32, {L"CRYPTEXT.dll,CryptExtOpenCRL", L"C:\\Keys\\list.CRL"}, L"", L"", false},
      {L"C:\\Keys\\doc.p7s", L"", {}, L"C:\\Keys", L"doc.p7s", false},
      {L"C:\\Keys\\doc.P7B", L"", {}, L"C:\\Keys", L"doc.P7B", false},
      {L"doc.p7s", L"", {}, L"", L"", true},
      {L"C:\\Keys\\x.p7s.exe", L"", {}, L"", L"", true},
      {L"C:\\Keys\\sign.dat", L"", {}, L"", L"", true},
  };
  for (const auto& c : cases) {
    view_.programs.clear();
    view_.opened.clear();
    viewer_runs_ = 0;
    // The button has to work with what stands in the field, so the typed path is expected in
    // key_slots[11] although OK was not pressed.
    view_.type(KEYINFO_EDIT_12, c.path);  // typed, not saved
    view_.click(KEYINFO_VIEW_12);
    const std::string name = utf8(c.path);
    EXPECT_EQ(state_.viewed_slot, 12) << name;
    EXPECT_EQ(state_.key_slots[11], name);
    // The table's flag gives the expected count; the counter is set back before each case, so one
    // start cannot hide the lack of another.
    EXPECT_EQ(viewer_runs_, c.viewer ? 1 : 0) << name;
    // An empty program in the table means that none may be started, which is checked as strictly
    // as a launch.
    if (c.program.empty()) {
      EXPECT_TRUE(view_.programs.empty()) << name;
    } else {
      ASSERT_EQ(view_.programs.size(), 1u) << name;
      EXPECT_EQ(view_.programs[0].program, c.program) << name;
      EXPECT_EQ(view_.programs[0].arguments, c.arguments) << name;
    }
    if (c.opened_file.empty()) {
      EXPECT_TRUE(view_.opened.empty()) << name;
    } else {
      ASSERT_EQ(view_.opened.size(), 1u) << name;
      EXPECT_EQ(view_.opened[0].folder, c.opened_folder) << name;
      EXPECT_EQ(view_.opened[0].file, c.opened_file) << name;
    }
  }
  EXPECT_TRUE(view_.boxes.empty());
  // Without a loaded core the viewer has nothing to read a base with, so the same click that
  // opened it for "sign.dat" must now end in the message.
  state_.core_module = nullptr;
  viewer_runs_ = 0;
  view_.click(KEYINFO_VIEW_12);
  EXPECT_EQ(viewer_runs_, 0);
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].text, L"Не могу загрузить библиотеку zarn_adm.dll");
}

TEST_F(KeyInfo, ThePageReadsSavesAndRefusesNoSlots) {
  // Fills the fourteen slots; the ninth is then taken out to show that a missing value there
  // leaves its field empty and does not stop the reading.
  for (int k = 1; k <= 14; ++k)
    values_[k == 1 ? "fileSignPKBase" : "fileSignPKBase" + std::to_string(k)] =
        testing_support::text_value("C:\\base" + std::to_string(k));
  values_.erase("fileSignPKBase9");
  put_settings();
  settings::CBaseOpenKeys page(state_);
  open(page);
  ASSERT_TRUE(page.read_complete());
  EXPECT_EQ(view_.controls[KEYINFO_EDIT_1].text, L"C:\\base1");
  EXPECT_EQ(view_.controls[KEYINFO_EDIT_14].text, L"C:\\base14");
  EXPECT_EQ(view_.controls[KEYINFO_EDIT_9].text, L"");
  EXPECT_EQ(state_.key_slots[12], "C:\\base13");

  view_.picked_file = L"C:\\chosen.dat";
  view_.click(KEYINFO_CHOOSE_8);
  EXPECT_EQ(view_.controls[KEYINFO_EDIT_8].text, L"C:\\chosen.dat");
  // A chosen file goes into the state at once, before anything is saved.
  EXPECT_EQ(state_.key_slots[7], "C:\\chosen.dat");

  // With no slot filled OK is refused, and the stored value checked below is still the old one:
  // the test for emptiness comes before the writing.
  for (const auto& slot : settings::key_slot_controls) view_.type(slot.edit, L"");
  view_.click(common::id_ok);
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(utf8(view_.boxes[0].text), settings::message_no_slots);
  EXPECT_EQ(view_.boxes[0].caption, L"Ошибка");
  EXPECT_EQ(stored_text("sys_key"), "C:\\base1");

  // One filled slot is enough, even the last.
  view_.type(KEYINFO_EDIT_14, L"C:\\only.dat");
  view_.click(common::id_ok);
  EXPECT_EQ(view_.boxes.back().text, L"Параметры базы ключей были сохранены в реестре");
  // Emptied slots are stored as empty texts and not left as they were; otherwise the old paths
  // would come back the next time the page is read.
  EXPECT_EQ(stored_text("sys_key"), "");
  EXPECT_EQ(stored_text("sys_key9"), "");
  EXPECT_EQ(stored_text("sys_key14"), "C:\\only.dat");

  view_.click(settings::command_defaults);
  EXPECT_EQ(view_.controls[KEYINFO_EDIT_1].text, L"C:\\Quillmark\\sign.dat");
  EXPECT_EQ(view_.controls[KEYINFO_EDIT_14].text, L"");
  // The defaults replace the slots in the state together with the fields, so viewing works with
  // them before they are saved.
  EXPECT_EQ(state_.key_slots[0], "C:\\Quillmark\\sign.dat");
  EXPECT_EQ(view_.focused, KEYINFO_EDIT_1);
  view_.click(common::id_cancel);
  EXPECT_EQ(closed_, 0);  // Cancel on this page does nothing

  // A missing required slot stops the reading; the core that cannot be
  // bound ends the program.
  values_.erase("fileSignPKBase4");
  put_settings();
  // A page of its own, because the values are read when a page is opened. The fourth slot is
  // required, unlike the ninth above.
  settings::CBaseOpenKeys partial(state_);
  open(partial);
  EXPECT_FALSE(partial.read_complete());
  ASSERT_EQ(view_.boxes.size(), 1u);
  // The message names the missing value, so the user can tell which setting is absent.
  EXPECT_NE(view_.boxes[0].text.find(L"fileSignPKBase4"), std::wstring::npos);
  values_["fileSignPKBase4"] = testing_support::text_value("C:\\base4");
  use_folder_without_core();
  settings::CBaseOpenKeys unbound(state_);
  open(unbound);
  // The first close request of the test: neither Cancel nor the incomplete reading asked for one,
  // a core that cannot be bound does.
  EXPECT_EQ(closed_, 1);
}

}  // namespace
}  // namespace settings_test
