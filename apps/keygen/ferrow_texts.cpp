#include "apps/keygen/ferrow_texts.h"

#include "common/error_texts.h"
#include "common/operation_log.h"

namespace keygen {
namespace {

using common::no_error_text;

// This program's five differences from the shared table; the CMS codes
// 323-337 have no text here.
constexpr common::ErrorText ferrow_error_texts[] = {
    {1, "Недостаточно памяти или ошибка в %temp%\\random.bin"},
    {29, "Ошибка использования таблетки - нет драйвера Hollet"},
    {31, "Ошибка чтения таблетки"},
    {35, "Ошибка записи таблетки"},
    {44, "Ошибка расшифрования буфера"},
    {323, no_error_text}, {324, no_error_text}, {325, no_error_text}, {326, no_error_text}, {327, no_error_text},
    {328, no_error_text}, {329, no_error_text}, {330, no_error_text}, {331, no_error_text}, {332, no_error_text},
    {333, no_error_text}, {334, no_error_text}, {335, no_error_text}, {336, no_error_text}, {337, no_error_text},
};

}  // namespace

void configure_ferrow_texts(const FerrowSettings& settings) {
  common::set_error_text_overlay(ferrow_error_texts);
  common::operation_log().configure(settings.log_use != 0, settings.log_file, log_entry_cut);
}

}  // namespace keygen
