/*
 * Loads the crypto libraries and binds their functions into one set that lives as long as the
 * process. The core is loaded first, then in CMS mode the CMS and ASN.1 libraries are loaded and
 * bound, and the core's functions are bound last. The first failure ends the sequence and is shown
 * in a box with the path it concerns. Module handles stay in the set, so a later call reuses what
 * is already loaded but binds the functions again.
 */
#include "shell/propsheet/crypto_libraries.h"

#include <cstdio>

#include "common/dialog_paths.h"
#include "core/binding/core_binding.h"
#include "operations/binding/core_probe.h"
#include "platform/codepage.h"

namespace propsheet {
namespace {

// Each of these texts has exactly one %s, which tell fills with a path; a text without it, or with
// a second one, would break that call.
constexpr const char core_not_loaded[] = "Не могу загрузить библиотеку zarn_viz64.dll\n%s\nПроверьте параметры в реестре";
constexpr const char core_function_missing[] =
    "Ошибка загрузки функций библиотеки Торвекс\n%s\nПроверьте параметры в реестре";
constexpr const char cms_not_loaded[] = "Не могу загрузить библиотеку sigmora.dll\n%s\nПроверьте параметры в реестре";
constexpr const char cms_function_missing[] =
    "Ошибка загрузки библиотеки sigmora.dll\n%s\nПроверьте параметры в реестре";
constexpr const char asn1_not_loaded[] = "Не могу загрузить библиотеку derkel.dll\n%s\nПроверьте параметры в реестре";
constexpr const char asn1_function_missing[] =
    "Ошибка загрузки библиотеки derkel.dll\n%s\nПроверьте параметры в реестре";

// Every row of a table carries the same message, the one for a function missing from that library.
std::vector<binding::RequiredRow> rows_of(std::initializer_list<const char*> names, const char* message) {
  std::vector<binding::RequiredRow> rows;
  for (const char* name : names) rows.push_back({name, "signatures page", message});
  return rows;
}

std::wstring wide(const std::string& utf8) { return platform::to_wide(utf8, platform::CodePage::utf8); }
std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

void tell(platform::WindowHandle owner, const char* format, const std::string& path) {
  // A longer text is cut to fit the buffer, including its closing zero.
  char text[1024];
  std::snprintf(text, sizeof text, format, path.c_str());
  platform::message_box({owner, text, library_caption, platform::MessageIcon::error, platform::MessageButtons::ok});
}

// The CMS library, then the ASN.1 library beside dll_path: the failure's
// text and path, or null.
const char* bind_cms_libraries(const CheckSettings& s, Libraries& libs, std::string& shown) {
  const std::wstring dll_path = wide(s.dll_path);
  // Set before the load is tried, so a failure to load or to bind reports this library's path. The
  // same is done for the ASN.1 library below.
  shown = utf8(common::LibraryBesidePath(dll_path, L"sigmora", L"64.dll"));
  // A module from an earlier call is kept, even one whose binding failed then; loading it again
  // would replace the only handle to it.
  if (libs.cms_module == nullptr) libs.cms_module = common::LoadLibraryBeside(dll_path, L"sigmora", L"64.dll");
  if (libs.cms_module == nullptr) return cms_not_loaded;
  if (!operations::bind_cms(libs.cms_module, cms_rows(), libs.cms).ok()) return cms_function_missing;
  shown = utf8(common::LibraryBesidePath(dll_path, L"derkel", L"64.dll"));
  if (libs.asn1_module == nullptr) libs.asn1_module = common::LoadLibraryBeside(dll_path, L"derkel", L"64.dll");
  if (libs.asn1_module == nullptr) return asn1_not_loaded;
  if (!operations::bind_asn1(libs.asn1_module, asn1_rows(), libs.asn1).ok()) return asn1_function_missing;
  libs.GetCmsSignatureTime = reinterpret_cast<decltype(&::GetCmsSignatureTime)>(
      platform::library_symbol(libs.asn1_module, "GetCmsSignatureTime"));
  // The lookup is outside the table's binding, so its result needs this check of its own; it fails
  // with the same text as a missing table function.
  if (libs.GetCmsSignatureTime == nullptr) return asn1_function_missing;
  return nullptr;
}

}  // namespace

Libraries& libraries() {
  static Libraries set;
  return set;
}

const std::vector<binding::RequiredRow>& core_rows() {
  // Built on the first call and then shared, so the returned reference stays valid.
  static const std::vector<binding::RequiredRow> rows = rows_of(
      {"cr_init", "cr_file_get_sign_struct", "cr_uninit", "cr_pkbase_open", "cr_pkbase_close", "cr_read_tm",
       "cr_get_tm_number", "cr_get_version_info", "cr_hash_open", "cr_hash_calc", "cr_hash_return", "cr_hash_close",
       "cr_check_file", "cr_pkbase_find", "cr_check_hash", "cr_pkey_close", "cr_pkey_put", "cr_pkey_getinfo"},
      core_function_missing);
  return rows;
}

const std::vector<binding::RequiredRow>& cms_rows() {
  static const std::vector<binding::RequiredRow> rows =
      rows_of({"GetCmsDataAndInformation", "DeleteCmsSignerInfo", "CheckCmsFileSignatureByPath",
               "FreeCertificateChain", "GetNodeStatus", "GetNextNode", "GetNodeFilename", "GetNodeCertificate",
               "GetNodeBuffer", "CreateCertificateOrCrlChainByPath", "CheckCrlChainByChains", "FreeCrlChain"},
              cms_function_missing);
  return rows;
}

// GetCmsSignatureTime is required too, looked up on its own.
const std::vector<binding::RequiredRow>& asn1_rows() {
  static const std::vector<binding::RequiredRow> rows =
      rows_of({"FreeCertificate", "GetCertificateCN", "DecodeCertificate", "CreateLibraryTime", "FreeLibraryTime",
               "GetLibraryTime"},
              asn1_function_missing);
  return rows;
}

int LoadCryptoLibraries(platform::WindowHandle owner, const CheckSettings& settings, Libraries& libs) {
  if (libs.core_module == nullptr) libs.core_module = common::LoadCryptoCore(wide(settings.dll_path));
  const char* failure = nullptr;
  // The path for both core failures; bind_cms_libraries overwrites it with the path of the library
  // it is working on.
  std::string shown = settings.dll_path;
  if (libs.core_module == nullptr) {
    failure = core_not_loaded;
  } else if (settings.cms_mode != 0) {
    failure = bind_cms_libraries(settings, libs, shown);
  }
  // Skipped after an earlier failure, so the first one is the one reported.
  if (failure == nullptr && !binding::bind_core(libs.core_module, core_rows(), libs.core).ok()) {
    failure = core_function_missing;
    // In CMS mode the path now names the ASN.1 library, so it has to be put back to the core's.
    shown = settings.dll_path;
  }
  if (failure != nullptr) {
    tell(owner, failure, shown);
    // Any failure, also one in the CMS libraries, unloads the core. Its table is emptied with it,
    // because bound pointers would lead into the unloaded module. The CMS and ASN.1 modules stay
    // loaded for the next attempt.
    if (libs.core_module != nullptr) platform::free_library(libs.core_module);
    libs.core_module = nullptr;
    libs.core = binding::CoreTable{};
    return 1;
  }
  // Needs the bound table, so it comes after every check has passed.
  operations::probe_core(libs.core, settings.library_folder);
  return 0;
}

}  // namespace propsheet
