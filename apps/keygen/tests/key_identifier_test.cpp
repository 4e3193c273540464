// The key identifier's composition, its two sets of checks and the serial's
// advance, as tables.
#include <gtest/gtest.h>

#include "apps/keygen/key_identifier.h"

namespace {

using keygen::CheckSet;
using keygen::OwnerData;

// An identifier is the code padded with zeros, a serial filling the rest of eight characters, the
// letter s, surname with initials, a blank and the position. A code of up to four characters
// leaves four for the serial, a longer one is brought to six and leaves two. The limit is 32: the
// first row's 8 + 1 + 8 + 1 + 16 is 34, so ГлавныйБухгалтер shrinks to ГлБухгалтер and the total
// to 29.
TEST(KeyIdentifier, Composition) {
  struct Case {
    const char* what;
    OwnerData owner;
    std::wstring identifier;
  } cases[] = {
      {"stage 1 is 34 long: the first word abbreviated to Гл",
       {L"Иванов", L"Петр", L"Сергеевич", L"главный бухгалтер", L"42", L""},
       L"00420000sИвановПС ГлБухгалтер"},
      {"a six-letter code takes two serial characters", {L"Ли", L"Ян", L"", L"", L"abcdef", L"7"}, L"ABCDEF07sЛиЯ "},
      {"five characters padded to six", {L"Ли", L"", L"", L"", L"12345", L""}, L"012345" L"00sЛи "},
      {"blanks leave code and serial", {L"Ли", L"", L"", L"", L" 4 2", L" 1 "}, L"00420001sЛи "},
      {"serial 10000 cut to 1000", {L"Ли", L"", L"", L"", L"42", L"10000"}, L"00421000sЛи "},
      {"one word 33 long: blanks removed", {L"Иванов", L"Петр", L"Сергеевич", L"Администраторов", L"42", L""},
       L"00420000sИвановПСАдминистраторов"},
      {"nothing fits: the last candidate cut to 32",
       {L"Константинопольский", L"Иван", L"Ильич", L"старший экономист отдела кредитования", L"42", L""},
       L"00420000sКонстантинопольскийИИСт"},
      {"стажер keeps four letters",
       {L"Петров", L"Олег", L"Ильич", L"стажер отдела ценных бумаг", L"ABCD", L"12"},
       L"ABCD0012sПетровОИСтажОтдЦенБумаг"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keygen::ComposeKeyIdentifier(c.owner), c.identifier);
  }
}

// Words are joined without blanks, each starting with a capital, though a leading ё stays small.
// Stage 1 keeps words whole; stages 2 to 4 shorten the first one, two and three. A shortened word
// keeps three letters, but главный and старший keep two, стажер and экономист four. Letters after
// the first keep their case, so СТАРШИЙ gives СТ.
TEST(KeyIdentifier, PositionAbbreviationByStage) {
  struct Case {
    const wchar_t* position;
    int stage;
    const wchar_t* text;
  } cases[] = {
      {L"главный бухгалтер", 1, L"ГлавныйБухгалтер"},
      {L"главный бухгалтер", 2, L"ГлБухгалтер"},
      {L"СТАРШИЙ кассир", 2, L"СТКассир"},
      {L"Стажёр отдела", 2, L"СтажОтдела"},
      {L"ЭКОНОМИСТ отдела", 2, L"ЭКОНОтдела"},
      {L"инспектор", 1, L"Инспектор"},
      {L"ёлочный ст", 3, L"ёлоСт"},
      {L"chief accountant", 2, L"ChiAccountant"},
      // Five words: at most three abbreviated; two blanks make an empty word.
      {L"заместитель начальника отдела учета операций", 4, L"ЗамНачОтдУчетаОпераций"},
      {L"а  б", 3, L"АБ"},
  };
  for (const Case& c : cases) EXPECT_EQ(keygen::position_abbreviation(c.position, c.stage), c.text) << c.position;
}

// An empty string means no problem. The sets part in two places: the wizard refuses a mixed pair
// at characters 5 and 6 (A1 in 0042A101sX), and the dialog wants digits at 7 and 8, where the
// wizard also takes letters. In 0!4200AAsX the dialog finds code and serial both wrong and names
// the code, the earlier rule.
TEST(KeyIdentifier, ChecksOfTheWizardAndOfTheIdentifierDialog) {
  const std::wstring too_short = L"Длина идентификатора должна быть не менее 9 символов!";
  const std::wstring too_long = L"Длина идентификатора должна быть не более 32 символов!";
  const std::wstring code56 = L"Код удостоверяющего центра (символы 5..6) должен состоять из латинских букв!";
  const std::wstring code16 = L"Код удостоверяющего центра (символы 1..6) должен состоять из латинских букв или цифр!";
  const std::wstring serial_wizard = L"Порядковый номер ключа (символы 7..8) должен состоять из латинских букв или цифр!";
  const std::wstring serial_dialog = L"Порядковый номер ключа (символы 7..8) должен состоять из цифр!";
  const std::wstring letter_s = L"На месте 9 должна обязательно стоять буква s!";
  struct Case {
    const wchar_t* identifier;
    std::wstring wizard;
    std::wstring dialog;
  } cases[] = {
      {L"00420000", too_short, too_short},
      {L"00420000sИвановПС ГлБухгалтерABCD", too_long, too_long},
      {L"00420000sИвановПС ГлБухгалтерABC", L"", L""},
      {L"0042A101sX", code56, L""},
      {L"0!4200AAsX", code16, code16},
      {L"0042ZZ01sX", L"", L""},
      {L"ABCDEFABsX", L"", serial_dialog},
      {L"ABCDEF0-sX", serial_wizard, serial_dialog},
      {L"ABCDEF01xX", letter_s, letter_s},
      {L"АБCDEF01sX", code16, code16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keygen::key_identifier_problem(c.identifier, CheckSet::wizard), c.wizard) << c.identifier;
    EXPECT_EQ(keygen::key_identifier_problem(c.identifier, CheckSet::identifier_dialog), c.dialog) << c.identifier;
  }
}

// A two-character serial counts in base 36, digits before letters: 09 becomes 0A, 9Z becomes A0,
// and ZZ stays. A four-character serial counts in decimal, read up to the first letter and
// returned without leading zeros: 12AB gives 13, 0042 gives 43.
TEST(KeyIdentifier, SerialAdvance) {
  struct Case {
    const wchar_t* identifier;
    // Sets where the code ends if the identifier begins with it; otherwise letters at characters 5
    // and 6 mean a six-character code.
    const wchar_t* page_code;
    const wchar_t* code;
    const wchar_t* serial;
  } cases[] = {
      {L"0042ZZ01sX", L"", L"0042ZZ", L"02"},
      {L"ABCDEF9ZsX", L"ABCDEF", L"ABCDEF", L"A0"},
      {L"ABCDEFZZsX", L"ABCDEF", L"ABCDEF", L"ZZ"},
      {L"ABCDEF0zsX", L"ABCDEF", L"ABCDEF", L"10"},
      {L"ABCDEFY9sX", L"", L"ABCDEF", L"YA"},
      {L"00420042sX", L"0042", L"0042", L"43"},
      {L"004212ABsX", L"0042", L"0042", L"13"},
      {L"00429999sX", L"0042", L"0042", L"10000"},
      // Code 12345 composes 012345 and a two-character serial: the page's
      // code says which layout the identifier has.
      {L"01234500sX", L"012345", L"012345", L"01"},
      {L"ABCD1209sX", L"ABCD12", L"ABCD12", L"0A"},
      // Typed by hand with another code: characters 5-6 decide.
      {L"01234500sX", L"0042", L"0123", L"4501"},
      {L"01234500", L"", L"0123", L"4501"},
  };
  for (const Case& c : cases) {
    keygen::SerialAdvance next;
    ASSERT_TRUE(keygen::next_key_serial(c.identifier, c.page_code, next)) << c.identifier;
    EXPECT_EQ(next.code, c.code) << c.identifier;
    EXPECT_EQ(next.serial, c.serial) << c.identifier;
  }
  // Seven characters cannot hold code and serial, which take eight; the s after them is not
  // required, as 01234500 shows.
  keygen::SerialAdvance next;
  EXPECT_FALSE(keygen::next_key_serial(L"0042001", L"0042", next));
}

// Blanks are dropped and letters raised before the code is padded or cut to six. A composed
// identifier pads 42 to four characters, this name to six.
TEST(KeyIdentifier, CounterNames) {
  EXPECT_EQ(keygen::KeySerialValueName(L"42"), "str_KEY_000042");
  EXPECT_EQ(keygen::KeySerialValueName(L" ab cd "), "str_KEY_00ABCD");
  EXPECT_EQ(keygen::KeySerialValueName(L"abcdefgh"), "str_KEY_ABCDEF");
  EXPECT_EQ(keygen::KeySerialValueName(L""), "str_KEY_000000");
}

}  // namespace
