/*
 * Loads two libraries from beside the configured path and binds the functions the stop-list check
 * calls through the cms and asn1 tables. The tables are usable after load returns an empty text
 * and only while the object lives, since its destructor frees the modules.
 */
#include "apps/settings/pkcs_libraries.h"

#include <initializer_list>
#include <vector>

#include "common/dialog_paths.h"
#include "platform/codepage.h"

namespace settings {
namespace {

std::vector<binding::RequiredRow> rows_of(std::initializer_list<const char*> names) {
  std::vector<binding::RequiredRow> rows;
  for (const char* name : names) rows.push_back({name, "stop list", ""});
  return rows;
}

const std::vector<binding::RequiredRow>& cms_rows() {
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<binding::RequiredRow> rows =
      rows_of({"CheckCrlByChains", "CreateCertificateOrCrlChainByPath", "FreeCertificateChain", "GetSizeNodeList",
               "CheckCrlChainByChains", "FreeCrlChain", "GetNodeCertificate", "GetNodeBuffer", "GetNextNode",
               "GetNodeStatus", "GetNodeFilename"});
  return rows;
}

const std::vector<binding::RequiredRow>& asn1_rows() {
  static const std::vector<binding::RequiredRow> rows =
      rows_of({"DecodeX509Crl", "FreeX509Crl", "GetCrlCN", "GetCertificateCN"});
  return rows;
}

}  // namespace

// Frees in the reverse order of loading and skips null handles, so it also fits an object whose
// load stopped halfway or never ran.
PkcsLibraries::~PkcsLibraries() {
  if (asn1_module_ != nullptr) platform::free_library(asn1_module_);
  if (cms_module_ != nullptr) platform::free_library(cms_module_);
}

// Call it once for an object: a second call would overwrite handles the destructor has to free. On
// an early return the modules already loaded are left to the destructor.
std::string PkcsLibraries::load(const TollendState& state) {
  const std::wstring path = platform::to_wide(state.dll_path, platform::CodePage::utf8);
  cms_module_ = common::LoadLibraryBeside(path, L"sigmora", L"64.dll");
  if (!operations::bind_cms(cms_module_, cms_rows(), cms).ok()) return "не могу загрузить sigmora.dll";
  asn1_module_ = common::LoadLibraryBeside(path, L"derkel", L"64.dll");
  if (!operations::bind_asn1(asn1_module_, asn1_rows(), asn1).ok()) return "не могу загрузить derkel.dll";
  return {};
}

}  // namespace settings
