// The chain walk: from a certificate or a CRL up through the issuers found
// in a pool of certificates to a self-signed root that came from the
// trusted files, checked against the trusted keys when a base is given.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"
#include "cms/chains/chain_list.h"

namespace cms {

// Puts the self-signed certificates valid now first, those with a file
// name (trusted) before those without, each group in its order, by
// rewriting the nodes' certificates and file names in place. 326 when the
// list holds no self-signed certificate (unchanged), else 0.
int sort_trusted_first(CrlChainNode* list);

struct WalkStart {
  const LibraryTime* time = nullptr;  // never null
  Certificate* certificate = nullptr;  // the certificate walked from, or
  X509Crl* crl = nullptr;              // the CRL (when no certificate)
  CrlChainNode* extra = nullptr;       // came with the signature
  CrlChainNode* trusted = nullptr;     // from the trusted files
  const uint8_t* base = nullptr;       // trusted keys, or none
  uint32_t base_length = 0;
  const char* log_path = nullptr;
};

// The walk; `chain` (when given) receives the certificates met, each
// node's status the code of its own check.
int walk_chain(const WalkStart& start, CrlChainNode** chain);

// The certificate walk, then each certificate of its chain valid at the
// signing time (when given; 327 becomes 2) and not revoked by the CRLs.
int check_certificate_by_chains(const WalkStart& start, const LibraryTime* signing_time, const CrlChainNode* crls,
                                CrlChainNode** chain);

// The walk for every CRL of the list: the first code other than 0; 32 for
// an empty list.
int check_crls_by_chains(const WalkStart& start, const CrlChainNode* crls);

}  // namespace cms
