// Page 3 over the settings keys: the saved values and the counter read at
// initialisation, the counter of a new code, composition as fields change,
// saving, the two check sets, the identifier dialog and the counter's
// advance after a key is made.
#include <gtest/gtest.h>

#include "apps/keygen/key_serial.h"
#include "apps/keygen/wizard_page3.h"
#include "platform/codepage.h"
#include "testing/fake_dialog_view.h"
#include "testing/settings_registry.h"

namespace {

using testing_support::FakeDialogView;
using testing_support::number_value;
using testing_support::text_value;

// Reads back what the page saved for the current user. On Windows the view has to be the 32-bit
// one the settings are kept in, or the saved values would not be found.
std::wstring user_text(const std::string& name) {
  std::wstring text;
  platform::registry_read_string(platform::RegistryRoot::current_user, L"SOFTWARE\\Korvane\\Quillmark60",
                                 platform::to_wide(name, platform::CodePage::utf8), text,
#ifdef _WIN32
                                 platform::RegistryView::registry32
#else
                                 platform::RegistryView::native
#endif
  );
  return text;
}

// folder_ must stay declared before registry_, which is built from its path. state_ is shared by
// the page and the identifier dialog and is new for each test.
class Page3 : public ::testing::Test {
 protected:
  testing_support::TestFolder folder_{"keygen-page3"};
  testing_support::SettingsRegistry registry_{folder_.path()};
  keygen::FerrowState state_;
};

TEST_F(Page3, InitialisationReadsTheSavedValuesAndTheCodesCounter) {
  registry_.user("str_FAMILY", text_value("Иванов"));
  registry_.user("str_NAME", text_value("Петр"));
  registry_.user("str_OTCH", text_value("Сергеевич"));
  registry_.user("str_DOLZH", text_value("главный бухгалтер"));
  registry_.user("str_ORGAN", text_value("Банк"));
  registry_.user("str_KOD_ORGAN", text_value("42"));
  // The counter's name carries the code padded with zeros to six characters, so code 42 finds
  // str_KEY_000042.
  registry_.user("str_KEY_000042", text_value("0007"));
  FakeDialogView view;
  keygen::CWizardPage3 page(state_);
  view.run(page);
  EXPECT_EQ(view.controls[PAGE3_SERIAL].text, L"0007");
  EXPECT_EQ(view.controls[PAGE3_ORGANISATION].text, L"Банк");
  // Code and serial together fill eight characters: 42 becomes 0042 and leaves four for 0007. Then
  // come "s", the family name with two initials, a space and the shortened position. The
  // six-character code below leaves two, so serial 1 becomes 01.
  EXPECT_EQ(view.controls[PAGE3_IDENTIFIER].text, L"00420007sИвановПС ГлБухгалтер");
  EXPECT_EQ(state_.page_code, L"0042");

  // A new code: its counter, or "1" when it has none; a REG_DWORD counter
  // is not one.
  registry_.user("str_KEY_ABCDEF", number_value(5));
  view.type(PAGE3_CODE, L"abcdef");
  EXPECT_EQ(view.controls[PAGE3_SERIAL].text, L"1");
  EXPECT_EQ(view.controls[PAGE3_IDENTIFIER].text, L"ABCDEF01sИвановПС ГлБухгалтер");
  view.type(PAGE3_CODE, L"42");
  EXPECT_EQ(view.controls[PAGE3_SERIAL].text, L"0007");
  view.type(PAGE3_POSITION, L"кассир");
  EXPECT_EQ(view.controls[PAGE3_IDENTIFIER].text, L"00420007sИвановПС Кассир");
}

TEST_F(Page3, NextSavesChecksAndHandsOnTheIdentifier) {
  FakeDialogView view;
  keygen::CWizardPage3 page(state_);
  view.run(page);
  // With every field empty the eight leading characters are zeros, and the space before the
  // position is still there.
  EXPECT_EQ(view.controls[PAGE3_IDENTIFIER].text, L"00000000s ");
  view.type(PAGE3_FAMILY, L"Ли");
  view.type(PAGE3_NAME, L"Ян");
  view.type(PAGE3_PATRONYMIC, L"Ву");
  view.type(PAGE3_POSITION, L"кассир");
  view.type(PAGE3_ORGANISATION, L"Банк");
  view.type(PAGE3_CODE, L"ab12");
  view.type(PAGE3_SERIAL, L"3");
  EXPECT_EQ(view.controls[PAGE3_IDENTIFIER].text, L"AB120003sЛиЯВ Кассир");

  // The user edits the identifier into a wrong shape: the box, no move.
  view.type(PAGE3_IDENTIFIER, L"AB12ZZ-3sЛи");
  EXPECT_FALSE(page.on_wizard_next(view));
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, L"Порядковый номер ключа (символы 7..8) должен состоять из латинских букв или цифр!");
  EXPECT_EQ(view.boxes[0].caption, L"Ошибка идентификатора ЭП");
  EXPECT_EQ(view.boxes[0].icon, platform::MessageIcon::error);
  EXPECT_FALSE(state_.owner_record_ready);
  // Saved all the same.
  EXPECT_EQ(user_text("str_FAMILY"), L"Ли");
  // The code is saved as typed, while the counter's name uses it in capitals and padded: ab12
  // gives str_KEY_00AB12.
  EXPECT_EQ(user_text("str_KOD_ORGAN"), L"ab12");
  EXPECT_EQ(user_text("str_KEY_00AB12"), L"3");

