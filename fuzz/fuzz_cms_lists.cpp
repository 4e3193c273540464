// The CMS library's list loading on any file bytes: as a certificate file
// (PEM, DER, or a SignedData whose certificates are unpacked) and as a CRL
// file, in both modes; every node that comes of it is read back through
// the accessors and freed. The first byte picks the kind and mode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/chains/chain_list.h"
#include "cms/chains/chain_loading.h"
#include "cms/cms_api.h"
#include "cms/binding/library_state.h"

namespace {

LibraryTime* now = nullptr;

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  require(cms::library_startup());
  require(CMS_ASN1(CreateLibraryTime)(&now) == 0);
  CMS_ASN1(SetLibraryTime)(now, 1, 6, 2030, 0, 0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool want_crl = (data[0] & 1) != 0;
  const int mode = (data[0] & 2) != 0 ? 1 : 0;
  CrlChainNode* list = nullptr;
  // Two files' worth: the bytes twice, so that adjacent copies meet.
  for (int i = 0; i < 2; ++i) {
    std::vector<uint8_t> bytes(data + 1, data + size);
    cms::add_list_bytes(want_crl, std::move(bytes), "fuzz.bin", now, mode, &list);
  }
  for (CrlChainNode* node = list; node != nullptr; node = GetNextNode(node)) {
    require((GetNodeCertificate(node) != nullptr) != (GetNodeCrl(node) != nullptr));
    uint32_t length = 0;
    require(GetNodeBuffer(node, nullptr, &length) == 0);
    std::vector<uint8_t> der(length);
    require(GetNodeBuffer(node, der.data(), &length) == 0);
    uint32_t pem_length = 0;
    require(GetNodePemBuffer(node, nullptr, &pem_length) == 0);
    std::vector<uint8_t> pem(pem_length);
    require(GetNodePemBuffer(node, pem.data(), &pem_length) == 0);
  }
  require(GetSizeNodeList(list) <= 2 * 1000000);
  require((want_crl ? FreeCrlChain(list) : FreeCertificateChain(list)) == 0);
  return 0;
}
