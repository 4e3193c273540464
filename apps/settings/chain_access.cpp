/*
 * Hands the bound CMS and ASN.1 tables and the list head unchanged to operations::chain_access.
 */
#include "apps/settings/chain_access.h"

#include "operations/signatures/chain_access.h"

namespace settings {

common::ChainAccess SettingsChainAccess(const operations::CmsTable& cms, const operations::Asn1Table& asn1,
                                        CrlChainNode* head) {
  return operations::chain_access(cms, asn1, head);
}

}  // namespace settings
