// The stores a check names by files: CRLs and trusted certificates from
// file patterns (each file checked as the lists' mode 1 does), and the
// trusted-key base read whole from its file.
#pragma once

#include <cstdint>
#include <vector>

#include "cms/cms_api.h"

namespace cms {

// Everything loaded is released with the object.
struct LoadedStores {
  CrlChainNode* crls = nullptr;
  CrlChainNode* trusted = nullptr;
  // Empty: no base (none named, or no such file).
  std::vector<std::uint8_t> base;

  LoadedStores() = default;
  LoadedStores(const LoadedStores&) = delete;
  LoadedStores& operator=(const LoadedStores&) = delete;
  ~LoadedStores();

  const std::uint8_t* base_data() const { return base.empty() ? nullptr : base.data(); }
  std::uint32_t base_length() const { return static_cast<std::uint32_t>(base.size()); }
};

// An empty or null pattern or name loads nothing. A base file that exists
// but cannot be read gives its error: the trusted-key check is never
// skipped silently.
int load_stores(const char* crl_pattern, const char* trusted_pattern, const char* base_file, LoadedStores& out);

}  // namespace cms
