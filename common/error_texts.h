// The Russian texts of the result codes the suite's programs print and log
// (UTF-8): one shared table, and the rows a program adds or words its own
// way laid over it. Codes without a text of their own give no_error_text.
#pragma once

#include <cstddef>

namespace common {

inline constexpr const char no_error_text[] = "Нет описания ошибки";

struct ErrorText {
  int code;
  const char* text;
};

// The program's own rows, looked up before the shared table: a row adds a
// code or replaces the shared text of one. Set once at start-up, before
// any text is looked up; the rows (a static table of the program's) must
// outlive every lookup. No rows (the default) leaves the shared table.
void set_error_text_overlay(const ErrorText* rows, std::size_t count);
template <std::size_t N>
void set_error_text_overlay(const ErrorText (&rows)[N]) {
  set_error_text_overlay(rows, N);
}

// The codes the property-sheet extension adds to the shared table (its
// overlay; the context menu keeps a table of its own).
inline constexpr ErrorText property_page_error_texts[] = {
    {7, "Ошибка открытия файла открытых ключей"},
    {34, "Ошибка записи файла RANDOM.BIN"},
    {50, "Ошибка - временный диск переполнен"},
    {51, "Ошибка - нет места на диске"},
    {331, "Время действия сертификата поставщика истекло"},
};

// The program's text of a result code: its overlay's, else the shared
// table's, else no_error_text.
const char* CrErrorText(int code);

// How many codes the shared table gives a text of their own.
std::size_t error_text_count();

}  // namespace common
