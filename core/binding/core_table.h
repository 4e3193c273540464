// The crypto core as a program or library above it reaches it: one table of
// typed function pointers, filled from the linked library
// (core_linked.h) or by name from a loaded build (bind_core_by_name).
// Every build of the core answers through the same table: the older forms
// of cr_init and cr_init_zarn4 and the cr_ssl_ functions of the
// encrypted-message builds have slots of their own.
#pragma once

#include "core/binding/library_table.h"
#include "core/cr_api.h"

namespace binding {

// The older three-argument cr_init, of cores without cr_load_elgkey_mk:
// key files and password come from the core's own settings.
using cr_init3_function = cr_result (*)(int mode, int* flags, cr_handle* context);
// The older seven-argument cr_init_zarn4 of the same cores: cr_init3's
// arguments between the folder and the generator's state.
using cr_init_zarn4_7_function = cr_result (*)(const char* directory, int mode, int* flags, cr_handle* context,
                                               const char* state_path, int allow_external, int* init_result);
// The three functions of the encrypted-message builds of the core.
using cr_ssl_encrypt_data_function = cr_result (*)(cr_handle context, void* buffer, int length, void* iv,
                                                   void* content_key);
using cr_ssl_encrypt_key_function = cr_result (*)(cr_handle context, void* encrypted_key, void* mac,
                                                  const void* content_key, void* ukm, const void* recipient_key,
                                                  int letter, void* ephemeral_key);
using cr_ssl_decrypt_data_function = cr_result (*)(cr_handle key, const void* mac, const void* encrypted_key,
                                                   const void* ephemeral_key, const void* ukm, const void* iv,
                                                   void* buffer, int length);

struct CoreTable {
  // At most one of each pair is set: the current form, or the older one
  // when the build has no cr_load_elgkey_mk.
  decltype(&::cr_init) cr_init = nullptr;
  cr_init3_function cr_init3 = nullptr;
  decltype(&::cr_init_zarn4) cr_init_zarn4 = nullptr;
  cr_init_zarn4_7_function cr_init_zarn4_7 = nullptr;
#define ZARN_CORE_FUNCTION(name) decltype(&::name) name = nullptr;
#include "core/binding/core_names.inc"
#undef ZARN_CORE_FUNCTION
  cr_ssl_encrypt_data_function cr_ssl_encrypt_data = nullptr;
  cr_ssl_encrypt_key_function cr_ssl_encrypt_key = nullptr;
  cr_ssl_decrypt_data_function cr_ssl_decrypt_data = nullptr;
  // The second hashing form some cores offer, with cr_hash_calc's
  // arguments; none of the suite's builds has it.
  decltype(&::cr_hash_calc) cr_hash_calc_v4 = nullptr;

  // Whether the build has the current forms (cr_load_elgkey_mk).
  bool current_forms() const { return cr_load_elgkey_mk != nullptr; }

  // cr_init in whichever form the build has: the older one ignores the key
  // paths, the password and the name. 39 when neither is bound.
  cr_result init(int mode, const char* gk_path, const char* uz_path, const char* password, char* name_or_rom_id,
                 int* length, int* flags, cr_handle* context) const;
  // cr_init_zarn4 likewise.
  cr_result init_zarn4(const char* directory, int mode, const char* gk_path, const char* uz_path, const char* password,
                       char* name_or_rom_id, int* length, int* flags, cr_handle* context, const char* state_path,
                       int allow_external, int* init_result) const;
};

// Every slot of the table with the name it is bound by; the older forms
// under the names of the current ones, each used when the build lacks
// cr_load_elgkey_mk.
SlotList core_slots(CoreTable& table);

// Fills `table` from `module` by name: the older forms when the module
// has no cr_load_elgkey_mk. False when it has no cr_init.
bool look_up_core(platform::LibraryHandle module, CoreTable& table);

}  // namespace binding
