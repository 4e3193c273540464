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

// Compression: one stream of blocks each way per context (blocks of at
// most 8704 bytes in, compressed blocks of at most 8714 bytes back), and
// compressed files.
CR_EXPORT cr_result cr_start_compress(cr_handle context);
CR_EXPORT cr_result cr_compress_block(cr_handle context, const void* input, int length, void* output, int* size);
CR_EXPORT cr_result cr_start_uncompress(cr_handle context);
CR_EXPORT cr_result cr_uncompress_block(cr_handle context, const void* block, int length, void* output, int* size);
CR_EXPORT cr_result cr_file_compress(cr_handle context, const char* source, const char* destination);
CR_EXPORT cr_result cr_file_compressW(cr_handle context, const wchar_t* source, const wchar_t* destination);
CR_EXPORT cr_result cr_file_uncompress(cr_handle context, const char* source, const char* destination);
CR_EXPORT cr_result cr_file_uncompressW(cr_handle context, const wchar_t* source, const wchar_t* destination);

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

// Public keys: 256-byte records with their identifiers.
CR_EXPORT cr_result cr_pkey_put(const void* record, const char* id, cr_handle* key);
CR_EXPORT cr_result cr_pkey_getid(cr_handle key, char* buffer, int* size);
CR_EXPORT cr_result cr_pkey_getinfo(cr_handle key, char* id, int* id_size, void* record, int* record_size);
CR_EXPORT cr_result cr_pkey_close(cr_handle key);

// Public-key bases: files (or memory images) of 288 + E byte records.
CR_EXPORT cr_result cr_pkbase_open(const char* path, int extra_size, int writable, cr_handle* base);
CR_EXPORT cr_result cr_pkbase_load(cr_handle context, const char* path, int extra_size, int writable,
                                   cr_handle* base);
CR_EXPORT cr_result cr_pkbase_open_membuf(const void* buffer, int length, int extra_size, cr_handle* base);
CR_EXPORT cr_result cr_pkbase_find(cr_handle base, const char* id, void* extra, int* extra_size, cr_handle* key);
CR_EXPORT cr_result cr_pkbase_findfirst(cr_handle base, cr_handle* key, void* extra, int* extra_size);
CR_EXPORT cr_result cr_pkbase_findnext(cr_handle base, cr_handle* key, void* extra, int* extra_size);
CR_EXPORT cr_result cr_pkbase_add(cr_handle base, cr_handle key, const void* extra, int extra_length);
CR_EXPORT cr_result cr_pkbase_remove(cr_handle base, const char* id);
CR_EXPORT cr_result cr_pkbase_save(cr_handle base, const char* target_path);
CR_EXPORT cr_result cr_pkbase_close(cr_handle base);

// Signature keys: generation (password, master-key record or carrier),
// loading, the master key and its record, the reserve key. A non-zero
// reserved argument answers 8.
CR_EXPORT cr_result cr_gen_elgkey(cr_handle context, char* password, int* password_size, const char* key_path,
                                  int reserved, cr_handle* pubkey, const char* id, void* rom_id, int* rom_length);
CR_EXPORT cr_result cr_gen_elgkey_ext(cr_handle context, const char* id, char* password, int* password_size,
                                      const char* key_path, int reserved, int slot, cr_handle* pubkey,
                                      void* rom_id, int* rom_length);
CR_EXPORT cr_result cr_gen_keypair(cr_handle context, char* password, int* password_size, const char* key_path,
                                   cr_handle* pubkey, const char* id);
CR_EXPORT cr_result cr_gen_elgkey_mk(cr_handle context, const void* mk_record, int mk_length, const char* key_path,
                                     int reserved, cr_handle* pubkey, const char* id, void* rom_id,
                                     int* rom_length);
CR_EXPORT cr_result cr_gen_elgkey_mk_ext(cr_handle context, const char* id, const void* mk_record, int mk_length,
                                         const char* key_path, int reserved, int slot, cr_handle* pubkey,
                                         void* rom_id, int* rom_length);
