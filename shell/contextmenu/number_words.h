// The endings of the words that follow a number in the extension's texts.
#pragma once

namespace contextmenu {

// "дней", "день" or "дня" after the number `n`.
const char* DayWord(int n);

// The ending of "сертификат" after `n`: "" (1, 21, ...), "а" (2..4, 22..24,
// ...), "ов" (the rest, 11..14 among them), by DayWord's rule.
const char* CertificateWordEnding(int n);

}  // namespace contextmenu
