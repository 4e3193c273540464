// The crypto core's C interface: every export returns a cr_result (0 on
// success) and reaches the core's objects only through handles.
#pragma once

#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

// A random non-zero 32-bit number; in the 64-bit build it travels
// sign-extended in a 64-bit integer. Handle 0 never names an object.
typedef intptr_t cr_handle;
typedef int cr_result;

#if defined(ZARN_BUILDING_CORE) && !defined(_WIN32)
#define CR_EXPORT __attribute__((visibility("default")))
#else
#define CR_EXPORT
#endif

// Hash objects (GOST R 34.11-94).
CR_EXPORT cr_result cr_hash_open(cr_handle* hash);
CR_EXPORT cr_result cr_hash_calc(cr_handle hash, const void* data, int length);
CR_EXPORT cr_result cr_hash_return(cr_handle hash, void* digest, int* size);
CR_EXPORT cr_result cr_hash_close(cr_handle hash);
CR_EXPORT cr_result cr_hash_set(cr_handle hash, const void* digest);
CR_EXPORT cr_result cr_hash_dup(cr_handle hash, cr_handle* copy);
CR_EXPORT cr_result cr_get_handle_type(cr_handle handle, int* tag);

// Progress of long file operations: (user argument, bytes done, total).
// A return of 28 cancels the operation.
typedef int (*cr_progress_callback)(void* user, int done, int total);

// Library contexts.
// Bits of the flags cr_init writes.
#define CR_INIT_FLAG_MAIN_KEY 0x01
#define CR_INIT_FLAG_GENERATOR 0x02
#define CR_INIT_FLAG_TOUCH_MEMORY 0x04
#define CR_INIT_FLAG_TOKEN 0x10
// cr_set_param / cr_get_param parameters.
#define CR_PARAM_NOWAIT 0
#define CR_PARAM_PARAMSET 1

CR_EXPORT cr_result cr_init(int mode, const char* gk_path, const char* uz_path, const char* password,
                            char* name_or_rom_id, int* length, int* flags, cr_handle* context);
CR_EXPORT cr_result cr_uninit(cr_handle context);
CR_EXPORT cr_result cr_set_param(cr_handle handle, int parameter, int value);
CR_EXPORT cr_result cr_get_param(cr_handle handle, int parameter, int* value);
CR_EXPORT cr_result cr_set_procent_callback(cr_handle context, cr_progress_callback callback, void* user);
CR_EXPORT cr_result cr_get_version_info(char* text, int* size);
CR_EXPORT cr_result cr_init_buf(cr_handle context, int size);
CR_EXPORT cr_result cr_set_gkuz(cr_handle context, int mode, const char* gk_path, const char* uz_path,
                                const char* password);

// The random generator.
CR_EXPORT cr_result cr_init_prnd(cr_handle context, const char* state_path, int allow_external);
CR_EXPORT cr_result cr_write_prnd(cr_handle context, const char* state_path);
CR_EXPORT cr_result cr_get32_random(cr_handle context, void* buffer);
CR_EXPORT cr_result cr_init_random(void* owner_window);
CR_EXPORT cr_result cr_load_zarn_dll(const char* directory);
CR_EXPORT cr_result cr_init_zarn4(const char* directory, int mode, const char* gk_path, const char* uz_path,
                                  const char* password, char* name_or_rom_id, int* length, int* flags,
                                  cr_handle* context, const char* state_path, int allow_external,
                                  int* init_result);

// Raw pages of the carrier (the last three-page form, the ROM identifier:
// a context's; the control value and key slots: the last context's).
CR_EXPORT cr_result cr_read_three_tm_page(cr_handle context, void* buffer);
CR_EXPORT cr_result cr_get_tm_number(cr_handle context, void* buffer, int* length);
CR_EXPORT cr_result cr_read_tm(void* buffer, int* size);
CR_EXPORT cr_result cr_write_tm(void* data, int size);
CR_EXPORT cr_result cr_read_tmkey(void* buffer, int* size);
CR_EXPORT cr_result cr_write_tmkey(const void* record, int size);

// The main key: generation, copy to the carrier, read from the carrier.
CR_EXPORT cr_result cr_gen_gk(cr_handle context, const char* password, void* image, int* size, void* rom_id,
                              int* rom_length);
CR_EXPORT cr_result cr_gk_copy_tm(cr_handle context, const void* record, int length, void* rom_id,
                                  int* rom_length);
CR_EXPORT cr_result cr_gk_read_tm(cr_handle context, void* key, int* key_size, void* sbox, int* sbox_size,
                                  void* rom_id, int* rom_length);

#ifdef __cplusplus
}
#endif
