/*
 * Connects the settings program to its crypto core and checks the libraries that signing depends
 * on. EnsureCoreContext reads the configured path, has BindCoreForSettings load the module and
 * fill the function table in the shared state, then opens a context through that table;
 * ReleaseCoreContext closes it through the same table, so binding comes first and release last.
 * The check of the signing libraries stands apart: it loads them only to look for one function in
 * each. Failures to find or bind a library are shown to the user here, so callers need only the
 * result.
 */
#include "apps/settings/tollend_core.h"

#include <cstdio>
#include <cstring>

#include "common/dialog_paths.h"
#include "common/error_texts.h"
#include "common/registry_params.h"
#include "core/binding/core_binding.h"
#include "operations/files/core_text.h"
#include "operations/settings/settings_reader.h"
#include "platform/codepage.h"

namespace settings {
namespace {

const char core_group[] = "core";

std::wstring wide(const std::string& utf8) { return platform::to_wide(utf8, platform::CodePage::utf8); }

void error_box(platform::WindowHandle owner, const std::string& text) {
  platform::message_box({owner, text, "Ошибка", platform::MessageIcon::error, platform::MessageButtons::ok});
}

// cr_init_zarn4 on the library folder, and cr_uninit of what it opened;
// the result is not looked at.
void probe(const binding::CoreTable& core, const std::string& dll_path) {
  const std::string folder = operations::core_path(library_folder(dll_path));
  int flags = 0;
  cr_handle context = 0;
  core.init_zarn4(folder.c_str(), 0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context, nullptr, 0, nullptr);
  if (context != 0) core.cr_uninit(context);
}

// The reader's callback does nothing, so whatever it passes is dropped and false is the only sign
// of failure; EnsureCoreContext shows the box for it.
bool read_dll_path(std::string& dll_path) {
  operations::SettingsReader reader([](const char*) {});
  return reader.text("dll_path", dll_path, true);
}

// False covers both a library that does not load and one without the function. The symbol is
// compared before the module is freed and its address never leaves here, since it would be invalid
// afterwards.
bool library_has(const std::wstring& path, const char* function) {
  const platform::LibraryHandle module = platform::load_library(path);
  if (module == nullptr) return false;
  const bool present = platform::library_symbol(module, function) != nullptr;
  platform::free_library(module);
  return present;
}

// Where the settings program words a code otherwise than the shared
// table, and the CMS codes it has no text for.
constexpr common::ErrorText own_texts[] = {
    {1, "Недостаточно памяти"},
    {7, "Ошибка открытия файла открытых ключей"},
    {34, "Ошибка записи файла RANDOM.BIN"},
    {50, "Ошибка - временный диск переполнен"},
    {51, "Ошибка - нет места на диске"},
    {323, common::no_error_text},
    {324, common::no_error_text},
    {325, common::no_error_text},
    {326, common::no_error_text},
    {327, common::no_error_text},
    {328, common::no_error_text},
    {329, common::no_error_text},
    {330, common::no_error_text},
    {331, common::no_error_text},
    {332, common::no_error_text},
    {333, common::no_error_text},
    {334, common::no_error_text},
    {335, common::no_error_text},
    {336, common::no_error_text},
    {337, common::no_error_text},
};

}  // namespace

// Built on the first call and kept for the whole run, so the returned reference stays valid.
const std::vector<const char*>& settings_core_names() {
  static const std::vector<const char*> names = {
      "cr_init",         "cr_init_zarn4",       "cr_load_elgkey_mk",  "cr_uninit",      "cr_pkbase_open",
      "cr_pkbase_close", "cr_pkey_getinfo",     "cr_pkey_close",      "cr_pkbase_find", "cr_pkbase_findfirst",
      "cr_pkbase_findnext", "cr_hash_open",     "cr_hash_calc",       "cr_hash_return", "cr_hash_close",
      "cr_write_tm",     "cr_get_tm_number",    "cr_check_hash",
  };
  return names;
}

// Derived from the list of names so that the two cannot drift apart: 18 names less the two
// optional ones give 16 rows. A name added there becomes required unless it is also excluded here.
const std::vector<binding::RequiredRow>& settings_required_rows() {
  static const std::vector<binding::RequiredRow> rows = [] {
    std::vector<binding::RequiredRow> required;
    // The names are compared as text, because equal literals need not share an address.
    for (const char* name : settings_core_names())
      if (std::strcmp(name, "cr_init_zarn4") != 0 && std::strcmp(name, "cr_load_elgkey_mk") != 0)
        required.push_back({name, core_group, message_core_incomplete});
    return required;
  }();
  return rows;
}

// Binding goes into a local table, and the state receives table and module together only after it
// succeeds. A failed call therefore leaves the state's earlier core as it was.
int BindCoreForSettings(platform::WindowHandle owner, const std::string& dll_path, TollendState& state) {
  const platform::LibraryHandle module = common::LoadCryptoCore(wide(dll_path));
  if (module == nullptr) {
    error_box(owner, message_no_core);
    return 1;
  }
  binding::CoreTable bound;
  if (!binding::bind_core(module, settings_required_rows(), bound).ok()) {
    platform::free_library(module);
    error_box(owner, message_core_incomplete);
    return 1;
  }
  probe(bound, dll_path);
  state.core = bound;
  state.core_module = module;
  return 0;
}

// A context that is already open is kept and nothing is reloaded, so this may be called before
// each use. On failure `context` stays 0 and the next call tries again from the start.
int EnsureCoreContext(platform::WindowHandle owner, TollendState& state, cr_handle& context) {
  if (context != 0) return 0;
  std::string dll_path;
  if (!read_dll_path(dll_path)) {
    error_box(owner, message_no_core);
    return 1;
  }
  // No box here, as the binding has already shown its own.
  if (BindCoreForSettings(owner, dll_path, state) != 0) return 1;
  int flags = 0;
  cr_handle opened = 0;
  // Without key files the core answers 29 and still gives a context: the
  // context is what counts.
  state.core.init(0, nullptr, nullptr, "", nullptr, nullptr, &flags, &opened);
  if (opened == 0) return 1;
  context = opened;
  return 0;
}

// Setting the context to 0 makes a second release harmless and lets EnsureCoreContext open a new
// one. The table must still be the one that opened the context.
void ReleaseCoreContext(TollendState& state, cr_handle& context) {
  if (context != 0 && state.core.cr_uninit != nullptr) state.core.cr_uninit(context);
  context = 0;
}

// The search starts from dll_path, while the box shows the paths stored by keep_library_paths, so
// that must have run for the message to name the right file.
bool CheckPkcs7Libraries(common::DialogView& view, TollendState& state) {
  const std::wstring path = wide(state.dll_path);
  struct Check {
    const wchar_t* base;
    const char* function;
    const std::string& shown;
  };
  const Check checks[] = {
      {L"sigmora", "CreateBufferSignaturePkcs7ByBufferWithChainByTrusted", state.sigmora_path},
      {L"derkel", "GetTorvexIdentifierFromCertificate", state.derkel_path},
  };
  // Stops at the first library that fails, so the user sees one box even when both are missing:
  // with neither present it names sigmora. The box comes before close_program, which ends the
  // program.
  for (const Check& check : checks) {
    if (library_has(common::LibraryBesidePath(path, check.base, L"64.dll"), check.function)) continue;
    char text[1024];
    std::snprintf(text, sizeof text, message_pkcs7_missing, check.shown.c_str());
    view.message_box(wide(text), L"Ошибка", platform::MessageIcon::error);
    state.close_program();
    return false;
  }
  return true;
}

// `size` carries the buffer's capacity in and the length out. When a function, the size or the
// certificate is missing, buffer and size are left untouched, so the caller should set them
// beforehand. A negative size is passed on as 0 rather than turning into a huge unsigned capacity.
void GetNodeCommonName(const operations::CmsTable& cms, const operations::Asn1Table& asn1, char* buffer, int* size,
                       void* node) {
  if (cms.GetNodeCertificate == nullptr || asn1.GetCertificateCN == nullptr || size == nullptr) return;
  Certificate* certificate = cms.GetNodeCertificate(static_cast<CrlChainNode*>(node));
  if (certificate == nullptr) return;
  std::uint32_t length = *size > 0 ? static_cast<std::uint32_t>(*size) : 0;
  asn1.GetCertificateCN(certificate, buffer, &length);
  *size = static_cast<int>(length);
}

// The table has static storage, so it stays valid for as long as the overlay may refer to it.
void install_error_texts() { common::set_error_text_overlay(own_texts); }

}  // namespace settings