  view.type(PAGE3_IDENTIFIER, L"AB12ZZ03sЛи");
  EXPECT_TRUE(page.on_wizard_next(view));
  EXPECT_TRUE(state_.owner_record_ready);
  // The identifier edited by hand is handed on as it stands, although the fields would compose
  // AB120003.
  EXPECT_EQ(state_.wizard.identifier, L"AB12ZZ03sЛи");
  EXPECT_EQ(state_.owner.full_name, L"Ли Ян Ву");
  EXPECT_EQ(state_.owner.position, L"кассир");
  EXPECT_EQ(state_.owner.organisation, L"Банк");
}

TEST_F(Page3, TheIdentifierDialogTakesDigitsOnlyAsTheSerial) {
  FakeDialogView page_view;
  keygen::CWizardPage3 page(state_);
  page_view.run(page);
  FakeDialogView view;
  keygen::CDialogForSheet dialog(state_, page, page_view);
  view.run(dialog);
  EXPECT_FALSE(view.controls[common::id_ok].shown);

  // Characters 7 and 8 are the letters AB, which the wizard's check would accept but this dialog
  // refuses. The value set next shows that a refused save clears the stored identifier instead of
  // keeping the earlier one.
  page_view.type(PAGE3_IDENTIFIER, L"ABCDEFABsИванов");
  state_.wizard.identifier = L"earlier";
  view.click(IDENTIFIER_SAVE);
  EXPECT_FALSE(view.ended());
  EXPECT_EQ(state_.wizard.identifier, L"");
  // The error appears on the page's view, not on the dialog's own.
  ASSERT_EQ(page_view.boxes.size(), 1u);
  EXPECT_EQ(page_view.boxes[0].text, L"Порядковый номер ключа (символы 7..8) должен состоять из цифр!");

  // Characters 5-6 mixed pass here (the wizard refuses them).
  page_view.type(PAGE3_IDENTIFIER, L"ABCD1E01sИванов");
  view.click(IDENTIFIER_SAVE);
  EXPECT_EQ(view.result, common::id_ok);
  EXPECT_EQ(state_.wizard.identifier, L"ABCD1E01sИванов");
  // The dialog hands on only the identifier; the owner record is left for the wizard's Next.
  EXPECT_FALSE(state_.owner_record_ready);
}

// Code 12345 is composed as 012345 with a two-character serial; after the
// first key the next identifier is another one.
TEST_F(Page3, TwoKeysOfCode12345GetTwoIdentifiers) {
  std::vector<std::wstring> identifiers;
  for (int key = 0; key < 2; ++key) {
    // A new page on each pass reads the counter from the registry again, so the second identifier
    // depends on what IncrementKeySerial stored after the first.
    FakeDialogView view;
    keygen::CWizardPage3 page(state_);
    view.run(page);
    if (key == 0) {
      view.type(PAGE3_FAMILY, L"Ли");
      view.type(PAGE3_CODE, L"12345");
    }
    ASSERT_TRUE(page.on_wizard_next(view));
    identifiers.push_back(state_.wizard.identifier);
    keygen::IncrementKeySerial(state_.wizard.identifier, state_.page_code);
  }
  EXPECT_EQ(identifiers[0], L"01234501sЛи ");
  EXPECT_EQ(identifiers[1], L"01234502sЛи ");
  // Serial 01 was advanced to 02, then 02 to 03. Reading with the unpadded code finds the same
  // counter.
  EXPECT_EQ(keygen::ReadKeySerial(L"12345").value_or(L"none"), L"03");
}

TEST_F(Page3, CountersAreTextsOfTwentyBytesAtMost) {
  // Nineteen digits and the closing zero make exactly 20 bytes and are read; the twenty digits
  // below need 21 and count as no counter.
  registry_.user("str_KEY_000042", text_value("1234567890123456789"));
  EXPECT_EQ(keygen::ReadKeySerial(L"42").value_or(L"none"), L"1234567890123456789");
  registry_.user("str_KEY_000042", text_value("12345678901234567890"));
  EXPECT_FALSE(keygen::ReadKeySerial(L"42").has_value());
  registry_.user("str_KEY_000042", number_value(7));
  EXPECT_FALSE(keygen::ReadKeySerial(L"42").has_value());
  // The next serial comes from the identifier, not from the stored value: 0042 after the code
  // gives 43, written without the leading zeros, and replaces the unreadable number.
  keygen::IncrementKeySerial(L"00420042sИванов", L"0042");
  EXPECT_EQ(keygen::ReadKeySerial(L"0042").value_or(L"none"), L"43");
  // Seven characters are too short to hold a code and a serial, so the counter stays at 43.
  keygen::IncrementKeySerial(L"0042004", L"0042");
  EXPECT_EQ(keygen::ReadKeySerial(L"0042").value_or(L"none"), L"43");
}

}  // namespace
