// The installer's texts.
#pragma once

namespace installer::texts {

extern const char caption[];             // "Установка Quillmark 5.7.5"
extern const char caption_64[];          // the same with "(64-бит)"
extern const char error_caption[];       // "Ошибка установки Quillmark 5.7.5"
extern const char usage[];
extern const char previous_found[];      // one "%s": the previous folder
extern const char emergency_exit[];
extern const char cannot_open[];         // one "%s": the template
extern const char cannot_create[];       // one "%s": the template
extern const char cannot_open_dde[];     // one "%s": DdeCmd.txt
extern const char needs_rights[];
extern const char restart_and_repeat[];
extern const char repeat_later[];
extern const char restart_to_finish[];
extern const char installed[];
extern const char updated[];
extern const char done_caption[];        // "Ok"
// Text and caption stand the other way round, as the suite always had them.
extern const char dde_error_text[];      // "DDE Error"
extern const char dde_error_caption[];   // "Error adding group and item."

}  // namespace installer::texts
