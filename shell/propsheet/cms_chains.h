// The certificate chains of a CMS file's signers as the page keeps them:
// one per row (signer i in entry i - 1), at most 100, freed through the CMS
// library when replaced and at the end.
#pragma once

#include <array>

#include "operations/binding/library_tables.h"

namespace propsheet {

class CmsChains {
 public:
  static constexpr int capacity = 100;

  explicit CmsChains(const operations::CmsTable& cms) : cms_(cms) {}
  ~CmsChains() { clear(); }
  CmsChains(const CmsChains&) = delete;
  CmsChains& operator=(const CmsChains&) = delete;

  // Frees every chain.
  void clear();
  // Keeps `chain` for `row` (the list takes it over); a row outside the
  // entries has its chain freed at once.
  void keep(int row, CrlChainNode* chain);
  // The row's chain; none outside the entries.
  CrlChainNode* at(int row) const;
  // The nodes of a chain.
  int node_count(CrlChainNode* chain) const;

 private:
  const operations::CmsTable& cms_;
  std::array<CrlChainNode*, capacity> chains_{};
};

}  // namespace propsheet