CR_EXPORT cr_result cr_gen_keypair_mk(cr_handle context, const void* mk_record, int mk_length,
                                      const char* key_path, cr_handle* pubkey, const char* id);
CR_EXPORT cr_result cr_load_elgkey(cr_handle context, const char* password, int password_length,
                                   const char* key_path, int reserved, void* rom_id, int* rom_length, char* id,
                                   int* id_size, cr_handle* key);
// With record_flag -1 the key_path argument is a 64-byte key image
// (private key, identifier field) taken as it stands.
CR_EXPORT cr_result cr_load_elgkey_ext(cr_handle context, const char* password, int password_length,
                                       const char* key_path, int record_flag, void* rom_id, int* rom_length,
                                       char* id, int* id_size, int slot, cr_handle* key);
CR_EXPORT cr_result cr_read_skey(cr_handle context, const char* password, int password_length,
                                 const char* key_path, char* id, int* id_size, cr_handle* key);
CR_EXPORT cr_result cr_load_elgkey_mk(cr_handle context, const void* mk_record, int mk_length,
                                      const char* key_path, int reserved, void* rom_id, int* rom_length, char* id,
                                      int* id_size, cr_handle* key);
CR_EXPORT cr_result cr_load_elgkey_mk_ext(cr_handle context, const void* mk_record, int mk_length,
                                          const char* key_path, int record_flag, void* rom_id, int* rom_length,
                                          char* id, int* id_size, int slot, cr_handle* key);
CR_EXPORT cr_result cr_read_skey_mk(cr_handle context, const void* mk_record, int mk_length,
                                    const char* key_path, char* id, int* id_size, cr_handle* key);
CR_EXPORT cr_result cr_elgkey_close(cr_handle context, cr_handle key);
CR_EXPORT cr_result cr_elgkey_getid(cr_handle context, cr_handle key, char* buffer, int* size);
CR_EXPORT cr_result cr_gen_pubkey(cr_handle context, cr_handle key, cr_handle* pubkey);
CR_EXPORT cr_result cr_gen_onetime_keypair(cr_handle context, cr_handle* key, cr_handle* pubkey, const char* id);
CR_EXPORT cr_result cr_gen_masterkey(cr_handle context, void* master_key, int* size);
CR_EXPORT cr_result cr_install_masterkey(cr_handle context, const void* master_key, int length, void* mk_record,
                                         int* size);
CR_EXPORT cr_result cr_change_elgkey(cr_handle context, void* rom_id, int* rom_length);

// Signatures: 64 bytes (r then s) over GOST R 34.11-94 digests, and the
// signature blocks that carry them after the signed bytes.
CR_EXPORT cr_result cr_sign_buf(cr_handle context, cr_handle key, const void* data, int length, void* signature,
                                int* size);
CR_EXPORT cr_result cr_check_buf(cr_handle context, cr_handle pubkey, const void* data, int length,
                                 const void* signature, int signature_length);
CR_EXPORT cr_result cr_sign_hash(cr_handle context, cr_handle key, const void* digest, int digest_length,
                                 void* signature, int* size);
CR_EXPORT cr_result cr_check_hash(cr_handle context, cr_handle pubkey, const void* digest, int digest_length,
                                  const void* signature, int signature_length);
CR_EXPORT cr_result cr_sign_file(cr_handle context, cr_handle key, const char* path);
CR_EXPORT cr_result cr_sign_fileW(cr_handle context, cr_handle key, const wchar_t* path);
// `file` is an open file: a HANDLE on Windows, a descriptor (cast) elsewhere.
CR_EXPORT cr_result cr_sign_hfile(cr_handle context, cr_handle key, void* file);
CR_EXPORT cr_result cr_check_file(cr_handle context, cr_handle base, const char* path, int block, int cut,
                                  char* id, int* id_size);
CR_EXPORT cr_result cr_check_fileW(cr_handle context, cr_handle base, const wchar_t* path, int block, int cut,
                                   char* id, int* id_size);
