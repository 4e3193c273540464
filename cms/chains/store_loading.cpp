/*
 * Loads in a fixed order, CRLs, then trusted certificates, then the base file, and stops at the
 * first failure; what was loaded by then stays in the LoadedStores and goes with its destructor.
 */
#include "cms/chains/store_loading.h"

#include <string>

#include "base/whole_file.h"
#include "cms/chains/chain_list.h"
#include "cms/chains/chain_loading.h"
#include "cms/cms_result.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace cms {
namespace {

constexpr int kListMode = 1;

int read_base_file(const char* path, std::vector<std::uint8_t>& base) {
  base.clear();
  // No name gives CMS_OK with an empty vector, which base_data() hands on as a null pointer.
  if (path == nullptr || path[0] == '\0') return CMS_OK;
  std::wstring wide;
  if (!platform::ansi_to_wide(path, wide, platform::max_path_chars)) return CMS_ERR_PARAM;
  return read_optional_file(wide, base);
}

}  // namespace

LoadedStores::~LoadedStores() {
  if (crls != nullptr) free_chain(crls, kCrlNode);
  if (trusted != nullptr) free_chain(trusted, kCertificateNode);
}

int load_stores(const char* crl_pattern, const char* trusted_pattern, const char* base_file, LoadedStores& out) {
  int result = load_chain(true, crl_pattern, &out.crls, kListMode);
  if (result == CMS_OK) result = load_chain(false, trusted_pattern, &out.trusted, kListMode);
  if (result == CMS_OK) result = read_base_file(base_file, out.base);
  return result;
}

}  // namespace cms
