// The crypto core as the settings program binds it (18 functions by name,
// from the build beside the configured library path), the encryption
// test, the program's own context, the CMS and ASN.1 libraries' check,
// and the program's texts of result codes.
#pragma once

#include <string>
#include <vector>

#include "apps/settings/tollend_state.h"
#include "common/dialog_view.h"
#include "core/binding/library_table.h"
#include "operations/binding/encryption_support.h"
#include "operations/binding/library_tables.h"
#include "platform/message_box.h"

namespace settings {

inline constexpr char message_no_core[] =
    "Не могу найти библиотеку zarn_adm.dll\nПроверьте параметры установки в реестре";
inline constexpr char message_core_incomplete[] =
    "Ошибка загрузки библиотеки zarn_adm.dll\nПроверьте соответствующий параметр конфигурации в реестре";
inline constexpr char message_pkcs7_missing[] =
    "Не могу найти библиотеку %s\nПроверьте соответствующий параметр\n\nДальнейшая работа невозможна, приложение "
    "будет закрыто";

// The names in the order of binding, and the rows of those required (all
// but cr_init_zarn4 and cr_load_elgkey_mk).
const std::vector<const char*>& settings_core_names();
const std::vector<binding::RequiredRow>& settings_required_rows();

// Loads the core beside `dll_path` (again on every call) and binds it into
// the state; probes the library folder. 0, or 1 after its box (a module
// that lacks a required function is freed).
int BindCoreForSettings(platform::WindowHandle owner, const std::string& dll_path, TollendState& state);

using operations::IsEncryptionSupported;

// Opens `context` in file mode without key files when it holds none: reads
// dll_path and binds the core first. 0 with a context; 1 after a box.
int EnsureCoreContext(platform::WindowHandle owner, TollendState& state, cr_handle& context);
void ReleaseCoreContext(TollendState& state, cr_handle& context);

// Whether the CMS and ASN.1 libraries beside dll_path load with the
// functions the signing needs (each freed after its test). Otherwise the
// box naming the library, and the program is closed: false.
bool CheckPkcs7Libraries(common::DialogView& view, TollendState& state);

// The certificate's common name of a chain node, for CChainCertif.
void GetNodeCommonName(const operations::CmsTable& cms, const operations::Asn1Table& asn1, char* buffer, int* size,
                       void* node);

// The program's texts of result codes over the shared table.
void install_error_texts();

}  // namespace settings
