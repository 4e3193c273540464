/*
 * Wraps the bound CMS functions in callbacks that take untyped nodes, each casting the node back
 * to CrlChainNode before it forwards the call.
 */
#include "operations/signatures/chain_access.h"

#include "common/error_texts.h"
#include "operations/signatures/cms_signer.h"

namespace operations {

common::ChainAccess chain_access(const CmsTable& cms, const Asn1Table& asn1, CrlChainNode* head) {
  common::ChainAccess chain;
  chain.head = head;
  // The callbacks keep copies of these two pointers after this function returns, so they lead to
  // the caller's own tables.
  const CmsTable* c = &cms;
  const Asn1Table* a = &asn1;
  auto node_of = [](void* node) { return static_cast<CrlChainNode*>(node); };
  // A callback is set only when the library supplies the function; otherwise the member stays as
  // constructed.
  if (cms.GetNextNode != nullptr)
    chain.GetNextNode = [c, node_of](void* node) -> void* { return c->GetNextNode(node_of(node)); };
  if (cms.GetNodeFilename != nullptr)
    chain.GetNodeFilename = [c, node_of](void* node) { return c->GetNodeFilename(node_of(node)); };
  if (cms.GetNodeStatus != nullptr)
    chain.GetNodeStatus = [c, node_of](void* node) { return c->GetNodeStatus(node_of(node)); };
  if (cms.GetNodeBuffer != nullptr) {
    chain.GetNodeBuffer = [c, node_of](void* node, void* buffer, int* length) {
      // The caller counts in int, the library in unsigned: -1 would become 4294967295 bytes of
      // room, so a negative length goes in as 0.
      std::uint32_t size = *length > 0 ? static_cast<std::uint32_t>(*length) : 0;
      const int result = c->GetNodeBuffer(node_of(node), static_cast<std::uint8_t*>(buffer), &size);
      *length = static_cast<int>(size);
      return result;
    };
  }
  // The name takes both libraries: one gives the node's certificate, the other describes it.
  if (cms.GetNodeCertificate != nullptr && asn1.GetCertificateCN != nullptr) {
    chain.GetNodeCommonName = [c, a, node_of](char* buffer, int* size, void* node) {
      if (size == nullptr || *size <= 0) return;
      signer_cn(*c, *a, buffer, static_cast<std::uint32_t>(*size), node_of(node));
    };
  }
  chain.CrErrorText = [](int code) { return common::CrErrorText(code); };
  return chain;
}

}  // namespace operations
