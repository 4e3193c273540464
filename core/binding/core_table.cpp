/*
 * Fills a core table by name and calls its two init functions in whichever form is bound.
 * core_slots pairs names with the addresses of a table's members; look_up_core writes the symbols
 * through them, then clears the form the module lacks, so init and init_zarn4 can choose by
 * testing for null.
 */
#include "core/binding/core_table.h"

namespace binding {

cr_result CoreTable::init(int mode, const char* gk_path, const char* uz_path, const char* password,
                          char* name_or_rom_id, int* length, int* flags, cr_handle* context) const {
  if (cr_init != nullptr) return cr_init(mode, gk_path, uz_path, password, name_or_rom_id, length, flags, context);
  // This form has no place for name_or_rom_id and length, so both stay as the caller set them.
  if (cr_init3 != nullptr) return cr_init3(mode, flags, context);
  return 39;
}

cr_result CoreTable::init_zarn4(const char* directory, int mode, const char* gk_path, const char* uz_path,
                                const char* password, char* name_or_rom_id, int* length, int* flags, cr_handle* context,
                                const char* state_path, int allow_external, int* init_result) const {
  if (cr_init_zarn4 != nullptr)
    return cr_init_zarn4(directory, mode, gk_path, uz_path, password, name_or_rom_id, length, flags, context,
                         state_path, allow_external, init_result);
  if (cr_init_zarn4_7 != nullptr)
    return cr_init_zarn4_7(directory, mode, flags, context, state_path, allow_external, init_result);
  return 39;
}

// The slots point into `t` itself: a copy of the table needs a list of its own.
SlotList core_slots(CoreTable& t) {
  // Both forms share one exported name, so a lookup gives the two members the same address until
  // look_up_core drops one.
  SlotList slots = {
      {"cr_init", &t.cr_init},
      {"cr_init", &t.cr_init3},
      {"cr_init_zarn4", &t.cr_init_zarn4},
      {"cr_init_zarn4", &t.cr_init_zarn4_7},
#define ZARN_CORE_FUNCTION(name) {#name, &t.name},
#include "core/binding/core_names.inc"
#undef ZARN_CORE_FUNCTION
      {"cr_ssl_encrypt_data", &t.cr_ssl_encrypt_data},
      {"cr_ssl_encrypt_key", &t.cr_ssl_encrypt_key},
      {"cr_ssl_decrypt_data", &t.cr_ssl_decrypt_data},
      {"cr_hash_calc_v4", &t.cr_hash_calc_v4},
  };
  return slots;
}

bool look_up_core(platform::LibraryHandle module, CoreTable& table) {
  table = CoreTable{};
  if (module == nullptr) return false;
  SlotList slots = core_slots(table);
  look_up_slots(module, slots);
  // The module answers one form of each: the slots of the other go.
  if (table.current_forms()) {
    table.cr_init3 = nullptr;
    table.cr_init_zarn4_7 = nullptr;
  } else {
    table.cr_init = nullptr;
    table.cr_init_zarn4 = nullptr;
  }
  // At most one of the two is still set here.
  return table.cr_init != nullptr || table.cr_init3 != nullptr;
}

}  // namespace binding
