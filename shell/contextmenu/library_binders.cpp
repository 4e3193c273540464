/*
 * Loads the crypto core, ASN.1 and CMS modules into the command's state and fills their function
 * tables from lists of required names, showing one box and giving 1 at the first failure. A module
 * is loaded only when the state holds none, so one left by an earlier step is reused and merely
 * bound again. Both core forms end in bind_core_module and differ in their path and rows. FreeCore
 * undoes the core's part, after a failed bind here or at the end of a run.
 */
#include "shell/contextmenu/library_binders.h"

#include <cstdio>

#include "common/dialog_paths.h"
#include "core/binding/core_binding.h"
#include "operations/binding/core_probe.h"
#include "platform/codepage.h"
#include "shell/contextmenu/commands.h"

namespace contextmenu {
namespace {

constexpr const char core_missing[] =
    "Не могу найти библиотеку zarn_viz64.dll\n%s\nПроверьте параметры в реестре";
constexpr const char core_r61[] =
    "Ошибка загрузки библиотеки zarn_viz64.dll\n%s\nВозможно, нужна версия R.61 и выше\n\nПроверьте параметры в реестре";
constexpr const char core_r81[] =
    "Ошибка загрузки библиотеки zarn_viz64.dll\n%s\nВозможно, нужна версия Торвекс 4.0 (R.81) и выше\n\nПроверьте "
    "параметры в реестре";
constexpr const char core_no_encryption[] = "zarn_adm.DLL не поддерживает шифрование\n%s";
constexpr const char asn1_missing[] = "Не могу найти библиотеку derkel64.dll\n%s\nПроверьте параметры в реестре";
constexpr const char cms_missing[] = "Не могу найти библиотеку sigmora64.dll\n%s\nПроверьте параметры в реестре";
constexpr const char cms_function_missing[] =
    "Ошибка загрузки библиотеки sigmora64.dll\n%s\nПроверьте параметры в реестре";
constexpr const char asn1_function_missing[] =
    "Ошибка загрузки библиотеки derkel64.dll\n%s\nПроверьте параметры в реестре";

// Gives every name the same group and message and keeps the order of the list; a library whose
// functions need different texts joins several such lists.
std::vector<binding::RequiredRow> rows_of(std::initializer_list<const char*> names, const char* group,
                                          const char* message) {
  std::vector<binding::RequiredRow> rows;
  for (const char* name : names) rows.push_back({name, group, message});
  return rows;
}

std::wstring wide(const std::string& text) { return platform::to_wide(text, platform::CodePage::utf8); }

// The format must hold exactly one %s, which takes the path. A text longer than 1023 bytes is cut
// to fit the buffer.
void tell(platform::WindowHandle owner, const char* format, const std::string& path) {
  char text[1024];
  std::snprintf(text, sizeof text, format, path.c_str());
  platform::message_box({owner, text, binder_caption, platform::MessageIcon::error, platform::MessageButtons::ok});
}

// The message of the first missing row; cr_init, which the core's binder
// requires of every program, with the R.61 text.
const char* missing_message(const binding::BindOutcome& outcome, const std::vector<binding::RequiredRow>& rows) {
  // Rows are matched by address, not by name: outcome.missing must point into this very vector, so
  // the caller has to pass the one it bound with, never a copy.
  for (const binding::RequiredRow& row : rows)
    if (&row == outcome.missing) return row.message;
  return core_r61;
}

// Expects the caller to have tried the load already: a null module here means the library was not
// found. The path is used only in the messages.
int bind_core_module(platform::WindowHandle owner, CommandState& state, const std::vector<binding::RequiredRow>& rows,
                     const std::string& shown_path) {
  if (state.core_module == nullptr) {
    tell(owner, core_missing, shown_path);
    return 1;
  }
  const binding::BindOutcome outcome = binding::bind_core(state.core_module, rows, state.core);
  if (!outcome.ok()) {
    tell(owner, missing_message(outcome, rows), shown_path);
    // Unloading also sets the module back to null, so the next attempt loads the library afresh
    // instead of reusing one that failed to bind.
    FreeCore(state);
    return 1;
  }
  // The probe calls through the table just filled, so it can only come after a successful bind; it
  // has no say in the result.
  operations::probe_core(state.core, state.library_folder);
  return 0;
}

}  // namespace

const std::vector<binding::RequiredRow>& signing_core_rows() {
  // Built once, on the first call, and kept for the life of the module, so the row addresses that
  // missing_message compares stay valid.
  static const std::vector<binding::RequiredRow> rows = [] {
    std::vector<binding::RequiredRow> all = rows_of(
        {"cr_init", "cr_file_get_sign_struct", "cr_uninit", "cr_get_tm_number", "cr_sign_file", "cr_load_elgkey",
         "cr_elgkey_getid", "cr_elgkey_close", "cr_pkbase_open", "cr_pkbase_close", "cr_pkbase_findfirst",
         "cr_pkbase_findnext", "cr_pkey_getinfo", "cr_gen_pubkey", "cr_pkey_close", "cr_read_tm", "cr_check_hash",
         "cr_pkbase_find", "cr_hash_close", "cr_hash_return", "cr_hash_calc", "cr_hash_open", "cr_check_file",
         "cr_check_buf", "cr_sign_buf", "cr_file_put_sign_struct", "cr_sign_hash"},
        "signing", core_r61);
    // These two rows carry the R.81 text. With cr_read_skey the only function absent, the box asks
    // for R.81, while an absent cr_sign_file asks for R.61.
    for (const binding::RequiredRow& row : rows_of({"cr_read_skey", "cr_read_skey_mk"}, "key files", core_r81))
      all.push_back(row);
    return all;
  }();
  return rows;
}

const std::vector<binding::RequiredRow>& encryption_core_rows() {
  static const std::vector<binding::RequiredRow> rows = rows_of(
      {"cr_init", "cr_file_get_sign_struct", "cr_uninit", "cr_get_tm_number", "cr_sign_file", "cr_load_elgkey",
       "cr_elgkey_getid", "cr_elgkey_close", "cr_pkbase_open", "cr_pkbase_close", "cr_pkbase_findfirst",
       "cr_pkbase_findnext", "cr_pkey_getinfo", "cr_gen_pubkey", "cr_pkey_close", "cr_netfile_load", "cr_netbuf_load",
       "cr_file_encode", "cr_file_decode", "cr_netkey_close"},
      "encryption", core_r61);
  return rows;
}

const std::vector<binding::RequiredRow>& cms_rows() {
  static const std::vector<binding::RequiredRow> rows =
      rows_of({"CreateFileSignaturePkcs7ByFileWithChainByTrusted", "UseUser", "CreateCertificateOrCrlChainByPath",
               "CheckCrlChainByChains", "FreeCrlChain", "CheckCertificateByCrlChain", "GetCmsDataAndInformation",
               "FreeCertificateChain", "GetNextNode", "GetNodeCertificate"},
              "cms", cms_function_missing);
  return rows;
}

const std::vector<binding::RequiredRow>& asn1_rows() {
  static const std::vector<binding::RequiredRow> rows =
      rows_of({"DecodePem", "GetCertificateValidNotAfter", "FreeCertificate", "ConvertX509PublicKeyToTorvex",
               "DecodePublicKeyGostR34102001", "GetCertificatePublicKey", "DecodeCertificate", "EncodeCertificate",
               "CreateLibraryTime", "FreeLibraryTime", "GetLibraryTime", "GetCertificateCN"},
              "asn1", asn1_function_missing);
  return rows;
}

// Harmless when no core is loaded. The table is cleared together with the module because its
// entries would otherwise point into unloaded code.
void FreeCore(CommandState& state) {
  if (state.core_module != nullptr) platform::free_library(state.core_module);
  state.core_module = nullptr;
  state.core = binding::CoreTable{};
}

int BindCoreForSigning(platform::WindowHandle owner, CommandState& state) {
  const std::wstring path = common::CryptoCorePath(wide(state.sign.dll_path));
  // A core already loaded is kept whatever its path; the path worked out above then serves only
  // the message.
  if (state.core_module == nullptr) state.core_module = platform::load_library(path);
  return bind_core_module(owner, state, signing_core_rows(), platform::from_wide(path, platform::CodePage::utf8));
}

int BindCoreForEncryption(platform::WindowHandle owner, CommandState& state, int encryption_support) {
  // Tested before any load, so a refusal leaves the state as it was.
  if (encryption_support == encryption_absent) {
    tell(owner, core_no_encryption, state.crypt.dll_path);
    return 1;
  }
  if (state.core_module == nullptr) state.core_module = platform::load_library(wide(state.crypt.dll_path));
  return bind_core_module(owner, state, encryption_core_rows(), state.crypt.dll_path);
}

// Works as a chain in which the first failing step sets the message and the path shown with it.
// Both libraries are loaded before either is bound, and the CMS functions are bound before the
// ASN.1 ones. The libraries are looked for beside dll_path; asn1_path and cms_path only appear in
// the box.
int BindCmsLibraries(platform::WindowHandle owner, CommandState& state) {
  const std::wstring dll_path = wide(state.sign.dll_path);
  const char* failure = nullptr;
  std::string shown = state.asn1_path;
  if (state.asn1_module == nullptr) state.asn1_module = common::LoadLibraryBeside(dll_path, L"derkel", L"64.dll");
  if (state.asn1_module == nullptr) {
    failure = asn1_missing;
  } else {
    if (state.cms_module == nullptr) state.cms_module = common::LoadLibraryBeside(dll_path, L"sigmora", L"64.dll");
    shown = state.cms_path;
    if (state.cms_module == nullptr) {
      failure = cms_missing;
    } else if (!operations::bind_cms(state.cms_module, cms_rows(), state.cms).ok()) {
      failure = cms_function_missing;
    } else if (!operations::bind_asn1(state.asn1_module, asn1_rows(), state.asn1).ok()) {
      failure = asn1_function_missing;
      // By now the shown path is the CMS library's, so it is switched back to the library that
      // failed.
      shown = state.asn1_path;
    }
  }
  if (failure == nullptr) return 0;
  tell(owner, failure, shown);
  // Any failure gives up the ASN.1 library, even when the CMS one was at fault. The CMS module
  // stays in the state, and a later call skips its load.
  if (state.asn1_module != nullptr) platform::free_library(state.asn1_module);
  state.asn1_module = nullptr;
  state.asn1 = operations::Asn1Table{};
  return 1;
}

}  // namespace contextmenu
