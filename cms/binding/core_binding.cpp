#include "cms/binding/core_binding.h"

#include "cms/cms_result.h"
#include "cms/binding/library_state.h"

namespace cms {
namespace {

platform::LibraryHandle kept_module = nullptr;
CoreFunctions table;

bool basic_set_complete(const CoreFunctions& f) {
  const void* basic[] = {
      reinterpret_cast<const void*>(f.uninit),           reinterpret_cast<const void*>(f.pkey_getid),
      reinterpret_cast<const void*>(f.load_elgkey),      reinterpret_cast<const void*>(f.load_elgkey_ext),
      reinterpret_cast<const void*>(f.elgkey_close),     reinterpret_cast<const void*>(f.pkey_close),
      reinterpret_cast<const void*>(f.sign_buf),         reinterpret_cast<const void*>(f.check_buf),
      reinterpret_cast<const void*>(f.check_hash),       reinterpret_cast<const void*>(f.pkey_put),
      reinterpret_cast<const void*>(f.sign_file),        reinterpret_cast<const void*>(f.check_file),
      reinterpret_cast<const void*>(f.pkbase_open),      reinterpret_cast<const void*>(f.pkbase_find),
      reinterpret_cast<const void*>(f.pkbase_close),     reinterpret_cast<const void*>(f.elgkey_getid),
      reinterpret_cast<const void*>(f.buf_put_sign_struct), reinterpret_cast<const void*>(f.buf_get_sign_struct),
      reinterpret_cast<const void*>(f.file_get_sign_struct), reinterpret_cast<const void*>(f.pkbase_open_membuf),
      reinterpret_cast<const void*>(f.pkbase_findfirst), reinterpret_cast<const void*>(f.pkbase_findnext),
      reinterpret_cast<const void*>(f.hash_open),        reinterpret_cast<const void*>(f.hash_calc),
      reinterpret_cast<const void*>(f.hash_return),      reinterpret_cast<const void*>(f.hash_close),
      reinterpret_cast<const void*>(f.sign_hash),
  };
  for (const void* function : basic)
    if (function == nullptr) return false;
  return true;
}

bool ssl_complete(const CoreFunctions& f) {
  return f.ssl_decrypt_data != nullptr && f.ssl_encrypt_key != nullptr && f.ssl_encrypt_data != nullptr;
}

// The builds of the core this library looks for, own folder first.
const wchar_t* const core_names[] = {
#if INTPTR_MAX > INT32_MAX
    L"zarn_usr64.dll", L"zarn_viz64.dll", L"nimb64.dll",
#else
    L"zarn_usr.dll", L"zarn_adm.dll", L"nimb.dll",
#endif
};

platform::LibraryHandle search_core() {
  for (const wchar_t* name : core_names)
    if (platform::LibraryHandle module = platform::load_library(own_folder() + name)) return module;
  for (const wchar_t* name : core_names)
    if (platform::LibraryHandle module = platform::load_library_no_current_folder(name)) return module;
  return nullptr;
}

}  // namespace

int binding_decision(const CoreFunctions& f, int level) {
  const bool basic = basic_set_complete(f);
  if (basic && f.gen_pubkey != nullptr && f.pkey_getinfo != nullptr && ssl_complete(f)) return CMS_OK;
  if (basic && f.gen_pubkey == nullptr) return level < 74 ? CMS_OK : CMS_ERR_CORE_LEVEL;
  if (f.gen_pubkey == nullptr || !ssl_complete(f)) return level < 74 ? CMS_OK : CMS_ERR_CORE_LEVEL;
  if (f.set_param != nullptr) return CMS_ERR_NO_CORE;
  return level < 81 ? CMS_OK : CMS_ERR_CORE_LEVEL;
}

bool look_up_core(platform::LibraryHandle module, CoreFunctions& f) {
  f = CoreFunctions{};
  binding::CoreTable t;
  if (!binding::look_up_core(module, t)) return false;
  f.init = t.cr_init;
  f.init3 = t.cr_init3;
  f.uninit = t.cr_uninit;
  f.pkey_getid = t.cr_pkey_getid;
  f.load_elgkey = t.cr_load_elgkey;
  f.load_elgkey_ext = t.cr_load_elgkey_ext;
  f.elgkey_close = t.cr_elgkey_close;
  f.pkey_close = t.cr_pkey_close;
  f.sign_buf = t.cr_sign_buf;
  f.check_buf = t.cr_check_buf;
  f.check_hash = t.cr_check_hash;
  f.pkey_put = t.cr_pkey_put;
  f.sign_file = t.cr_sign_file;
  f.check_file = t.cr_check_file;
  f.pkbase_open = t.cr_pkbase_open;
  f.pkbase_find = t.cr_pkbase_find;
  f.pkbase_close = t.cr_pkbase_close;
  f.elgkey_getid = t.cr_elgkey_getid;
  f.buf_put_sign_struct = t.cr_buf_put_sign_struct;
  f.buf_get_sign_struct = t.cr_buf_get_sign_struct;
  f.file_get_sign_struct = t.cr_file_get_sign_struct;
  f.pkbase_open_membuf = t.cr_pkbase_open_membuf;
  f.pkbase_findfirst = t.cr_pkbase_findfirst;
  f.pkbase_findnext = t.cr_pkbase_findnext;
  f.hash_open = t.cr_hash_open;
  f.hash_calc = t.cr_hash_calc;
  f.hash_return = t.cr_hash_return;
  f.hash_close = t.cr_hash_close;
  f.sign_hash = t.cr_sign_hash;
  f.gen_pubkey = t.cr_gen_pubkey;
  f.pkey_getinfo = t.cr_pkey_getinfo;
  f.ssl_decrypt_data = t.cr_ssl_decrypt_data;
  f.ssl_encrypt_key = t.cr_ssl_encrypt_key;
  f.ssl_encrypt_data = t.cr_ssl_encrypt_data;
  f.set_param = t.cr_set_param;
  f.init_prnd = t.cr_init_prnd;
  return true;
}

int bind_core(platform::LibraryHandle module, int level) {
  if (kept_module == nullptr) kept_module = module != nullptr ? module : search_core();
  if (kept_module == nullptr) return CMS_ERR_NO_CORE;
  if (!look_up_core(kept_module, table)) return CMS_ERR_NO_CORE;
  return binding_decision(table, level);
}

const CoreFunctions& core() { return table; }

platform::LibraryHandle core_module() { return kept_module; }

void forget_core() {
  kept_module = nullptr;
  table = CoreFunctions{};
}

}  // namespace cms
