/*
 * Builds, copies, compares and frees the linked lists of certificates and CRLs. The add functions
 * take over the object they are given: it ends up in a node or is freed, so callers never release
 * it after the call. Copies and the duplicate test both go through the DER encoding from
 * certificate_bytes. Nodes and file names come from the C heap and are released with free, while
 * the ASN.1 objects go back through the library's own free functions.
 */
#include "cms/chains/chain_list.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "cms/binding/asn1_binding.h"
#include "cms/cms_result.h"

namespace cms {
namespace {

constexpr uint32_t kMaxSerial = 100;

// calloc leaves next and file_name null. When it fails, neither the list nor the object has been
// touched, and the caller still has to free the object.
CrlChainNode* append(CrlChainNode** list, void* object, uint32_t kind) {
  auto* node = static_cast<CrlChainNode*>(std::calloc(1, sizeof(CrlChainNode)));
  if (node == nullptr) return nullptr;
  node->object = object;
  node->status = -1;
  node->kind = kind;
  if (*list == nullptr) {
    *list = node;
  } else {
    last_node(*list)->next = node;
  }
  return node;
}

std::vector<uint8_t> serial_of(const Certificate* certificate) {
  std::vector<uint8_t> serial(kMaxSerial);
  // Goes in as the room in the buffer and comes back as the serial's length, to which the vector
  // is then cut.
  uint32_t size = kMaxSerial;
  if (CMS_ASN1(GetCertificateSerialNumber)(certificate, serial.data(), &size) != CMS_OK) return {};
  serial.resize(size);
  return serial;
}

}  // namespace

CrlChainNode* last_node(CrlChainNode* list) {
  if (list == nullptr) return nullptr;
  while (list->next != nullptr) list = list->next;
  return list;
}

std::vector<uint8_t> certificate_bytes(const Certificate* certificate) {
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  // The first call, with a null buffer, only asks for the size; the second writes the bytes and
  // may correct the size, hence the second resize.
  if (certificate == nullptr || CMS_ASN1(EncodeCertificate)(certificate, nullptr, &size) != CMS_OK) return bytes;
  bytes.resize(size);
  if (CMS_ASN1(EncodeCertificate)(certificate, bytes.data(), &size) != CMS_OK) return {};
  bytes.resize(size);
  return bytes;
}

CrlChainNode* add_certificate_node(CrlChainNode** list, Certificate* certificate) {
  CrlChainNode* last = last_node(*list);
  // Only the last node is compared, so a repeat further back gets a new node: adding A, A, B, A
  // leaves A, B, A.
  if (is_certificate_node(last)) {
    const std::vector<uint8_t> held = certificate_bytes(static_cast<Certificate*>(last->object));
    // An empty encoding means failure, and without this test two certificates that both fail to
    // encode would count as equal.
    if (!held.empty() && held == certificate_bytes(certificate)) {
      CMS_ASN1(FreeCertificate)(certificate);
      return last;
    }
  }
  CrlChainNode* node = append(list, certificate, kCertificateNode);
  if (node == nullptr) CMS_ASN1(FreeCertificate)(certificate);
  return node;
}

// CRLs get no duplicate test: the same CRL added twice makes two nodes.
CrlChainNode* add_crl_node(CrlChainNode** list, X509Crl* crl) {
  CrlChainNode* node = append(list, crl, kCrlNode);
  if (node == nullptr) CMS_ASN1(FreeX509Crl)(crl);
  return node;
}

CrlChainNode* decode_and_add_certificate(CrlChainNode** list, const uint8_t* bytes, uint32_t length) {
  // The decoder takes PEM in place: it works on a copy of its own.
  std::vector<uint8_t> copy(bytes, bytes + length);
  Certificate* certificate = nullptr;
  if (CMS_ASN1(DecodeCertificate)(copy.data(), length, &certificate) != CMS_OK || certificate == nullptr)
    return nullptr;
  return add_certificate_node(list, certificate);
}

CrlChainNode* copy_certificate_to_list(CrlChainNode** list, const Certificate* certificate) {
  const std::vector<uint8_t> bytes = certificate_bytes(certificate);
  if (bytes.empty()) return nullptr;
  // Decoding the bytes afresh gives the list an object of its own, so either list can be freed
  // without affecting the other.
  return decode_and_add_certificate(list, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void merge_certificate_lists(CrlChainNode** target, const CrlChainNode* source) {
  for (; source != nullptr; source = source->next) {
    if (!is_certificate_node(source)) continue;
    CrlChainNode* node = copy_certificate_to_list(target, static_cast<const Certificate*>(source->object));
    if (node != nullptr) set_node_file_name(node, source->file_name);
  }
}

bool set_node_file_name(CrlChainNode* node, const char* path) {
  char* copy = nullptr;
  if (path != nullptr) {
    const std::size_t length = std::strlen(path);
    copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr) return false;
    std::memcpy(copy, path, length + 1);
  }
  // The old name is freed only after the new copy exists, so a failed allocation keeps it and path
  // may even point at the node's present name.
  std::free(node->file_name);
  node->file_name = copy;
  return true;
}

int copy_certificate(const Certificate* certificate, Certificate** copy) {
  if (certificate == nullptr || copy == nullptr) return CMS_ERR_PARAM;
  *copy = nullptr;
  std::vector<uint8_t> bytes = certificate_bytes(certificate);
  if (bytes.empty()) return CMS_ERR_DECODE;
  return CMS_ASN1(DecodeCertificate)(bytes.data(), static_cast<uint32_t>(bytes.size()), copy);
}

int same_issuer_and_serial(Certificate* a, Certificate* b) {
  X509Name* issuer_a = nullptr;
  X509Name* issuer_b = nullptr;
  int result = CMS_ASN1(GetCertificateIssuer)(a, &issuer_a);
  if (result == CMS_OK) result = CMS_ASN1(GetCertificateIssuer)(b, &issuer_b);
  // Issuers are compared before serials because a serial number is unique only within one issuer.
  // A non-zero result of the name comparison is returned as it is.
  if (result == CMS_OK) result = CMS_ASN1(CompareX509Names)(issuer_a, issuer_b);
  if (result != CMS_OK) return result;
  const std::vector<uint8_t> serial_a = serial_of(a);
  const std::vector<uint8_t> serial_b = serial_of(b);
  return serial_a == serial_b ? CMS_OK : CMS_ERR_DIFFERENT;
}

int matches_issuer_and_serial(Certificate* certificate, const X509Name* issuer, const uint8_t* serial,
                              uint32_t serial_length) {
  X509Name* own_issuer = nullptr;
  int result = CMS_ASN1(GetCertificateIssuer)(certificate, &own_issuer);
  if (result == CMS_OK) result = CMS_ASN1(CompareX509Names)(own_issuer, issuer);
  if (result != CMS_OK) return result;
  const std::vector<uint8_t> own_serial = serial_of(certificate);
  // The lengths are compared first so that memcmp stays within both buffers; with length 0 it is
  // skipped and serial is not read.
  if (own_serial.size() != serial_length || (serial_length != 0 && std::memcmp(own_serial.data(), serial, serial_length) != 0))
    return CMS_ERR_DIFFERENT;
  return CMS_OK;
}

int free_chain(CrlChainNode* list, uint32_t kind) {
  while (list != nullptr) {
    // Nodes ahead of the mismatch are already freed by now, so after a 1 the caller's pointer to
    // the first node is valid only if that node itself was the mismatch.
    if (list->kind != kind) return 1;
    // Read before the node is freed, since the link is gone afterwards.
    CrlChainNode* next = list->next;
    std::free(list->file_name);
    if (kind == kCertificateNode) {
      CMS_ASN1(FreeCertificate)(static_cast<Certificate*>(list->object));
    } else {
      CMS_ASN1(FreeX509Crl)(static_cast<X509Crl*>(list->object));
    }
    std::free(list);
    list = next;
  }
  return 0;
}

}  // namespace cms
