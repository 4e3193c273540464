// The certificate chain a CMS check hands back, owned until the next check
// or the end of the run.
#pragma once

#include "cms/cms_api.h"

namespace console {

class CmsChain {
 public:
  CmsChain() = default;
  ~CmsChain() { reset(); }
  CmsChain(const CmsChain&) = delete;
  CmsChain& operator=(const CmsChain&) = delete;

  void reset() {
    if (head_ != nullptr) FreeCertificateChain(head_);
    head_ = nullptr;
  }
  CrlChainNode* head() const { return head_; }
  // Where a check writes the chain it returns; the old one is freed first.
  CrlChainNode** receive() {
    reset();
    return &head_;
  }

 private:
  CrlChainNode* head_ = nullptr;
};

}  // namespace console
