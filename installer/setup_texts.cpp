/*
 * Holds the wording of the installer's boxes and captions, which the dialog's tests compare after
 * reading the bytes as UTF-8. The header must stay included here: it declares the arrays extern,
 * and without that a const array at namespace scope would be private to this file and users of it
 * would not link. The release number is written out in several texts, so a new release means
 * changing each of them.
 */
#include "installer/setup_texts.h"

namespace installer::texts {

const char caption[] = "Установка Quillmark 5.7.5";
const char caption_64[] = "Установка Quillmark 5.7.5 (64-бит)";
const char error_caption[] = "Ошибка установки Quillmark 5.7.5";
const char usage[] =
    "Ошибка в командной строке!!!\n\nЗапуск:\n/d - установить в директорию по умолчанию\n"
    "или если установка будет идти в новую директорию, тогда\n/d=\"Имя установочной директории\"\n"
    "/silent - не вести диалог с пользователем\n            (автоматическая установка)\n";
const char previous_found[] =
    "Найдена предыдущая версия Quillmark в каталоге:\n%s\n\nВы хотите перенести настройки в новую версию?\n"
    "Если нет, настройки будут заменены на принятые по умолчанию.";
const char emergency_exit[] = "Ошибка установки. Аварийный выход из программы установки!";
const char cannot_open[] = "Не могу открыть файл:\n%s";
const char cannot_create[] = "Не могу создать файл:\n%s";
const char cannot_open_dde[] = "Не могу открыть файл\n%s";
const char needs_rights[] = "Внимание! Quillmark 5.7.5 не установлен!\n\nДля установки требуются права администратора";
// Asked when files could not be written: the installation has to be run again after the restart,
// whereas restart_to_finish follows a completed one.
const char restart_and_repeat[] =
    "Для установки ПО Quillmark 5.7.5 требуется перезагрузить компьютер и повторить установку.\n\n"
    "Перезагрузить сейчас?\n";
const char repeat_later[] = "Повторите установку позднее.\n";
const char restart_to_finish[] =
    "Для завершения установки ПО Quillmark 5.7.5 требуется перезагрузить компьютер.\n\nПерезагрузить сейчас?\n";
const char installed[] = "Установка Quillmark 5.7.5 завершена!";
const char updated[] = "Обновление Quillmark 5.7.5 завершено!";
const char done_caption[] = "Ok";
const char dde_error_text[] = "DDE Error";
const char dde_error_caption[] = "Error adding group and item.";

}  // namespace installer::texts