CR_EXPORT cr_result cr_file_get_sign_struct(cr_handle context, const char* path, int offset, void* signature,
                                            int* signature_size, char* id, int* id_size, int* block_length);
CR_EXPORT cr_result cr_file_get_sign_structW(cr_handle context, const wchar_t* path, int offset, void* signature,
                                             int* signature_size, char* id, int* id_size, int* block_length);
CR_EXPORT cr_result cr_file_put_sign_struct(cr_handle context, const char* path, const void* signature,
                                            int signature_length, const char* id, int id_length);
CR_EXPORT cr_result cr_file_put_sign_structW(cr_handle context, const wchar_t* path, const void* signature,
                                             int signature_length, const char* id, int id_length);
CR_EXPORT cr_result cr_buf_get_sign_struct(cr_handle context, const void* data, int data_length, int offset,
                                           void* signature, int* signature_size, char* id, int* id_size,
                                           int* block_length);
CR_EXPORT cr_result cr_buf_put_sign_struct(cr_handle context, void* buffer, int data_length, int* buffer_size,
                                           const void* signature, int signature_length, const char* id,
                                           int id_length);

// Network keys: the key centre's table and subscribers' packages,
// installed network key files, network key objects and pairwise keys.
CR_EXPORT cr_result cr_gen_netkey_table(cr_handle context, int network, int count, const char* table_path,
                                        const char* table_key_path);
CR_EXPORT cr_result cr_extend_netkey_table(cr_handle context, const char* table_path, const char* name,
                                           int new_count, int* old_count);
CR_EXPORT cr_result cr_gen_enckey(cr_handle context, int network, int subscriber, const void* table,
                                  int table_length, const void* table_key, int table_key_length,
                                  const char* prefix);
CR_EXPORT cr_result cr_install_netkey(cr_handle context, const char* key_path, const char* pair_path,
                                      const char* installed_path);
CR_EXPORT cr_result cr_change_netkey(cr_handle context, const char* installed_path, const char* output_path,
                                     const char* gk_path, const char* uz_path, const char* password);
CR_EXPORT cr_result cr_netfile_load(cr_handle context, const char* path, int compress, cr_handle* netkey);
CR_EXPORT cr_result cr_netbuf_load(cr_handle context, const void* buffer, int length, int compress,
                                   cr_handle* netkey);
CR_EXPORT cr_result cr_load_pcrypt_key(cr_handle context, cr_handle key, cr_handle pubkey, int compress,
                                       cr_handle* netkey);
CR_EXPORT cr_result cr_netkey_close(cr_handle netkey);

// Messages to network subscribers: buffers and files enciphered with a
// network key object to a recipient (0: every subscriber of the network)
// and deciphered with it.
CR_EXPORT cr_result cr_buf_encode(cr_handle netkey, int recipient, const void* input, int length, void* output,
                                  int* size);
CR_EXPORT cr_result cr_buf_decode(cr_handle netkey, const void* input, int length, void* output, int* size);
CR_EXPORT cr_result cr_file_encode(cr_handle netkey, int recipient, const char* input, const char* output);
CR_EXPORT cr_result cr_file_encodeW(cr_handle netkey, int recipient, const wchar_t* input, const wchar_t* output);
CR_EXPORT cr_result cr_file_decode(cr_handle netkey, const char* input, const char* output);
CR_EXPORT cr_result cr_file_decodeW(cr_handle netkey, const wchar_t* input, const wchar_t* output);

// What a certificate (DER) says its key may be used for: the subject's
// signature tool, the issuer's signature tools and the certificate
// policies, three lists of texts in 1251, each text followed by a zero and
// the list by one more. -1 when the DER cannot be walked.
CR_EXPORT cr_result cr_get_cert_usage_info(cr_handle context, const void* der, int length, char* subject_tool,
                                           int* subject_size, char* issuer_tools, int* issuer_size,
                                           char* policies, int* policies_size);

#ifdef __cplusplus
}
#endif
