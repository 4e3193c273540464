// The scripting interface of the stand-ins of the crypto core's cr_ssl_
// functions (ssl_stand_ins.cpp), which the core builds of the binding rows
// export beside the real functions.
//
// Each call is recorded in order: the function, the handle (context or
// key), the length or the letter, and a copy of every byte field it was
// given, as it was given. What a call writes is what a test set for that
// function and that call (by its number among the calls of the function),
// else what it set for every call, else a fixed pattern; the buffer field
// is a keystream that is XORed into the buffer in place (cycled). The
// answer is set the same way (0 when none is set). cr_ssl_encrypt_data
// also writes a pattern into the 10 bytes past the content.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum ZarnSslFunction { zarn_ssl_encrypt_data = 0, zarn_ssl_encrypt_key = 1, zarn_ssl_decrypt_data = 2 };

enum ZarnSslField {
  zarn_ssl_buffer = 0,         // encrypt_data, decrypt_data: the content
  zarn_ssl_iv = 1,             // encrypt_data out, decrypt_data in (8 bytes)
  zarn_ssl_content_key = 2,    // encrypt_data out, encrypt_key in (32)
  zarn_ssl_encrypted_key = 3,  // encrypt_key out, decrypt_data in (32)
  zarn_ssl_mac = 4,            // (4)
  zarn_ssl_ukm = 5,            // (8)
  zarn_ssl_recipient_key = 6,  // encrypt_key in (64)
  zarn_ssl_ephemeral_key = 7,  // encrypt_key out, decrypt_data in (64)
  zarn_ssl_field_count = 8
};

// Forgets every call and every script.
typedef void (*zarn_ssl_reset_function)(void);
// call -1: every call of the function without one of its own.
typedef int (*zarn_ssl_set_answer_function)(int function, int call, int answer);
typedef int (*zarn_ssl_set_output_function)(int function, int call, int field, const unsigned char* bytes,
                                            int length);
typedef int (*zarn_ssl_call_count_function)(void);
// Call `index` of all recorded: its function, handle and length or letter.
typedef int (*zarn_ssl_call_function)(int index, int* function, int64_t* handle, int* number);
// A field the call was given, by the size query (32 for one it was not).
typedef int (*zarn_ssl_call_field_function)(int index, int field, unsigned char* out, int* size);

#ifdef __cplusplus
}
#endif
