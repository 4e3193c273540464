// The crypto core as the key generation program binds it: 37 functions by
// name from the build in the folder of pathSetupDll, two groups of them
// required (each with its message), the current or the older cr_init
// forms, one probe, and the library kept for the life of the process.
#pragma once

#include <string>
#include <vector>

#include "core/binding/core_binding.h"
#include "platform/message_box.h"

namespace keygen {

// The names in the order of binding.
const std::vector<const char*>& keygen_core_names();
// Group A (generation to files: message 2) before group B (message 3).
const std::vector<binding::RequiredRow>& keygen_required_rows();

inline constexpr char message_no_library[] =
    "Не могу найти библиотеку zarn_adm.dll\n%s\nПроверьте параметры в реестре";
inline constexpr char message_group_a[] =
    "Ошибка загрузки библиотеки zarn_adm.DLL\n%s\nВозможно, это не библиотека Торвекс 4.0\nПроверьте параметры в "
    "реестре";
inline constexpr char message_group_b[] =
    "Ошибка загрузки библиотеки zarn_adm.DLL\n%s\nВозможно, это пользовательская библиотека zarn_usr.dll\nПроверьте "
    "параметры в реестре";

// 0 with `core` bound and probed; 1 after the message (caption "Ошибка").
// `library_path` is pathSetupDll (UTF-8); the core is the build in its
// folder.
int BindCoreForKeyGeneration(platform::WindowHandle owner, const std::string& library_path,
                             binding::CoreTable& core);

// cr_init_zarn4 on the library's folder and cr_uninit of what it opened,
// both results ignored: the probe every binding of the core ends with.
void ProbeCore(const binding::CoreTable& core, const std::string& library_path);

}  // namespace keygen
