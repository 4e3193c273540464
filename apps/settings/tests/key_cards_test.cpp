// The key and certificate cards against an independent model: the golden
// files in data/cards were made by card_model.py from the shipped key
// template and a certificate template whose markers Word broke across
// lines, with the digest OpenSSL's GOST engine gives for the records' 256
// bytes (`openssl dgst -md_gost94`: f7f38dd341358a40...). Natively the
// core's digest fills the same cards; Word is a recorded launch through an
// Office key of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "apps/settings/key_cards.h"
#include "apps/settings/tests/tollend_fixture.h"
#include "apps/settings/tollend_core.h"
#include "base/whole_file.h"
#include "common/rtf_filler.h"
#include "platform/codepage.h"
#include "testing/office_registry.h"

namespace settings_test {
namespace {

// Ends with a slash, so file names are appended to it directly.
const std::string cards = std::string(SETTINGS_DATA_DIR) + "/cards/";
// The first sixteen hex digits of OpenSSL's output taken in pairs from the left, f7 f3 8d and so
// on, with no bytes swapped. The golden cards depend on this order.
const settings::DigestHead openssl_head = {0xf7, 0xf3, 0x8d, 0xd3, 0x41, 0x35, 0x8a, 0x40};
constexpr char signature_line[] = "Не включен режим проверки целостности сертификатов";
// The same sentence as the narrow one above: the card functions take that, while the viewer's hook
// is given this. The two must be changed together, or the hook's card no longer equals the golden
// file.
constexpr wchar_t signature_wide[] = L"Не включен режим проверки целостности сертификатов";

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The callers pass on data() without a length, so the file has to hold the whole record. A missing
// file gives an empty vector.
std::vector<std::uint8_t> record(const char* name) {
  const std::string bytes = read_all(cards + name);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// One byte for each letter, which the card functions expect of an identifier. In UTF-8 a Cyrillic
// letter would take two, and the eight-character file names below would come out shorter.
std::string in_1251(const wchar_t* text) { return platform::from_wide(text, platform::CodePage::cp1251); }

TEST(KeyCards, FilledAsTheModelFillsThem) {
  std::string key = read_all(ZARN_SHIPPED_TEMPLATE);
  // The text is both template and result: it is filled in place, and 0 means that the markers
  // looked for were found.
  EXPECT_EQ(settings::FillKeyCard(key, record("key_record.bin").data(), openssl_head, in_1251(L"Иванов01Клиент")), 0);
  EXPECT_EQ(key, read_all(cards + "key_card.rtf"));
  for (const auto& [input, golden] : {std::pair{"cert_record.bin", "cert_card.rtf"},
                                      std::pair{"cert_record_older.bin", "cert_card_older.rtf"}}) {
    // Read again for each record, since a filled card has no markers left for the next one.
    std::string text = read_all(cards + "shab_cert.rtf");
    EXPECT_EQ(settings::FillCertificateCard(text, record(input).data(), openssl_head, signature_line), 0) << input;
    EXPECT_EQ(text, read_all(cards + golden)) << input;
  }
}

TEST(KeyCards, MissingMarkersAndTheOtherCardsMarkersKept) {
  const std::vector<std::uint8_t> cert = record("cert_record.bin");
  const std::string row = "12 34 56 78 12 34 56 78 12 34 56 78 12 34 56 78";
  std::string fifteen = read_all(cards + "shab_cert.rtf");
  // The template holds this row sixteen times, once for each sixteen bytes of the 256. Taking out
  // the last leaves fifteen.
  fifteen.erase(fifteen.rfind(row), row.size());
  std::string text = fifteen;
  // The code is the number of the first row not found: fifteen are filled and the sixteenth is
  // missing.
  EXPECT_EQ(settings::FillCertificateCard(text, cert.data(), openssl_head, signature_line), 16);
  text = read_all(ZARN_SHIPPED_TEMPLATE);
  // The shipped key template has its sixteen rows, so filling gets past codes 1 to 16 and stops at
  // the first certificate marker, code 100.
  EXPECT_EQ(settings::FillCertificateCard(text, cert.data(), openssl_head, signature_line), 100);
  // Each certificate marker missing in turn: its code.
  const std::vector<std::string> markers = {
      "_\\'e8\\'e4\\'e5\\'ed\\'f2\\'e8\\'f4\\'e8\\'ea\\'e0\\'f2\\'ee\\'f0_\\'e1\\'f3\\'e4\\'e5\\'f2_\\'e7\\'e4\\'e5\\'f1\\'fc_____",
      "_\\'ea\\'ee\\'e4_\\'e7\\'e4\\'e5\\'f1\\'fc_", "_\\'cf\\'ce_\\'e7\\'e4\\'e5\\'f1\\'fc_",
      "_\\'e4\\'e0\\'f2\\'e0_\\'ed\\'e0\\'f7\\'e0\\'eb\\'e0_"};
  // Goes with the markers by index, so a marker added above needs its code at the same place here.
  const int codes[] = {100, 103, 104, 105};
  for (std::size_t i = 0; i < markers.size(); ++i) {
    text = read_all(cards + "shab_cert.rtf");
    const std::size_t at = text.find(markers[i]);
    // Guards the erase: with npos it would throw. It also shows that these markers stand unbroken
    // in the template, where a plain find can see them.
    ASSERT_NE(at, std::string::npos) << i;
    text.erase(at, markers[i].size());
    EXPECT_EQ(settings::FillCertificateCard(text, cert.data(), openssl_head, signature_line), codes[i]);
  }
  // The key card on the certificate template: the key lines go in, its
  // identifier line is missing; the certificate's markers stay.
  text = read_all(cards + "shab_cert.rtf");
  // The rows of digits are common to both templates, so they are filled before the missing
  // identifier gives 100. A nonzero result therefore does not mean an untouched text.
  EXPECT_EQ(settings::FillKeyCard(text, record("key_record.bin").data(), openssl_head, "x"), 100);
  EXPECT_NE(text.find(markers[1]), std::string::npos);
}

TEST(KeyCards, FindMarkerSkipsLineBreaks) {
  // The length counts the breaks inside the marker: "_mar\r\nker_" is 8 + 2 = 10 characters.
  // Breaks in front are left out, so the second but last row of the marker's start is position 2.
  // In "_m_marker_" the search must go back after the false start at 0 and find the marker at 2.
  const struct {
    const char* text;
    std::size_t position;
    std::size_t length;
  } cases[] = {{"ab_mar\r\nker_", 2, 10},  {"_mar\nk\re\r\nr_", 0, 12}, {"mark", std::string::npos, 0},
               {"\r\n_marker_", 2, 8},     {"_marker\r\n_", 0, 10},     {"_m_marker_", 2, 8}};
  for (const auto& c : cases) {
    const common::MarkerSpan span = common::FindMarker(c.text, "_marker_");
    EXPECT_EQ(span.position, c.position) << c.text;
    if (span.found()) {
      EXPECT_EQ(span.length, c.length) << c.text;
    }
  }
  std::string text = "a_mar\r\nker_b";
  // The whole span goes, its line break included, and the new bytes are written as RTF escapes.
  // Plain letters are escaped too: C8 becomes \'c8 and "z" becomes \'7a.
  EXPECT_TRUE(common::ReplaceMarker(text, "_marker_", "\xc8z"));
  EXPECT_EQ(text, "a\\'c8\\'7ab");
  // The marker was replaced above, so there is none left. The result is how a caller learns that a
  // template lacks one.
  EXPECT_FALSE(common::ReplaceMarker(text, "_marker_", "q"));
}

// Binds the real core, points the state at the two templates and sends temporary files to the
// test's folder. Word stays absent until word_at() is called, so a test can begin without Office.
class CardPrinting : public TollendTest {
 protected:
  void SetUp() override {
    TollendTest::SetUp();
    // The digest on a printed card comes from this core, so it has to be bound before a card is
    // printed.
    ASSERT_EQ(settings::BindCoreForSettings(nullptr, *stored_text("dll_path"), state_), 0);
    state_.key_card_template = ZARN_SHIPPED_TEMPLATE;
    state_.cert_card_template = cards + "shab_cert.rtf";
    environment_.set_temp(folder_ / "tmp");
    std::filesystem::create_directories(folder_ / "tmp");
  }
  // Puts Word's install folder into a registry of the test's own, so the result does not depend on
  // an Office installed on the machine.
  void word_at(const std::wstring& folder) {
    office_.emplace(folder_ / "office");
    office_->put(platform::RegistryRoot::local_machine, L"16.0\\Word\\InstallRoot", L"Path",
                 testing_support::wide_text_value(folder));
  }
  // Reads the card back through the single argument Word was started with. It expects exactly one
  // recorded launch, so a test that prints twice clears view_.programs in between.
  std::string launched_file() {
    EXPECT_EQ(view_.programs.size(), 1u);
    // EXPECT does not stop the function, so the missing launch has to be caught here before its
    // argument is used.
    if (view_.programs.empty() || view_.programs[0].arguments.size() != 1) return {};
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(read_whole_file(view_.programs[0].arguments[0], bytes), 0);
    return std::string(bytes.begin(), bytes.end());
  }

  testing_support::EnvironmentScope environment_;
  std::optional<testing_support::OfficeRegistry> office_;
};

TEST_F(CardPrinting, WordGetsTheCardWithTheCoresDigest) {
  word_at(L"C:\\Office16\\");
  const std::vector<std::uint8_t> key = record("key_record.bin");
  EXPECT_EQ(settings::PrintKeyCard(view_, state_, key.data(), in_1251(L"Иванов01Клиент")), 0);
  EXPECT_EQ(view_.programs.at(0).program, L"C:\\Office16\\WinWord.exe");
  EXPECT_EQ(launched_file(), read_all(cards + "key_card.rtf"));
  std::wstring path;
  ASSERT_TRUE(settings::CardPath(in_1251(L"Иванов01Клиент"), path));
  EXPECT_EQ(view_.programs.at(0).arguments.at(0), path);
  // The name takes the identifier's first eight characters: eight for "Иванов01" and four for
  // ".rtf" make the twelve compared.
  EXPECT_EQ(path.substr(path.size() - 12), L"Иванов01.rtf");

  // Otherwise the key card's launch would still be first in the list and the certificate's would
  // be the second.
  view_.programs.clear();
  const std::vector<std::uint8_t> cert = record("cert_record.bin");
  EXPECT_EQ(settings::PrintCertificateCard(view_, state_, cert.data(), in_1251(L"Иванов01Клиент"), signature_line), 0);
  // One eight-character prefix, one file: the certificate's card replaced the key's.
  EXPECT_EQ(view_.programs.at(0).arguments.at(0), path);
  EXPECT_EQ(launched_file(), read_all(cards + "cert_card.rtf"));
  EXPECT_TRUE(view_.boxes.empty());
}

TEST_F(CardPrinting, HostileIdentifiersStayInThePrivateFolder) {
  std::wstring safe;
  ASSERT_TRUE(settings::CardPath("a", safe));
  // Takes "a.rtf", five characters, off the end and leaves the folder with its separator.
  const std::wstring folder = safe.substr(0, safe.size() - 5);
  // Characters a file name cannot hold, and blanks, become "_" while dots stay, and the name is
  // cut to eight characters. So a quote, "<", "|", ">", a tab and "12345" give five underscores
  // and "123".
  const struct {
    const char* identifier;
    const wchar_t* name;
  } cases[] = {{"..\\..\\x", L".._.._x.rtf"}, {"/m a:b*?", L"_m_a_b__.rtf"}, {"\"<|>\t12345", L"_____123.rtf"}};
  for (const auto& c : cases) {
    std::wstring path;
    ASSERT_TRUE(settings::CardPath(c.identifier, path));
    EXPECT_EQ(path, folder + c.name) << c.identifier;
  }
}

TEST_F(CardPrinting, Failures) {
  const std::vector<std::uint8_t> key = record("key_record.bin");
  // No Office: Word cannot be started.
  EXPECT_EQ(settings::PrintKeyCard(view_, state_, key.data(), "ABC"), 1);
  // No Office key has been set at this point, so the start of Word itself fails after the card has
  // been filled.
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(utf8(view_.boxes[0].text), "Не могу запустить WinWord!!!\n\nВозможно, в системе не установлен Microsoft Office");
  EXPECT_EQ(view_.boxes[0].caption, L"Ошибка");

  word_at(L"C:\\Office16\\");
  const std::string missing = utf8((folder_ / "none.rtf").wstring());
  const std::string fifteen_path = utf8((folder_ / "fifteen.rtf").wstring());
  std::string fifteen = read_all(ZARN_SHIPPED_TEMPLATE);
  const std::string row = "12 34 56 78 12 34 56 78 12 34 56 78 12 34 56 78";
  // Leaves the key template with fifteen rows of digits, which gives code 16 below.
  fifteen.erase(fifteen.rfind(row), row.size());
  std::ofstream(fifteen_path, std::ios::binary) << fifteen;
  // A template that does not open, one a row short, and one of the other card. The path stands in
  // quotes with code 16 and without them with code 100.
  const struct {
    std::string template_path;
    std::string box;
  } cases[] = {{missing, "Не могу открыть файл шаблона\n" + missing},
               {fifteen_path, "Ошибка номер 16 в формате файла шаблона\n\"" + fifteen_path + "\""},
               {cards + "shab_cert.rtf", "Ошибка номер 100 в формате файла шаблона\n" + cards + "shab_cert.rtf"}};
  for (const auto& c : cases) {
    view_ = testing_support::FakeDialogView();
    state_.key_card_template = c.template_path;
    EXPECT_EQ(settings::PrintKeyCard(view_, state_, key.data(), "ABC"), 1);
    ASSERT_EQ(view_.boxes.size(), 1u);
    EXPECT_EQ(utf8(view_.boxes[0].text), c.box);
    // A card that could not be filled must not reach Word.
    EXPECT_TRUE(view_.programs.empty());
  }
}

TEST_F(CardPrinting, TheBaseViewersHooksPrintTheCards) {
  word_at(L"C:\\Office16\\");
  settings::install_card_printing(state_);
  settings::BaseRecord base{};
  const std::vector<std::uint8_t> cert = record("cert_record.bin");
  // The viewer hands its hooks a fixed-size record, so the certificate has to fit into it.
  std::copy(cert.begin(), cert.end(), base.begin());
  state_.print_certificate_card(view_, base, L"Иванов01Клиент", signature_wide);
  EXPECT_EQ(launched_file(), read_all(cards + "cert_card.rtf"));
  view_.programs.clear();
  // Leaves the first 288 bytes, the key's own piece, and clears the certificate part, as the
  // look-up does for a record of a key base. The card equals the golden key card, so both sample
  // records carry the same key.
  std::fill(base.begin() + 288, base.end(), 0);
  state_.print_key_card(view_, base, L"Иванов01Клиент");
  EXPECT_EQ(launched_file(), read_all(cards + "key_card.rtf"));
  // A core without its hash functions: the digest's format error, no crash.
  state_.core.cr_hash_open = nullptr;
  view_ = testing_support::FakeDialogView();
  state_.print_key_card(view_, base, L"ABC");
  ASSERT_EQ(view_.boxes.size(), 1u);
  // The failed digest is reported through the same message as a template error, with 20 as its
  // number.
  EXPECT_EQ(utf8(view_.boxes[0].text).rfind("Ошибка номер 20 в формате файла шаблона\n", 0), 0u);
}

}  // namespace
}  // namespace settings_test
