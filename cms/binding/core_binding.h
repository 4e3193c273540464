// The crypto core as the CMS library reaches it: a build of the core bound
// by name on first use, the first binding in a process kept until
// CloseUser. Every call through the table checks its pointer first: a
// function the build lacks is never called.
#pragma once

#include "core/binding/core_table.h"
#include "core/cr_api.h"
#include "platform/library.h"

namespace cms {

// The older form of cr_init and the cr_ssl_ functions, as the one table of
// the core's functions declares them.
using binding::cr_init3_function;
using binding::cr_ssl_decrypt_data_function;
using binding::cr_ssl_encrypt_data_function;
using binding::cr_ssl_encrypt_key_function;

struct CoreFunctions {
  decltype(&::cr_init) init = nullptr;  // exactly one of init and init3
  cr_init3_function init3 = nullptr;
  // The basic set.
  decltype(&::cr_uninit) uninit = nullptr;
  decltype(&::cr_pkey_getid) pkey_getid = nullptr;
  decltype(&::cr_load_elgkey) load_elgkey = nullptr;
  decltype(&::cr_load_elgkey_ext) load_elgkey_ext = nullptr;
  decltype(&::cr_elgkey_close) elgkey_close = nullptr;
  decltype(&::cr_pkey_close) pkey_close = nullptr;
  decltype(&::cr_sign_buf) sign_buf = nullptr;
  decltype(&::cr_check_buf) check_buf = nullptr;
  decltype(&::cr_check_hash) check_hash = nullptr;
  decltype(&::cr_pkey_put) pkey_put = nullptr;
  decltype(&::cr_sign_file) sign_file = nullptr;
  decltype(&::cr_check_file) check_file = nullptr;
  decltype(&::cr_pkbase_open) pkbase_open = nullptr;
  decltype(&::cr_pkbase_find) pkbase_find = nullptr;
  decltype(&::cr_pkbase_close) pkbase_close = nullptr;
  decltype(&::cr_elgkey_getid) elgkey_getid = nullptr;
  decltype(&::cr_buf_put_sign_struct) buf_put_sign_struct = nullptr;
  decltype(&::cr_buf_get_sign_struct) buf_get_sign_struct = nullptr;
  decltype(&::cr_file_get_sign_struct) file_get_sign_struct = nullptr;
  decltype(&::cr_pkbase_open_membuf) pkbase_open_membuf = nullptr;
  decltype(&::cr_pkbase_findfirst) pkbase_findfirst = nullptr;
  decltype(&::cr_pkbase_findnext) pkbase_findnext = nullptr;
  decltype(&::cr_hash_open) hash_open = nullptr;
  decltype(&::cr_hash_calc) hash_calc = nullptr;
  decltype(&::cr_hash_return) hash_return = nullptr;
  decltype(&::cr_hash_close) hash_close = nullptr;
  decltype(&::cr_sign_hash) sign_hash = nullptr;
  // Beyond the basic set.
  decltype(&::cr_gen_pubkey) gen_pubkey = nullptr;
  decltype(&::cr_pkey_getinfo) pkey_getinfo = nullptr;
  cr_ssl_decrypt_data_function ssl_decrypt_data = nullptr;
  cr_ssl_encrypt_key_function ssl_encrypt_key = nullptr;
  cr_ssl_encrypt_data_function ssl_encrypt_data = nullptr;
  decltype(&::cr_set_param) set_param = nullptr;
  decltype(&::cr_init_prnd) init_prnd = nullptr;
};

// The answer of a binding that found `found`, at `level`: 0, 111 (the
// level needs what the build lacks) or 318 (an inconsistent build).
int binding_decision(const CoreFunctions& found, int level);

// Looks every function up in `module`; false when it has no cr_init.
bool look_up_core(platform::LibraryHandle module, CoreFunctions& found);

// InitTorvexFunctions: keeps the first module (given, or found by the
// search), rebuilds the table from it and decides.
int bind_core(platform::LibraryHandle module, int level);

// The table of the last binding.
const CoreFunctions& core();

// The kept module, or null.
platform::LibraryHandle core_module();

// Forgets the kept module (it stays loaded) and empties the table.
void forget_core();

}  // namespace cms
