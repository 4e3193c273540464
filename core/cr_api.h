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

#ifdef __cplusplus
}
#endif
