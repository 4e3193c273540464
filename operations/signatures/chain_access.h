// A chain list of the CMS library as the shared chain dialog reads it: the
// nodes through the bound CMS functions, each named by its certificate's
// one-line description, the codes in the program's texts.
#pragma once

#include "common/chain_certif.h"
#include "operations/binding/library_tables.h"

namespace operations {

// The tables must outlive the access.
common::ChainAccess chain_access(const CmsTable& cms, const Asn1Table& asn1, CrlChainNode* head);

}  // namespace operations
