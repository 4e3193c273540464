// A chain list of the CMS library as the chain dialog reads it in this
// program: the nodes through the bound CMS functions, each node named by
// its certificate's common name, the codes in the program's texts.
#pragma once

#include "common/chain_certif.h"
#include "operations/binding/library_tables.h"

namespace settings {

// The tables must outlive the access.
common::ChainAccess SettingsChainAccess(const operations::CmsTable& cms, const operations::Asn1Table& asn1,
                                        CrlChainNode* head);

}  // namespace settings
