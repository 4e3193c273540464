/*
 * Picks the Russian word ending for a count from its last two digits, one rule serving both days
 * and certificates.
 */
#include "shell/contextmenu/number_words.h"

namespace contextmenu {
namespace {

enum class WordForm { one, few, many };

WordForm word_form(int n) {
  const int tens = n % 100, units = n % 10;
  // The teens are tested first because their last digit misleads: 11 gives many, 21 gives one, 22
  // few and 25 many.
  if ((tens >= 10 && tens <= 20) || units == 0 || units >= 5) return WordForm::many;
  return units == 1 ? WordForm::one : WordForm::few;
}

const char* ending(int n, const char* one, const char* few, const char* many) {
  switch (word_form(n)) {
    case WordForm::one: return one;
    case WordForm::few: return few;
    default: return many;
  }
}

}  // namespace

const char* DayWord(int n) { return ending(n, "день", "дня", "дней"); }

const char* CertificateWordEnding(int n) { return ending(n, "", "а", "ов"); }

}  // namespace contextmenu
