#include "apps/settings/chain_access.h"

#include "apps/settings/tollend_core.h"
#include "common/error_texts.h"

namespace settings {

common::ChainAccess SettingsChainAccess(const operations::CmsTable& cms, const operations::Asn1Table& asn1,
                                        CrlChainNode* head) {
  common::ChainAccess chain;
  chain.head = head;
  const operations::CmsTable* c = &cms;
  const operations::Asn1Table* a = &asn1;
  auto node_of = [](void* node) { return static_cast<CrlChainNode*>(node); };
  if (cms.GetNextNode != nullptr)
    chain.GetNextNode = [c, node_of](void* node) -> void* { return c->GetNextNode(node_of(node)); };
  if (cms.GetNodeFilename != nullptr)
    chain.GetNodeFilename = [c, node_of](void* node) { return c->GetNodeFilename(node_of(node)); };
  if (cms.GetNodeStatus != nullptr)
    chain.GetNodeStatus = [c, node_of](void* node) { return c->GetNodeStatus(node_of(node)); };
  if (cms.GetNodeBuffer != nullptr) {
    chain.GetNodeBuffer = [c, node_of](void* node, void* buffer, int* length) {
      std::uint32_t size = *length > 0 ? static_cast<std::uint32_t>(*length) : 0;
      const int result = c->GetNodeBuffer(node_of(node), static_cast<std::uint8_t*>(buffer), &size);
      *length = static_cast<int>(size);
      return result;
    };
  }
  chain.GetNodeCommonName = [c, a](char* buffer, int* size, void* node) { GetNodeCommonName(*c, *a, buffer, size, node); };
  chain.CrErrorText = [](int code) { return common::CrErrorText(code); };
  return chain;
}

}  // namespace settings
