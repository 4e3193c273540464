// Lists of certificates and of CRLs: singly linked heap nodes, each owning
// its ASN.1 object and the name of the file it came from, reached through
// the first node (null: the empty list).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"

struct CrlChainNode {
  void* object;  // Certificate* in a certificate node, X509Crl* in a CRL node
  int32_t status;  // -1 until a check stores its code
  CrlChainNode* next;
  char* file_name;  // heap copy, or null
  uint32_t kind;
};

namespace cms {

constexpr uint32_t kCertificateNode = 0x7A92FEC1;
constexpr uint32_t kCrlNode = 0x7A92FEC2;

inline bool is_certificate_node(const CrlChainNode* node) { return node != nullptr && node->kind == kCertificateNode; }
inline bool is_crl_node(const CrlChainNode* node) { return node != nullptr && node->kind == kCrlNode; }

CrlChainNode* last_node(CrlChainNode* list);

// Appends a node owning `certificate`, unless the last node holds a
// certificate of exactly the same DER bytes: then `certificate` is freed
// and the last node returned. Another certificate with the same issuer and
// serial number (a look-alike of a trusted one) gets a node of its own.
CrlChainNode* add_certificate_node(CrlChainNode** list, Certificate* certificate);

CrlChainNode* add_crl_node(CrlChainNode** list, X509Crl* crl);

// DecodeCertificate (PEM or DER) of a copy of the bytes, then
// add_certificate_node; null when they do not decode.
CrlChainNode* decode_and_add_certificate(CrlChainNode** list, const uint8_t* bytes, uint32_t length);

// An independent copy of the certificate added to the list.
CrlChainNode* copy_certificate_to_list(CrlChainNode** list, const Certificate* certificate);

// Copies every certificate of `source` into `target`, each node (new, or
// the last node when it holds the same bytes) taking the source node's file
// name; a certificate that cannot be copied is passed over.
void merge_certificate_lists(CrlChainNode** target, const CrlChainNode* source);

// A heap copy of `path` replaces the node's file name (null clears it).
bool set_node_file_name(CrlChainNode* node, const char* path);

// The DER bytes of a certificate; empty when it cannot be encoded.
std::vector<uint8_t> certificate_bytes(const Certificate* certificate);

// Encode and decode: a new certificate owned by the caller.
int copy_certificate(const Certificate* certificate, Certificate** copy);

// 0 when both certificates have equal issuer names and serial numbers.
int same_issuer_and_serial(Certificate* a, Certificate* b);

// 0 when the certificate's issuer and serial equal the given ones.
int matches_issuer_and_serial(Certificate* certificate, const X509Name* issuer, const uint8_t* serial,
                              uint32_t serial_length);

// Frees a list of `kind` from its first node: 1 when a node of another kind
// stops the walk (that node and the rest are left as they are).
int free_chain(CrlChainNode* list, uint32_t kind);

}  // namespace cms
