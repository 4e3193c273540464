// The libraries the signatures page uses, loaded by name from the folder of
// dll_path and kept for the life of the process: the crypto core, and in
// CMS mode the CMS and ASN.1 libraries. Each failure shows its own box
// (caption "Error") with the path it concerns.
#pragma once

#include <string>
#include <vector>

#include "core/binding/core_table.h"
#include "operations/binding/library_tables.h"
#include "platform/message_box.h"
#include "shell/propsheet/check_settings.h"

namespace propsheet {

inline constexpr const char library_caption[] = "Error";

struct Libraries {
  platform::LibraryHandle core_module = nullptr;
  platform::LibraryHandle cms_module = nullptr;
  platform::LibraryHandle asn1_module = nullptr;
  binding::CoreTable core;
  operations::CmsTable cms;
  operations::Asn1Table asn1;
  // The ASN.1 library's signing time of a CMS signer, which its shared
  // list of bound functions leaves out.
  decltype(&::GetCmsSignatureTime) GetCmsSignatureTime = nullptr;
  // The core's version text, as the stamp and the page show it.
  std::string version;
};

// The extension's one set, for the life of the process.
Libraries& libraries();

// The rows each library must have (cr_init_zarn4, cr_load_elgkey_mk and
// cr_hash_calc_v4 are optional).
const std::vector<binding::RequiredRow>& core_rows();
const std::vector<binding::RequiredRow>& cms_rows();
const std::vector<binding::RequiredRow>& asn1_rows();

// 0 with the libraries bound and the core probed, or 1 after the box.
int LoadCryptoLibraries(platform::WindowHandle owner, const CheckSettings& settings, Libraries& libraries);

}  // namespace propsheet
