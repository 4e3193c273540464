#include "shell/contextmenu/extension_texts.h"

#include "common/error_texts.h"

namespace contextmenu {
namespace {

using common::no_error_text;

// This program's differences from the shared table: changed texts, the
// chain codes worded its own way, and no text for the codes that never
// occur here.
constexpr common::ErrorText extension_error_texts[] = {
    {7, "Ошибка открытия файла открытых ключей"},
    {22, "Ошибка чтения узла замены"},
    {34, "Ошибка записи файла RANDOM.BIN"},
    {50, "Ошибка - временный диск переполнен"},
    {51, "Ошибка - нет места на диске"},
    {302, "Ошибка декодирования сертификата"},
    {325, "Число добавляемых сертификатов превышает длину цепочки"},
    {326, "Очередной сертификат в цепочке не найден"},
    {327, "Сертификат в цепочке просрочен"},
    {328, "Нет корневого сертификата в цепочке сертификатов, не найден в хранилище сертификатов"},
    {330, "Сертификат в цепочке не может быть проверен"},
    {331, "Сертификат в цепочке просрочен"},
    {332, "Сертификат в цепочке занесен в стоп-лист"},
    {333, "Стоп-лист имеет неверную подпись"},
    {334, "Стоп-лист просрочен"},
    {8, no_error_text}, {10, no_error_text}, {16, no_error_text}, {20, no_error_text}, {27, no_error_text},
    {28, no_error_text}, {33, no_error_text}, {36, no_error_text}, {38, no_error_text}, {41, no_error_text},
    {323, no_error_text}, {324, no_error_text}, {329, no_error_text}, {335, no_error_text}, {336, no_error_text},
    {337, no_error_text},
};

}  // namespace

void install_error_texts() { common::set_error_text_overlay(extension_error_texts); }

}  // namespace contextmenu
