/*
 * Owns one certificate chain per row and hands chains out by pointer without giving up ownership.
 * A pointer got from a row is valid until that row is replaced or the list is cleared. The library
 * table is held by reference, so it must outlive this object, whose destructor still frees through
 * it.
 */
#include "shell/propsheet/cms_chains.h"

namespace propsheet {

void CmsChains::clear() {
  for (CrlChainNode*& chain : chains_) {
    if (chain != nullptr && cms_.FreeCertificateChain != nullptr) cms_.FreeCertificateChain(chain);
    chain = nullptr;
  }
}

void CmsChains::keep(int row, CrlChainNode* chain) {
  if (row < 0 || row >= capacity) {
    if (chain != nullptr && cms_.FreeCertificateChain != nullptr) cms_.FreeCertificateChain(chain);
    return;
  }
  CrlChainNode*& entry = chains_[static_cast<std::size_t>(row)];
  // Keeping the same chain again must not free it, or the row would point to released memory.
  if (entry != nullptr && entry != chain && cms_.FreeCertificateChain != nullptr) cms_.FreeCertificateChain(entry);
  entry = chain;
}

CrlChainNode* CmsChains::at(int row) const {
  return row >= 0 && row < capacity ? chains_[static_cast<std::size_t>(row)] : nullptr;
}

int CmsChains::node_count(CrlChainNode* chain) const {
  int count = 0;
  for (CrlChainNode* node = chain; node != nullptr; node = cms_.GetNextNode(node)) ++count;
  return count;
}

}  // namespace propsheet
