// Exports of the certificate and CRL lists: loading from a path pattern,
// walking, the nodes' contents and freeing.
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/chains/chain_list.h"
#include "cms/chains/chain_loading.h"
#include "cms/cms_api.h"
#include "cms/binding/export_guard.h"
#include "cms/checking/signed_data_reader.h"

namespace {

// The node's DER encoding by the size query.
int node_der(const CrlChainNode* node, uint8_t* out, uint32_t* size) {
  // object is an untyped pointer, so kind alone decides the cast. Whatever is not a certificate
  // node is taken for a CRL, which is why callers rule out null and other kinds first.
  if (cms::is_certificate_node(node))
    return CMS_ASN1(EncodeCertificate)(static_cast<const Certificate*>(node->object), out, size);
  return CMS_ASN1(EncodeX509Crl)(static_cast<const X509Crl*>(node->object), out, size);
}

}  // namespace

extern "C" {

int CreateCertificateOrCrlChainByPath(int wantCrl, const char* pattern, CrlChainNode** list, int mode) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  // load_chain writes through list before it looks at anything else, so null has to be stopped
  // here.
  if (list == nullptr) return CMS_ERR_PARAM;
  return cms::load_chain(wantCrl != 0, pattern, list, mode);
}

CrlChainNode* GetNextNode(CrlChainNode* node) {
  CMS_REQUIRE_STARTED(nullptr);
  return node != nullptr ? node->next : nullptr;
}

CrlChainNode* GetLastNode(CrlChainNode* node) {
  CMS_REQUIRE_STARTED(nullptr);
  return cms::last_node(node);
}

// Counts from the given node to the end, whatever the kinds: the second node of three gives 2, and
// null gives 0.
int GetSizeNodeList(CrlChainNode* node) {
  CMS_REQUIRE_STARTED(0);
  int count = 0;
  for (; node != nullptr; node = node->next) ++count;
  return count;
}

// The certificate still belongs to the node and goes when the list is freed, so the caller must
// not free it separately.
Certificate* GetNodeCertificate(CrlChainNode* node) {
  CMS_REQUIRE_STARTED(nullptr);
  return cms::is_certificate_node(node) ? static_cast<Certificate*>(node->object) : nullptr;
}

X509Crl* GetNodeCrl(CrlChainNode* node) {
  CMS_REQUIRE_STARTED(nullptr);
  return cms::is_crl_node(node) ? static_cast<X509Crl*>(node->object) : nullptr;
}

// The returned string is the node's own copy; it ends when the node is freed or given another
// name.
const char* GetNodeFilename(CrlChainNode* node) {
  CMS_REQUIRE_STARTED(nullptr);
  return cms::is_certificate_node(node) || cms::is_crl_node(node) ? node->file_name : nullptr;
}

// -1 has two meanings here: no node was given, or no check has stored a code in it yet.
int GetNodeStatus(CrlChainNode* node) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  return node != nullptr ? node->status : -1;
}

int GetNodeBuffer(CrlChainNode* node, uint8_t* out, uint32_t* length) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (node == nullptr) return CMS_ERR_PARAM;
  if (!cms::is_certificate_node(node) && !cms::is_crl_node(node)) return CMS_ERR_KIND;
  return node_der(node, out, length);
}

int GetNodePemBuffer(CrlChainNode* node, uint8_t* out, uint32_t* length) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (node == nullptr || length == nullptr) return CMS_ERR_PARAM;
  if (!cms::is_certificate_node(node) && !cms::is_crl_node(node)) return CMS_ERR_KIND;
  std::vector<uint8_t> der;
  // The DER encoding goes into a local buffer first, because out and length describe the PEM text
  // and not the DER bytes.
  int result = cms::query_bytes([&](uint8_t* buffer, uint32_t* size) { return node_der(node, buffer, size); }, der);
  if (result != CMS_OK) return result;
  const char* label = cms::is_certificate_node(node) ? "CERTIFICATE" : "CRL";
  return CMS_ASN1(EncodePem)(der.data(), static_cast<uint32_t>(der.size()), label, out, length);
}

// Meant for the first node of a certificate list; a CRL node passed here is refused with 1 and
// stays allocated.
int FreeCertificateChain(CrlChainNode* list) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  return cms::free_chain(list, cms::kCertificateNode);
}

int FreeCrlChain(CrlChainNode* list) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  return cms::free_chain(list, cms::kCrlNode);
}

// A null time means the current time.
int CheckCrlTimeElapsed(const LibraryTime* time, const X509Crl* crl) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  return cms::check_crl_time(time, crl);
}

}  // extern "C"
