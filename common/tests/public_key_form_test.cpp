// The printed public-key form against an independent model
// (public_key_form_model.py made the expected files from the shipped
// template), each missing marker's error, and the escapes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/public_key_form.h"
#include "common/rtf_filler.h"
#include "platform/codepage.h"

namespace {

std::string read_all(const std::string& path) {
  // Binary mode matters, as the filled form is compared byte for byte. A file that cannot be
  // opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string shipped_template() { return read_all(ZARN_SHIPPED_TEMPLATE); }

std::string in_1251(const wchar_t* text) { return platform::from_wide(text, platform::CodePage::cp1251); }

// Holds the bytes that the forms point to, so it must outlive them. As 7 is odd, i * 7 + 3 modulo
// 256 gives each byte value exactly once (36 gives 255, 37 wraps to 6), so a swapped or repeated
// byte changes the printed form.
struct Inputs {
  std::uint8_t record[256];
  std::uint8_t number[8] = {0x0C, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xA7};
  Inputs() {
    for (int i = 0; i < 256; ++i) record[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
};

TEST(PublicKeyForm, FilledAsTheModelFillsIt) {
  const Inputs in;
  common::PublicKeyForm file;
  file.record = in.record;
  const std::uint8_t head_a[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  std::copy(head_a, head_a + 8, file.digest_head);
  // Braces, a backslash and Cyrillic letters all mean something else in raw RTF, so they show
  // whether the identifier is escaped.
  file.identifier = in_1251(L"Аб{\\}В01sИванов");
  file.full_name = in_1251(L"Иванов Иван Иванович");
  file.position = in_1251(L"Главный бухгалтер");
  file.organisation = in_1251(L"ООО \"Ромашка\"");

  common::PublicKeyForm tablet;
  tablet.record = in.record;
  const std::uint8_t head_b[8] = {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
  std::copy(head_b, head_b + 8, tablet.digest_head);
  tablet.identifier = "ABCD0001sIvanov";
  // The number of the carrier is what sets this form apart from the first one, where it is left
  // unset.
  tablet.carrier_number = in.number;
  tablet.full_name = "Petrov";
  tablet.organisation = "Bank";

  const struct {
    const common::PublicKeyForm& form;
    const char* expected;
  } cases[] = {{file, "public_key_form_file.rtf"}, {tablet, "public_key_form_tablet.rtf"}};
  for (const auto& c : cases) {
    // Filling edits the text in place and uses up its markers, so each case starts from a new copy
    // of the template.
    std::string text = shipped_template();
    // Without this check a template that could not be read would look like a failure to fill it.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(common::FillPublicKeyForm(text, c.form), 0);
    EXPECT_EQ(text, read_all(std::string(ZARN_TEST_DATA_DIR) + "/" + c.expected)) << c.expected;
  }
}

TEST(PublicKeyForm, AMissingMarkerNamesItsError) {
  const Inputs in;
  common::PublicKeyForm form;
  form.record = in.record;
  form.identifier = "ABCD0001";
  const std::string hex_line = "12 34 56 78 12 34 56 78 12 34 56 78 12 34 56 78";
  const std::string base = shipped_template();
  // Removes the last occurrences, so the earlier ones still get filled. If the template had no
  // such marker, erase would throw and the case could not pass by accident.
  auto without = [&](const std::string& marker, int times = 1) {
    std::string text = base;
    for (int i = 0; i < times; ++i) text.erase(text.rfind(marker), marker.size());
    return text;
  };
  // The 256 bytes of the record take 16 lines of 16, and the error is the number of the first line
  // not found. With one line removed 15 are filled and the result is 16; with three removed 13 are
  // filled and the result is 14.
  const struct {
    const char* what;
    std::string text;
    int error;
  } cases[] = {
      {"the last hex line", without(hex_line), 16},
      {"three hex lines", without(hex_line, 3), 14},
      {"the control value", without("1234 5678 1234 5678"), common::form_no_control_value},
      {"the identifier line", without(common::PublicKeyFormIdentifierLine()), common::form_no_identifier_line},
      {"the tablet line", without(common::PublicKeyFormTabletLine()), common::form_no_tablet_line},
      {"the number marker", without(common::PublicKeyFormNumberMarker()), common::form_no_number_marker},
      {"the owner's markers (optional)", without("_Organizatsija_"), 0},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(common::FillPublicKeyForm(text, form), c.error) << c.what;
  }
  // The settings program's search: the lines with the paragraph mark in
  // front, kept in front of what replaces them; a line without it is not
  // found.
  std::string text = base;
  // From here on the search text includes the paragraph mark, so a line must directly follow "\par
  // " to be found.
  form.line_prefix = "\\par ";
  EXPECT_EQ(common::FillPublicKeyForm(text, form), 0);
  EXPECT_NE(text.find("\\par " + common::RtfEscape(in_1251(L"Идентификатор: ")) + common::RtfHexBytes("ABCD0001")),
            std::string::npos);
  // This form has no carrier number, and the tablet line is gone from the filled text.
  EXPECT_EQ(text.find(common::PublicKeyFormTabletLine()), std::string::npos);
  text = base;
  // Replaces the 5 characters of "\par " while the identifier line itself stays, so the lost
  // prefix is the sole cause of the error.
  text.replace(text.find("\\par " + common::PublicKeyFormIdentifierLine()), 5, "\\line");
  EXPECT_EQ(common::FillPublicKeyForm(text, form), common::form_no_identifier_line);
  // The markers must match the template byte for byte, and their lengths give away an accidental
  // change to one of them.
  EXPECT_EQ(common::PublicKeyFormIdentifierLine().size(), 150u);
  EXPECT_EQ(common::PublicKeyFormTabletLine().size(), 119u);
  EXPECT_EQ(common::PublicKeyFormNumberMarker().size(), 64u);
}

TEST(RtfFiller, EscapesAndReplacesOnce) {
  // Backslashes and braces get a backslash in front. Bytes from 0x80 up and the line feed become
  // hex escapes, as RTF readers ignore a raw line feed.
  EXPECT_EQ(common::RtfEscape(std::string("a\\b{c}d\x80\xff\n", 10)), "a\\\\b\\{c\\}d\\'80\\'ff\\'0a");
  // Unlike RtfEscape this one turns plain letters into hex too: "A" becomes \'41.
  EXPECT_EQ(common::RtfHexBytes("A\xe9"), "\\'41\\'e9");
  std::string text = "xx-yy-xx";
  EXPECT_TRUE(common::RtfReplaceFirst(text, "xx", "z"));
  EXPECT_EQ(text, "z-yy-xx");
  EXPECT_FALSE(common::RtfReplaceFirst(text, "q", "z"));
  // An empty search text is found at position 0 of any string, so without a refusal it would put
  // "z" in front.
  EXPECT_FALSE(common::RtfReplaceFirst(text, "", "z"));
  EXPECT_EQ(text, "z-yy-xx");
}

}  // namespace
