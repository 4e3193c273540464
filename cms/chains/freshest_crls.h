// The freshest CRL of each issuer in a CRL list.
#pragma once

#include "asn1/asn1_api.h"
#include "cms/chains/chain_list.h"

namespace cms {

// The CRLs a check uses: the input list itself, or a list of its own whose
// nodes share the input's CRLs and file names. Only a list of its own is
// released (its nodes alone), so the input is never freed twice.
class CrlSelection {
 public:
  CrlSelection() = default;
  ~CrlSelection();
  CrlSelection(const CrlSelection&) = delete;
  CrlSelection& operator=(const CrlSelection&) = delete;

  CrlChainNode* list() const { return list_; }

 private:
  friend int select_freshest_crls(const LibraryTime*, const LibraryTime*, CrlChainNode*, const char*,
                                  CrlSelection&);
  void release();

  CrlChainNode* list_ = nullptr;
  bool own_ = false;
};

// Marks each CRL node of the list 1 (the freshest of its issuer, a tie
// going to the later node) or 0 and selects the 1s in list order; with a
// reference time equal to the time the whole input is kept. 32 for an
// empty list; an ASN.1 error ends the selection with its code. The report
// is appended to the log.
int select_freshest_crls(const LibraryTime* time, const LibraryTime* reference_time, CrlChainNode* crls,
                         const char* log_path, CrlSelection& selection);

}  // namespace cms
